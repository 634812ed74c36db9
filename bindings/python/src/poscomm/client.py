"""One method per host transaction."""

from __future__ import annotations

from typing import Dict, Mapping, Optional, Union

from . import _library
from .inputs import (Amount, Card, Settings, amount_text, encode_text, figure_text,
                     new_order_id, new_reqno, optional_code_text)
from .results import Result

# Card transaction codes, also the code a card reversal names.
_AUTHORISATION, _CAPTURE, _RETURN, _SALE = "0", "1", "2", "5"
# VFT kinds.
_VFT_SALE, _VFT_REVERSAL, _VFT_PART_RETURN, _VFT_INQUIRY = "0", "1", "2", "3"


class Client:
    """Runs transactions against the host in `settings`, one library call each.

    A Client keeps no state between calls and may be used from many threads at
    once. Every method returns a Result: a declined transaction, a failed input
    check of the library and a network fault are result codes, not exceptions.
    A Python value of the wrong type or out of range raises TypeError or
    ValueError before anything is sent.
    """

    def __init__(self, settings: Settings, library: Optional[str] = None) -> None:
        if not isinstance(settings, Settings):
            raise TypeError(f"settings must be Settings, not {type(settings).__name__}")
        self.settings = settings
        self._library = _library.load_library(library)

    # --- card transactions ---------------------------------------------------------------

    def authorise(self, card: Card, amount: Amount, *, order_id: Optional[str] = None,
                  instalments: int = 0, currency: str = "TL", koi_code: Optional[int] = None,
                  multiplier: int = 0, extra_points: int = 0,
                  ext_field: Optional[str] = None) -> Result:
        """Authorise `amount` on `card`; capture it later with capture()."""
        return self._card(_AUTHORISATION, card, amount, order_id, instalments, currency,
                          koi_code, multiplier, extra_points, ext_field)

    def sale(self, card: Card, amount: Amount, *, order_id: Optional[str] = None,
             instalments: int = 0, currency: str = "TL", koi_code: Optional[int] = None,
             multiplier: int = 0, extra_points: int = 0,
             ext_field: Optional[str] = None) -> Result:
        """Sell `amount` on `card` (authorisation and capture in one)."""
        return self._card(_SALE, card, amount, order_id, instalments, currency, koi_code,
                          multiplier, extra_points, ext_field)

    def capture(self, host_log_key: str, auth_code: str, amount: Amount, *,
                instalments: int = 0, currency: str = "TL",
                koi_code: Optional[int] = None) -> Result:
        """Capture an earlier authorisation (0 captures the whole amount)."""
        texts = self._card_texts(_CAPTURE, amount, instalments, currency, koi_code, 0, 0)
        texts.update(hostlogkey=host_log_key, authcode=auth_code)
        return self._run("Qel_CCExTransaction_KOI", texts)

    def refund(self, host_log_key: str, auth_code: str, amount: Amount) -> Result:
        """Return (refund) `amount` of an earlier sale or capture."""
        return self._run("Qel_CCReturn", {
            "reqno": new_reqno(), "authcode": auth_code, "hostlogkey": host_log_key,
            "amount": amount_text(amount)})

    def reverse_authorisation(self, reference: str) -> Result:
        """Reverse an authorisation, named by its host log key or its 24-character order id."""
        return self._reverse(reference, _AUTHORISATION)

    def reverse_sale(self, reference: str) -> Result:
        """Reverse a sale, named by its host log key or its 24-character order id."""
        return self._reverse(reference, _SALE)

    def reverse_capture(self, reference: str) -> Result:
        """Reverse a capture, named by its host log key or its 24-character order id."""
        return self._reverse(reference, _CAPTURE)

    def reverse_refund(self, reference: str) -> Result:
        """Reverse a return (refund), named by its host log key or its order id."""
        return self._reverse(reference, _RETURN)

    # --- loyalty points ------------------------------------------------------------------

    def point_usage(self, card: Card, amount: Amount, *, order_id: Optional[str] = None,
                    currency: str = "TL") -> Result:
        """Pay `amount` with the card's points (one point is one minor unit)."""
        return self._run("Qel_PointTransaction", {
            "pointtype": "PNTU", "ccno": _checked(card).number, "expdate": card.expdate,
            "amount": amount_text(amount), "CurrencyCode": currency,
            "orderid": order_id if order_id is not None else new_order_id(),
            "reqno": new_reqno()})

    def point_inquiry(self, card: Card) -> Result:
        """Ask for the card's point balance."""
        return self._run("Qel_PointTransaction", {
            "pointtype": "PNTI", "ccno": _checked(card).number, "expdate": card.expdate,
            "reqno": new_reqno()})

    def point_return(self, host_log_key: str, amount: Amount, *, currency: str = "TL") -> Result:
        """Give back points of an earlier point usage."""
        return self._run("Qel_PointReturn", {
            "reqno": new_reqno(), "hostlogkey": host_log_key, "amount": amount_text(amount),
            "CurrencyCode": currency})

    def point_reversal(self, reference: str) -> Result:
        """Reverse a point usage or return, named by its host log key or its order id."""
        return self._run("Qel_PointReversal", {
            "pointtype": "PNTV", "reqno": new_reqno(), "hostlogkey": reference})

    # --- campaigns and instalment plans --------------------------------------------------

    def koi_inquiry(self, card: Union[Card, str]) -> Result:
        """Ask which campaigns apply to the card (Result.campaigns).

        This inquiry's own checks report a card number that is not 16 digits as
        INVALID_REQNO (181), and its own sequence number as INVALID_TID (143).
        """
        return self._run("Qel_KOIInquiryTransaction", {"ccno": _card_number(card)})

    def vft_inquiry(self, card: Union[Card, str], plan_code: str, amount: Amount,
                    instalments: int) -> Result:
        """Ask what the VFT plan `plan_code` gives for `amount` in `instalments`."""
        return self._vft(_VFT_INQUIRY, {
            "ccno": _card_number(card), "vftcode": plan_code, "amount": amount_text(amount),
            "instnumber": figure_text("instalments", instalments, 2)})

    def vft_sale(self, card: Card, plan_code: str, amount: Amount, instalments: int, *,
                 order_id: Optional[str] = None, currency: str = "TL",
                 koi_code: Optional[int] = None, ext_field: Optional[str] = None) -> Result:
        """Sell `amount` on the VFT plan `plan_code` in `instalments`."""
        return self._vft(_VFT_SALE, {
            "ccno": _checked(card).number, "expdate": card.expdate, "cvc": card.cvc,
            "extField": ext_field or "", "vftcode": plan_code, "amount": amount_text(amount),
            "CurrencyCode": currency, "instnumber": figure_text("instalments", instalments, 2),
            "orderid": order_id if order_id is not None else new_order_id(),
            "koicode": optional_code_text("koi_code", koi_code)})

    def vft_reversal(self, reference: str, auth_code: str = "") -> Result:
        """Reverse a VFT sale or part return, by host log key and authorisation code or order id."""
        return self._vft(_VFT_REVERSAL, {"hostlogkey": reference, "authcode": auth_code})

    def vft_part_return(self, host_log_key: str, auth_code: str,
                        amount: Optional[Amount] = None) -> Result:
        """Return part of a VFT sale (None returns what remains)."""
        return self._vft(_VFT_PART_RETURN, {
            "hostlogkey": host_log_key, "authcode": auth_code,
            "amount": "" if amount is None else amount_text(amount)})

    # --- the calls -----------------------------------------------------------------------

    def _card_texts(self, trancode: str, amount: Amount, instalments: int, currency: str,
                    koi_code: Optional[int], multiplier: int, extra_points: int) -> Dict[str, str]:
        return {
            "trancode": trancode, "amount": amount_text(amount), "CurrencyCode": currency,
            "instnumber": figure_text("instalments", instalments, 2),
            "koicode": optional_code_text("koi_code", koi_code), "reqno": new_reqno(),
            "multpoint": figure_text("multiplier", multiplier, 2),
            "extpoint": figure_text("extra_points", extra_points, 6)}

    def _card(self, trancode: str, card: Card, amount: Amount, order_id: Optional[str],
              instalments: int, currency: str, koi_code: Optional[int], multiplier: int,
              extra_points: int, ext_field: Optional[str]) -> Result:
        _checked(card)
        texts = self._card_texts(trancode, amount, instalments, currency, koi_code, multiplier,
                                 extra_points)
        texts.update(ccno=card.number, expdate=card.expdate, cvc=card.cvc,
                     orderid=order_id if order_id is not None else new_order_id())
        if not ext_field:
            return self._run("Qel_CCExTransaction_KOI", texts)
        # Only this export carries the additional reference; it draws its own
        # request number and has no campaign code.
        if koi_code is not None:
            raise ValueError("ext_field and koi_code cannot be sent together")
        texts.update(extField=ext_field)
        return self._run("Qel_CCExTransaction", texts)

    def _reverse(self, reference: str, trancode: str) -> Result:
        return self._run("Qel_CCReversal", {
            "reqno": new_reqno(), "hostlogkey": reference, "trancode": trancode})

    def _vft(self, kind: str, texts: Dict[str, str]) -> Result:
        texts["vftkind"] = kind
        return self._run("Qel_VFTTransaction_KOI", texts)

    def _run(self, export: str, texts: Mapping[str, str]) -> Result:
        s = self.settings
        every = {"ownip": s.key_text, "hostip": s.host, "port": s.port_text, "mid": s.merchant,
                 "tid": s.terminal, **texts}
        encoded: Dict[str, bytearray] = {}
        try:
            for name, value in every.items():
                encoded[name] = encode_text(name, value, s.encoding)
            code, outputs = _library.call(self._library, export, encoded)
        finally:
            for text in encoded.values():
                text[:] = bytes(len(text))
        return Result.from_outputs(code, {
            name: value.decode(s.encoding, errors="replace") for name, value in outputs.items()})


def _card_number(card: Union[Card, str]) -> str:
    return card.number if isinstance(card, Card) else card  # a str is checked when encoded


def _checked(card: Card) -> Card:
    if not isinstance(card, Card):
        raise TypeError(f"card must be Card, not {type(card).__name__}")
    return card


__all__ = ["Client"]
