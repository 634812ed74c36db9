"""The Python binding against a real poshost: transactions, faults and misuse."""

from __future__ import annotations

import os
import socket
import subprocess
import sys
from decimal import Decimal
from pathlib import Path

import pytest

import poscomm
from poscomm import Card, Client, ResultCode, Settings
from poscomm._library import EXPORTS, buffer_size

from conftest import MERCHANT, TERMINAL

APPROVED = "4938410000000018"
DECLINED_51 = "4938410000000513"
THREE_CAMPAIGNS = "4938410000003004"
NO_CAMPAIGN = "4938410000000026"
COMPLETED = ResultCode.EXCHANGE_COMPLETED


def card(number: str = APPROVED) -> Card:
    return Card(number, 2030, 12, "123")


def refused_port() -> int:
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def assert_widths(export: str, result: poscomm.Result) -> None:
    """No output is longer than its buffer leaves room for."""
    assert result.fields, "the call returned no outputs"
    for name, text in result.fields.items():
        assert len(text.encode("cp1254")) < buffer_size(export, name), name


# Each case: the call, its export, the result code, the verdict ("1" approved,
# "0" declined) and what else the answer must hold.
CASES = [
    pytest.param(lambda c: c.sale(card(), Decimal("15.00")), "Qel_CCExTransaction_KOI",
                 COMPLETED, "1",
                 lambda r: len(r.auth_code) == 6 and len(r.host_log_key) == 18
                 and r.points == 15 and r.total_points == 50000, id="approved sale"),
    pytest.param(lambda c: c.authorise(card(THREE_CAMPAIGNS), Decimal("7.5"), instalments=3),
                 "Qel_CCExTransaction_KOI", COMPLETED, "1",
                 lambda r: r.messages == ("WEEKEND OFFER: 3 EXTRA INSTALMENTS ON ELECTRONICS",
                                          "", "", "DOUBLE POINTS AT PARTNER FUEL STATIONS")
                 and (r.instalments, r.instalment_amount) == (3, 250),
                 id="authorisation with campaign blocks"),
    pytest.param(lambda c: c.sale(card(DECLINED_51), 1500), "Qel_CCExTransaction_KOI",
                 COMPLETED, "0",
                 lambda r: r.response_code == "0051" and "INSUFFICIENT FUNDS" in r.response_text
                 and not r.auth_code, id="declined sale"),
    pytest.param(lambda c: c.point_inquiry(card()), "Qel_PointTransaction", COMPLETED, "1",
                 lambda r: r.points == 50000 and r.total_points == 50000, id="point inquiry"),
    pytest.param(lambda c: c.koi_inquiry(THREE_CAMPAIGNS), "Qel_KOIInquiryTransaction",
                 COMPLETED, "1",
                 lambda r: len(r.campaigns) == 3 and r.fields["CampMessageCount"] == "3"
                 and r.campaigns[0].text.startswith("SUBAT KAMPANYASI: 3 EXTRA INSTALMENTS")
                 and all(len(x.code) == 1 and x.text for x in r.campaigns), id="KOI campaigns"),
    pytest.param(lambda c: c.koi_inquiry(card(NO_CAMPAIGN)), "Qel_KOIInquiryTransaction",
                 COMPLETED, "0",
                 lambda r: r.campaigns == () and r.response_code == "0088", id="KOI refusal"),
    pytest.param(lambda c: c.vft_inquiry(card(), "VF06", Decimal("1200"), 6),
                 "Qel_VFTTransaction_KOI", COMPLETED, "1",
                 lambda r: (r.instalments, r.instalment_amount, r.vft_amount, r.vft_rate,
                            r.vft_day_count) == (6, 20300, 121800, 150, 45), id="VFT inquiry"),
    pytest.param(lambda c: c.sale(Card("4938", 2030, 12, "123"), 1500),
                 "Qel_CCExTransaction_KOI", ResultCode.INVALID_CCNO, "0",
                 lambda r: not r.auth_code, id="card number check"),
]


@pytest.mark.parametrize("run, export, code, verdict, holds", CASES)
def test_transactions(client: Client, run, export, code, verdict, holds) -> None:
    result = run(client)
    assert result.code == code
    assert result.approved_code == verdict
    assert result.approved == (verdict == "1")
    assert holds(result), result
    assert_widths(export, result)


def test_sale_is_reversed_once(client: Client) -> None:
    sale = client.sale(card(), Decimal("20.00"))
    assert sale.approved
    first = client.reverse_sale(sale.host_log_key)
    assert (first.code, first.approved) == (COMPLETED, True)
    again = client.reverse_sale(sale.host_log_key)
    assert (again.code, again.declined, again.response_code) == (COMPLETED, True, "0095")
    assert_widths("Qel_CCReversal", again)


def test_refused_port_is_113_after_the_attempts() -> None:
    lone = Client(Settings("127.0.0.1", refused_port(), MERCHANT, TERMINAL))
    result = lone.sale(card(), 1500)
    assert (result.code, result.completed, result.approved) == (ResultCode.NO_CONNECTION,
                                                                False, False)


