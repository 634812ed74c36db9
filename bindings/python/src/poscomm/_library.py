"""Loading the native library and calling its exports with caller-owned buffers.

Every export takes zero-terminated 8-bit texts and returns an int. The tables
below are the header's parameter lists and output sizes; one generic caller
builds the buffers from them, so no transaction repeats a parameter order or a
buffer size.
"""

from __future__ import annotations

import ctypes
import os
import struct
import sys
from typing import Callable, Dict, FrozenSet, Iterable, Mapping, Optional, Tuple

# Each export's parameters in the header's order. Names that appear in
# OUTPUT_SIZES are outputs (or in/out); "-" marks a parameter that the library
# never reads (passed as an empty text).
_CARD_HEAD = ("ownip", "hostip", "port", "mid", "tid")
_INQUIRY_HEAD = ("hostip", "ownip", "port", "mid", "tid")
_POINTS_AND_TOTALS = ("Point", "PointTL", "TPPoint", "TPPointTL")
_MESSAGES = ("message1", "message2", "message3", "message4")
_CARD_KOI_INPUTS = (
    *_CARD_HEAD, "ccno", "expdate", "amount", "CurrencyCode", "authcode", "trancode", "cvc",
    "instnumber", "orderid", "koicode", "ApprovedCode", "ResponseText", "ResponseCode",
    "hostlogkey", "reqno", "multpoint", "extpoint", "InstNumber", "InstAmount",
)
_REVERSAL = (*_CARD_HEAD, "reqno", "hostlogkey", "trancode", "ApprovedCode", "ResponseText",
             "ResponseCode")
_POINT_REVERSAL = (*_CARD_HEAD, "pointtype", "reqno", "-", "ApprovedCode", "ResponseText",
                   "ResponseCode", "hostlogkey", "Point", "PointTL")
_VFT_HEAD = (*_INQUIRY_HEAD, "vftkind", "ccno", "expdate", "cvc", "extField", "vftcode",
             "amount", "CurrencyCode", "instnumber", "orderid")
_VFT_TAIL = ("hostlogkey", "authcode", "ApprovedCode", "InstNumber", "InstAmount",
             *_POINTS_AND_TOTALS, "VFTAmount", "VFTRate", "VFTDayCount", "ResponseCode",
             "ResponseText")

EXPORTS: Mapping[str, Tuple[str, ...]] = {
    "Qel_CCTransaction": (
        *_CARD_HEAD, "ccno", "expdate", "amount", "CurrencyCode", "authcode", "trancode", "cvc",
        "instnumber", "orderid", "ApprovedCode", "ResponseText", "ResponseCode", "hostlogkey",
        "reqno", "multpoint", "extpoint", "InstNumber", "InstAmount", "-", "-", "-", "-",
        *_POINTS_AND_TOTALS),
    "Qel_CCTransaction_KOI": (*_CARD_KOI_INPUTS, *_MESSAGES, *_POINTS_AND_TOTALS),
    "Qel_CCExTransaction": (
        *_CARD_HEAD, "trancode", "ccno", "expdate", "extField", "cvc", "amount", "CurrencyCode",
        "authcode", "hostlogkey", "instnumber", "orderid", "multpoint", "extpoint",
        "ApprovedCode", "ResponseText", "ResponseCode", "InstNumber", "InstAmount",
        *_POINTS_AND_TOTALS, "-", "-", "-", "-"),
    "Qel_CCExTransaction_KOI": (*_CARD_KOI_INPUTS, "extReply", *_MESSAGES, *_POINTS_AND_TOTALS,
                                "-", "-", "-", "-", "-"),
    "Qel_CCReturn": (*_CARD_HEAD, "reqno", "authcode", "hostlogkey", "amount", "ApprovedCode",
                     "ResponseText", "ResponseCode", "InstNumber", "InstAmount",
                     *_POINTS_AND_TOTALS),
    "Qel_CCReversal": _REVERSAL,
    "Qel_Reversal2": _REVERSAL,
    "Qel_PointTransaction": (*_CARD_HEAD, "pointtype", "ccno", "expdate", "amount",
                             "CurrencyCode", "orderid", "ApprovedCode", "ResponseText",
                             "ResponseCode", "hostlogkey", "reqno", *_POINTS_AND_TOTALS),
    "Qel_PointReturn": (*_CARD_HEAD, "reqno", "hostlogkey", "amount", "CurrencyCode",
                        "ApprovedCode", "ResponseText", "ResponseCode", *_POINTS_AND_TOTALS),
    "Qel_PointReversal": _POINT_REVERSAL,
    "Qel_Reversal3": _POINT_REVERSAL,
    "Qel_Return": ("-",) * 16,
    "Qel_VFTTransaction_KOI": (*_VFT_HEAD, "koicode", *_VFT_TAIL),
    "Qel_VFTTransaction": (*_VFT_HEAD, *_VFT_TAIL),
    "Qel_KOIInquiryTransaction": (
        *_INQUIRY_HEAD, "ccno", "ApprovedCode", "CampMessageCount",
        *(f"CampRecord{k}" for k in range(1, 11)), "ResponseCode", "ResponseText"),
}

