"""Result codes and the answer of one transaction."""

from __future__ import annotations

import enum
from dataclasses import dataclass, field
from types import MappingProxyType
from typing import Mapping, Optional, Tuple, Union


class ResultCode(enum.IntEnum):
    """The library's result codes: the header's QEL_RESULT_ constants without the prefix.

    EXCHANGE_COMPLETED (100) means that the exchange with the host completed,
    whether or not the host approved: look at Result.approved. 103 to 121 are failures of the
    exchange, 131 to 188 input checks that failed before anything was sent.
    """

    NOTHING_DONE = 0
    EXCHANGE_COMPLETED = 100
    ANSWER_LRC_FAILED = 103
    NOT_ENCIPHERED = 105
    ENVELOPE_NOT_DECIPHERED = 106
    NO_CONNECTION = 113
    RECEIVE_FAILED = 115
    NOT_SENT_WHOLE = 120
    NO_ANSWER = 121
    INVALID_CCNO = 131
    INVALID_HOSTLOGKEY = 132
    INVALID_AUTHCODE = 133
    MISSING_HOSTIP = 134
    INVALID_PORT = 135
    INVALID_AMOUNT = 137
    INVALID_EXPDATE = 138
    INVALID_CVC = 139
    INVALID_INSTNUMBER = 140
    INVALID_OWNIP = 141
    INVALID_MID = 142
    INVALID_TID = 143
    INVALID_ORDERID = 144
    INVALID_CURRENCY = 147
    INVALID_VERSION = 148
    INVALID_VFTCODE = 156
    INVALID_KOICODE = 157
    BOTH_POINT_OPTIONS = 180
    INVALID_REQNO = 181
    INVALID_VFTKIND = 182
    INVALID_TRANCODE = 184
    INVALID_POINTTYPE = 185
    INVALID_EXTPOINT = 186
    INVALID_MULTPOINT = 187
    UNKNOWN_KIND = 188
    ANSWER_NOT_PARSED = 301
    NOT_LAID_OUT = 401

    @property
    def is_input_check(self) -> bool:
        """True for the codes of an input check (nothing was sent)."""
        return 131 <= self.value <= 188


def result_code(value: int) -> Union[ResultCode, int]:
    """The ResultCode of `value`, or the plain int for a code this package does not know."""
    try:
        return ResultCode(value)
    except ValueError:
        return value


@dataclass(frozen=True)
class Campaign:
    """One KOI campaign: its one-character code and its text."""

    code: str
    text: str


def _number(text: str) -> Optional[int]:
    text = text.strip()
    return int(text) if text.isdigit() else None


@dataclass(frozen=True)
class Result:
    """What one transaction returned.

    The named members are the answer's fields read as Python values (None where
    the answer left a figure empty); `fields` keeps every output exactly as the
    library wrote it, under the export's parameter names.
    """

    code: Union[ResultCode, int]
    approved_code: str = ""
    response_code: str = ""
    response_text: str = ""
    auth_code: str = ""
    host_log_key: str = ""
    instalments: Optional[int] = None
    instalment_amount: Optional[int] = None
    points: Optional[int] = None
    points_amount: Optional[int] = None
    total_points: Optional[int] = None
    total_points_amount: Optional[int] = None
    ext_reply: str = ""
    messages: Tuple[str, ...] = ()
    campaigns: Tuple[Campaign, ...] = ()
    vft_amount: Optional[int] = None
    vft_rate: Optional[int] = None
    vft_day_count: Optional[int] = None
    fields: Mapping[str, str] = field(default_factory=lambda: MappingProxyType({}), repr=False,
                                      compare=False)

    @property
    def completed(self) -> bool:
        """The exchange completed (result 100); the host's verdict is in `approved`."""
        return self.code == ResultCode.EXCHANGE_COMPLETED

    @property
    def approved(self) -> bool:
        """The host approved ("1"), or approved with a message to the cardholder ("2")."""
        return self.completed and self.approved_code in ("1", "2")

    @property
    def declined(self) -> bool:
        """The exchange completed and the host did not approve."""
        return self.completed and not self.approved

    @classmethod
    def from_outputs(cls, code: int, outputs: Mapping[str, str]) -> "Result":
        """Read the library's outputs (decoded texts by parameter name)."""
        get = outputs.get
        campaigns = tuple(
            Campaign(record[0], record[1:].rstrip())
            for record in (get(f"CampRecord{k}", "") for k in range(1, 11)) if record)
        messages = tuple(
            get(f"message{k}", "").strip() for k in range(1, 5) if f"message{k}" in outputs)
        return cls(
            code=result_code(code),
            approved_code=get("ApprovedCode", ""),
            response_code=get("ResponseCode", "").strip(),
            response_text=get("ResponseText", "").strip(),
            auth_code=get("authcode", "").strip(),
            host_log_key=get("hostlogkey", "").strip(),
            instalments=_number(get("InstNumber", "")),
            instalment_amount=_number(get("InstAmount", "")),
            points=_number(get("Point", "")),
            points_amount=_number(get("PointTL", "")),
            total_points=_number(get("TPPoint", "")),
            total_points_amount=_number(get("TPPointTL", "")),
            ext_reply=get("extReply", "").strip(),
            messages=messages if any(messages) else (),
            campaigns=campaigns,
            vft_amount=_number(get("VFTAmount", "")),
            vft_rate=_number(get("VFTRate", "")),
            vft_day_count=_number(get("VFTDayCount", "")),
            fields=MappingProxyType(dict(outputs)),
        )