@pytest.mark.parametrize("call, error", [
    (lambda c: c.sale(card(), 15.0), TypeError),                     # a float amount
    (lambda c: c.sale(card(), "1500"), TypeError),
    (lambda c: c.sale(card(), True), TypeError),
    (lambda c: c.sale(card(), Decimal("1.005")), ValueError),        # a third decimal
    (lambda c: c.sale(card(), -1), ValueError),
    (lambda c: c.sale(card(), 10**12), ValueError),                  # 13 digits would be cut
    (lambda c: c.sale(card(), Decimal("NaN")), ValueError),
    (lambda c: c.sale(card(), 1500, order_id="ORDER\u4e2d" + "0" * 18), ValueError),
    (lambda c: c.sale(card(), 1500, order_id="ORDER\0" + "0" * 18), ValueError),
    (lambda c: c.sale(card(), 1500, instalments=100), ValueError),
    (lambda c: c.sale(APPROVED, 1500), TypeError),                   # a number, not a Card
    (lambda c: c.sale(card(), 1500, ext_field="REF", koi_code=1), ValueError),
    (lambda c: c.koi_inquiry(4938410000000018), TypeError),
    (lambda c: Card(APPROVED, 2030, 13), ValueError),
    (lambda c: Card(APPROVED, 1999, 12), ValueError),
    (lambda c: Card(APPROVED, "30", 12), TypeError),
    (lambda c: Settings("127.0.0.1", 70000, MERCHANT, TERMINAL), ValueError),
    (lambda c: Settings("127.0.0.1", 7000, 1234567890, TERMINAL), TypeError),
])
def test_misuse_raises_before_sending(call, error) -> None:
    # The port refuses connections: a call that reached the network would
    # return 113 after seconds instead of raising at once.
    lone = Client(Settings("127.0.0.1", refused_port(), MERCHANT, TERMINAL))
    with pytest.raises(error):
        call(lone)


def test_values_the_library_gets() -> None:
    assert Card(APPROVED, 2030, 12).expdate == "3012"
    assert Card(APPROVED, 7, 1).expdate == "0701"
    assert Card(APPROVED, 2030, 12).cvc == "XXX"
    assert "0018" in repr(card()) and APPROVED not in repr(card()) and "123" not in repr(card())
    assert "key_text" not in repr(Settings("h", 1, MERCHANT, TERMINAL, "11,22"))
    assert ResultCode.INVALID_CCNO.is_input_check
    assert poscomm.results.result_code(999) == 999
    assert all(len(p) in (11, 14, 16, 18, 20, 29, 30, 31, 32, 38) for p in EXPORTS.values())
    assert len(EXPORTS) == 15


@pytest.mark.parametrize("number, status, shown", [
    (APPROVED, 0, "approved      yes (1)"),
    (DECLINED_51, 1, "approved      no (0)"),
])
def test_command_line_sale(poshost_port: int, number: str, status: int, shown: str) -> None:
    run = subprocess.run(
        [sys.executable, "-m", "poscomm", "--port", str(poshost_port), "--mid", MERCHANT,
         "--tid", TERMINAL, "--expiry", "2030-12", "--amount", "15.00"],
        env={**os.environ, "POSCOMM_CARD": number, "POSCOMM_CVV2": "123"},
        capture_output=True, text=True, timeout=60)
    assert run.returncode == status, run.stderr
    assert shown in run.stdout
    assert number not in run.stdout + run.stderr
    assert number[:4] + "********" + number[-4:] in run.stdout


def test_calls_on_many_threads_keep_their_own_answers(client: Client) -> None:
    # ctypes lets go of the interpreter lock during the call, so these run at once.
    from concurrent.futures import ThreadPoolExecutor

    amounts = [Decimal(units) for units in range(101, 117)]
    with ThreadPoolExecutor(max_workers=8) as pool:
        results = list(pool.map(lambda amount: client.sale(card(), amount), amounts))
    assert all(r.approved for r in results)
    assert [r.points for r in results] == [int(a) for a in amounts]
    assert len({r.host_log_key for r in results}) == len(results)


@pytest.mark.parametrize("configured", [None, "/nonexistent/libposcomm.so"],
                         ids=["loader search", "POSCOMM_LIBRARY missing"])
def test_the_library_is_found(configured) -> None:
    # The loader's search takes libposcomm.so.2 when the folder has it, else libposcomm.so.
    built = Path(os.environ["POSCOMM_LIBRARY"]).resolve().parent
    env = {k: v for k, v in os.environ.items() if k != "POSCOMM_LIBRARY"}
    env["LD_LIBRARY_PATH"] = str(built)
    if configured:
        env["POSCOMM_LIBRARY"] = configured
    probe = ("import poscomm\n"
             "try:\n"
             "    print(poscomm.Client(poscomm.Settings('h', 1, 'm', 't'))._library._name)\n"
             "except OSError as error:\n"
             "    print('OSError', error)\n")
    run = subprocess.run([sys.executable, "-c", probe], env=env, capture_output=True, text=True,
                         timeout=30)
    if configured:
        assert run.stdout.startswith("OSError") and "POSCOMM_LIBRARY" in run.stdout
    else:
        versioned = (built / "libposcomm.so.2").exists()
        assert run.stdout.strip() == ("libposcomm.so.2" if versioned else "libposcomm.so")