# The header's minimum buffer sizes (terminator included) of every output and
# in/out parameter. ResponseText is 101 bytes for the card and point exports and
# 2046 for the VFT and KOI exports; hostlogkey holds a 24-character order id
# where a reversal names the transaction by it.
OUTPUT_SIZES: Mapping[str, int] = {
    "ApprovedCode": 2,
    "ResponseText": 101,
    "ResponseCode": 5,
    "authcode": 7,
    "hostlogkey": 25,
    "instnumber": 3,
    "InstNumber": 3,
    "InstAmount": 13,
    "Point": 10,
    "PointTL": 13,
    "TPPoint": 10,
    "TPPointTL": 13,
    **{name: 121 for name in _MESSAGES},
    "extReply": 11,
    "VFTAmount": 13,
    "VFTRate": 7,
    "VFTDayCount": 5,
    "CampMessageCount": 4,
    **{f"CampRecord{k}": 121 for k in range(1, 11)},
}
INQUIRY_RESPONSE_TEXT_SIZE = 2046
INQUIRY_EXPORTS = frozenset(
    {"Qel_VFTTransaction_KOI", "Qel_VFTTransaction", "Qel_KOIInquiryTransaction"})

# Names of OUTPUT_SIZES that are plain inputs of some exports: the instalment
# count of the card exports (in/out only in the VFT ones).
_INPUT_HERE: Mapping[str, FrozenSet[str]] = {
    export: frozenset({"instnumber"}) for export in (
        "Qel_CCTransaction", "Qel_CCTransaction_KOI", "Qel_CCExTransaction",
        "Qel_CCExTransaction_KOI")
}

# Optional outputs that the library writes only when the buffer's first byte is
# not zero: they start with a blank.
_ASK_BY_BLANK = frozenset(_MESSAGES)


def buffer_size(export: str, name: str) -> int:
    """The size in bytes of the buffer that `export` gets for output `name`."""
    if name == "ResponseText" and export in INQUIRY_EXPORTS:
        return INQUIRY_RESPONSE_TEXT_SIZE
    return OUTPUT_SIZES[name]


def is_output(export: str, name: str) -> bool:
    """Whether `name` is an output (or in/out) parameter of `export`."""
    return name in OUTPUT_SIZES and name not in _INPUT_HERE.get(export, ())


def _candidates() -> Iterable[str]:
    configured = os.environ.get("POSCOMM_LIBRARY")
    if configured:
        yield configured
        return
    if sys.platform == "win32":
        yield "poscomm.dll"
    else:
        yield "libposcomm.so.2"
        yield "libposcomm.so"


def load_library(path: Optional[str] = None) -> ctypes.CDLL:
    """Load poscomm: `path`, else POSCOMM_LIBRARY, else the loader's search.

    On Linux the search finds the installed libposcomm.so.2, or libposcomm.so
    (the development link); on Windows poscomm.dll, which is 32-bit and
    stdcall, so it needs a 32-bit Python.
    """
    if sys.platform == "win32":
        if struct.calcsize("P") != 4:
            raise OSError("poscomm.dll is a 32-bit library: use a 32-bit Python")
        loader: Callable[[str], ctypes.CDLL] = ctypes.WinDLL  # type: ignore[attr-defined]
    else:
        loader = ctypes.CDLL
    failures = []
    for candidate in ([path] if path else _candidates()):
        try:
            library = loader(candidate)
        except OSError as error:
            failures.append(f"{candidate}: {error}")
            continue
        _declare(library)
        return library
    raise OSError("cannot load poscomm (" + "; ".join(failures) +
                  "); set POSCOMM_LIBRARY to the library's path")


def _declare(library: ctypes.CDLL) -> None:
    for export, parameters in EXPORTS.items():
        function = getattr(library, export)
        function.argtypes = [ctypes.c_char_p] * len(parameters)
        function.restype = ctypes.c_int


def call(library: ctypes.CDLL, export: str,
         inputs: Mapping[str, bytearray]) -> Tuple[int, Dict[str, bytes]]:
    """Run one export; return its result and every output's bytes.

    `inputs` maps parameter names to encoded texts (a missing one is passed
    empty). Every parameter gets a writable buffer of its own, since the
    library trims some inputs in place; those buffers and the given texts are
    zeroed before this returns, as they carry card data.
    """
    parameters = EXPORTS[export]
    buffers = []
    outputs: Dict[str, ctypes.Array] = {}
    try:
        for name in parameters:
            text = inputs.get(name, bytearray())
            if is_output(export, name):
                size = buffer_size(export, name)
                if name in _ASK_BY_BLANK:
                    text = bytearray(b" ")
                if len(text) >= size:
                    raise ValueError(f"{name} is longer than its {size - 1} characters")
                buffer = ctypes.create_string_buffer(size)
                outputs[name] = buffer
            else:
                buffer = ctypes.create_string_buffer(len(text) + 1)
            if text:
                ctypes.memmove(buffer, (ctypes.c_char * len(text)).from_buffer(text), len(text))
            buffers.append(buffer)
        result = getattr(library, export)(*buffers)
        values = {name: buffer.value for name, buffer in outputs.items()}
        for name in _ASK_BY_BLANK.intersection(values):
            if values[name] == b" ":  # left unwritten
                values[name] = b""
        return result, values
    finally:
        for buffer in buffers:
            ctypes.memset(buffer, 0, ctypes.sizeof(buffer))
        for text in inputs.values():
            text[:] = bytes(len(text))
