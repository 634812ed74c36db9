"""The caller's values: connection settings, the card, amounts and the other figures.

Each conversion checks the Python value (its type, its range, whether it fits
the text the library takes) and raises TypeError or ValueError before anything
is sent. What the library checks itself (a card number's length, a merchant
number's digits, ...) is left to it: it answers with a result code.
"""

from __future__ import annotations

import secrets
import sys
from dataclasses import dataclass, field
from decimal import Decimal
from typing import Optional, Union

Amount = Union[Decimal, int]

_MAX_AMOUNT_DIGITS = 12
_ORDER_ID_ALPHABET = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"


def default_encoding() -> str:
    """The 8-bit code page of the texts: the system's ANSI code page on Windows, else cp1254."""
    if sys.platform == "win32":
        import ctypes

        return f"cp{ctypes.windll.kernel32.GetACP()}"  # type: ignore[attr-defined]
    return "cp1254"


def _require(name: str, value: object, kind: type) -> None:
    # bool is an int, but True is never meant as an amount or a month.
    if not isinstance(value, kind) or isinstance(value, bool):
        raise TypeError(f"{name} must be {kind.__name__}, not {type(value).__name__}")


def encode_text(name: str, value: object, encoding: str) -> bytearray:
    """`value` as the library's zero-terminated 8-bit text (without the terminator).

    A bytearray, so that the caller can overwrite it after the call.
    """
    _require(name, value, str)
    assert isinstance(value, str)
    if "\0" in value:
        raise ValueError(f"{name} holds a zero character")
    try:
        return bytearray(value, encoding)
    except UnicodeEncodeError:
        raise ValueError(f"{name} holds a character that the {encoding} code page lacks") from None


def amount_text(value: Amount, name: str = "amount") -> str:
    """An amount as the library's decimal digits in minor units.

    A Decimal is in major units with at most two decimals (Decimal("42.50") is
    "4250"); an int is already in minor units (4250).
    """
    if isinstance(value, Decimal):
        if not value.is_finite() or value < 0:
            raise ValueError(f"{name} must be a finite amount of zero or more")
        minor = value * 100
        if minor != minor.to_integral_value():
            raise ValueError(f"{name} has more than two decimals")
        units = int(minor)
    elif isinstance(value, int) and not isinstance(value, bool):
        if value < 0:
            raise ValueError(f"{name} must be zero or more")
        units = value
    else:
        raise TypeError(f"{name} must be a Decimal (major units) or an int (minor units), "
                        f"not {type(value).__name__}")
    text = str(units)
    if len(text) > _MAX_AMOUNT_DIGITS:
        raise ValueError(f"{name} has more than {_MAX_AMOUNT_DIGITS} digits in minor units")
    return text


def figure_text(name: str, value: int, digits: int, lowest: int = 0) -> str:
    """A whole number from `lowest` up to `digits` digits, zero-padded to that width."""
    _require(name, value, int)
    if not lowest <= value < 10**digits:
        raise ValueError(f"{name} must be from {lowest} to {10**digits - 1}")
    return str(value).zfill(digits)


def optional_code_text(name: str, value: Optional[int]) -> str:
    """An optional positive number (a KOI code): empty when None."""
    if value is None:
        return ""
    _require(name, value, int)
    if value <= 0:
        raise ValueError(f"{name} must be a positive number")
    return str(value)


def new_order_id() -> str:
    """A new 24-character order identifier."""
    return "PY" + "".join(secrets.choice(_ORDER_ID_ALPHABET) for _ in range(22))


def new_reqno() -> str:
    """A request number from 001 to 999, which the host echoes."""
    return str(1 + secrets.randbelow(999)).zfill(3)


@dataclass(frozen=True)
class Settings:
    """Where the host is and who the terminal is; passed with every call.

    `key_text` is the cipher's key text: the terminal's own dotted address (or
    "1111") selects the plain enciphered mode; a comma-separated key list the
    secure envelope (card and point transactions). `port` is a number, or for
    the KOI and VFT transactions also a service name.
    """

    host: str
    port: Union[int, str]
    merchant: str
    terminal: str
    key_text: str = field(default="127.0.0.1", repr=False)
    encoding: str = field(default_factory=default_encoding)

    def __post_init__(self) -> None:
        for name in ("host", "merchant", "terminal", "key_text", "encoding"):
            _require(name, getattr(self, name), str)
        if isinstance(self.port, bool) or not isinstance(self.port, (int, str)):
            raise TypeError(f"port must be int or str, not {type(self.port).__name__}")
        if isinstance(self.port, int) and not 0 < self.port < 65536:
            raise ValueError("port must be from 1 to 65535")
        "".encode(self.encoding)  # an unknown code page fails here (LookupError)

    @property
    def port_text(self) -> str:
        return str(self.port)


@dataclass(frozen=True)
class Card:
    """A card as the till read it. Its repr shows the number masked and never the CVV2.

    The expiry is a year (2030 or 30) and a month (1 to 12); the library gets it
    as four digits, year first (YYMM), as the card's track data carries it. A
    card without a CVV2 (None) is sent as "XXX".
    """

    number: str = field(repr=False)
    expiry_year: int
    expiry_month: int
    cvv2: Optional[str] = field(default=None, repr=False)

    def __post_init__(self) -> None:
        _require("number", self.number, str)
        _require("expiry_year", self.expiry_year, int)
        _require("expiry_month", self.expiry_month, int)
        if self.cvv2 is not None:
            _require("cvv2", self.cvv2, str)
        if not (0 <= self.expiry_year <= 99 or 2000 <= self.expiry_year <= 2099):
            raise ValueError("expiry_year must be from 2000 to 2099 (or 0 to 99)")
        if not 1 <= self.expiry_month <= 12:
            raise ValueError("expiry_month must be from 1 to 12")

    @property
    def expdate(self) -> str:
        """The expiry as the library takes it: YYMM."""
        return f"{self.expiry_year % 100:02d}{self.expiry_month:02d}"

    @property
    def cvc(self) -> str:
        return "XXX" if self.cvv2 is None else self.cvv2

    @property
    def masked(self) -> str:
        """The number as it may be shown: first and last four digits."""
        n = self.number
        return n[:4] + "*" * (len(n) - 8) + n[-4:] if len(n) >= 12 else "*" * len(n)

    def __repr__(self) -> str:
        return (f"Card(number={self.masked!r}, expiry_year={self.expiry_year}, "
                f"expiry_month={self.expiry_month})")
