"""Every transaction method and every export, in the orders a till runs them."""

from __future__ import annotations

from decimal import Decimal
from typing import Callable, Dict, List, Tuple

import pytest

from poscomm import Card, Client, Result, ResultCode, _library
from poscomm.inputs import new_order_id, new_reqno
from poscomm.results import Result as RawResult

from test_client import APPROVED, COMPLETED, assert_widths

# A card that no other test touches, so that its point balance is this file's.
POINT_CARD = Card("4000000000000010", 2029, 6, "321")
CARD = Card(APPROVED, 2030, 12, "123")

VFT_ORDER = new_order_id()

Step = Tuple[str, Callable[[Client, List[Result]], Result], Callable[[Result, List[Result]], bool]]


def approved(r: Result, done: List[Result]) -> bool:
    return r.approved


# Each flow: steps that may refer to the results before them (done[k]).
FLOWS: Dict[str, List[Step]] = {
    "authorise, capture, refund and their reversals": [
        ("authorise", lambda c, d: c.authorise(CARD, Decimal("30.00")), approved),
        ("capture", lambda c, d: c.capture(d[0].host_log_key, d[0].auth_code, Decimal("30")),
         lambda r, d: r.approved and r.auth_code == d[0].auth_code),
        ("refund", lambda c, d: c.refund(d[1].host_log_key, d[1].auth_code, 1000), approved),
        ("refund above what remains", lambda c, d: c.refund(d[1].host_log_key, d[1].auth_code,
                                                            2001),
         lambda r, d: r.declined and r.response_code == "0013"),
        ("reverse the refund", lambda c, d: c.reverse_refund(d[2].host_log_key), approved),
        ("reverse the capture", lambda c, d: c.reverse_capture(d[1].host_log_key), approved),
        ("reverse the authorisation", lambda c, d: c.reverse_authorisation(d[0].host_log_key),
         approved),
    ],
    "points: usage, return, reversal": [
        ("balance", lambda c, d: c.point_inquiry(POINT_CARD), approved),
        ("usage", lambda c, d: c.point_usage(POINT_CARD, 250),
         lambda r, d: r.approved and r.points == 250
         and r.total_points == d[0].total_points - 250 and "P" in r.host_log_key),
        ("return part", lambda c, d: c.point_return(d[1].host_log_key, 100),
         lambda r, d: r.approved and r.total_points == d[0].total_points - 150),
        ("second usage", lambda c, d: c.point_usage(POINT_CARD, 40), approved),
        ("reverse it", lambda c, d: c.point_reversal(d[3].host_log_key),
         lambda r, d: r.approved and r.points == 40),
        ("balance after", lambda c, d: c.point_inquiry(POINT_CARD),
         lambda r, d: r.total_points == d[0].total_points - 150),
    ],
    "VFT: sale, part return, reversals": [
        ("sale", lambda c, d: c.vft_sale(CARD, "VF06", Decimal("1200"), 6, order_id=VFT_ORDER),
         lambda r, d: r.approved and (r.instalments, r.instalment_amount) == (6, 20300)),
        ("part return", lambda c, d: c.vft_part_return(d[0].host_log_key, d[0].auth_code,
                                                       Decimal("200")), approved),
        ("sale with parts cannot be reversed",
         lambda c, d: c.vft_reversal(d[0].host_log_key, d[0].auth_code), lambda r, d: r.declined),
        ("reverse the part", lambda c, d: c.vft_reversal(d[1].host_log_key, d[1].auth_code),
         approved),
        ("reverse the sale by its order id", lambda c, d: c.vft_reversal(VFT_ORDER),
         approved),
    ],
}


@pytest.mark.parametrize("flow", FLOWS)
def test_flow(client: Client, flow: str) -> None:
    done: List[Result] = []
    for name, run, holds in FLOWS[flow]:
        result = run(client, done)
        assert result.code == COMPLETED, name
        assert holds(result, done), (name, result)
        done.append(result)


def raw(client: Client, export: str, **texts: str) -> Result:
    s = client.settings
    every = {"ownip": s.key_text, "hostip": s.host, "port": s.port_text, "mid": s.merchant,
             "tid": s.terminal, **texts}
    code, outputs = _library.call(client._library, export,
                                  {k: bytearray(v, "ascii") for k, v in every.items()})
    return RawResult.from_outputs(code, {k: v.decode("ascii") for k, v in outputs.items()})


SALE = dict(ccno=APPROVED, expdate="3012", amount="1500", CurrencyCode="TL", trancode="5",
            cvc="123", instnumber="00", multpoint="00", extpoint="000000")


@pytest.mark.parametrize("export, texts", [
    ("Qel_CCTransaction", {}),
    ("Qel_CCTransaction_KOI", {"koicode": ""}),
    ("Qel_CCExTransaction", {"extField": "TILL-7"}),
    ("Qel_CCExTransaction_KOI", {"koicode": ""}),
])
def test_every_card_export_sells(client: Client, export: str, texts: dict) -> None:
    result = raw(client, export, **SALE, orderid=new_order_id(), reqno=new_reqno(), **texts)
    assert (result.code, result.approved_code, len(result.host_log_key)) == (COMPLETED, "1", 18)
    assert_widths(export, result)
    # The second names of the reversals run the same bodies.
    reversal = raw(client, "Qel_Reversal2", reqno=new_reqno(), hostlogkey=result.host_log_key,
                   trancode="5")
    assert (reversal.code, reversal.approved_code) == (COMPLETED, "1")


def test_the_other_names(client: Client) -> None:
    usage = client.point_usage(POINT_CARD, 10)
    reversal = raw(client, "Qel_Reversal3", pointtype="PNTV", reqno=new_reqno(),
                   hostlogkey=usage.host_log_key)
    assert (reversal.code, reversal.approved_code, reversal.points) == (COMPLETED, "1", 10)
    inquiry = dict(vftkind="3", ccno=APPROVED, vftcode="VF12", amount="90000", instnumber="03")
    plain, with_koi = (raw(client, e, **inquiry, **extra) for e, extra in (
        ("Qel_VFTTransaction", {}), ("Qel_VFTTransaction_KOI", {"koicode": ""})))
    assert plain.approved and plain.fields == with_koi.fields
    assert raw(client, "Qel_Return").code == ResultCode.NOTHING_DONE
    assert client.sale(CARD, 1500, ext_field="TILL-7").approved  # the export with extField
