"""python3 -m poscomm: one sale from the command line.

The card number and CVV2 are read from the environment (POSCOMM_CARD,
POSCOMM_CVV2) or asked for without echo, so that they stay off the process list
and the shell history; the output never shows them.
"""

from __future__ import annotations

import argparse
import getpass
import os
import sys
from decimal import Decimal, InvalidOperation
from typing import List, Optional

from . import Card, Client, Settings


def _amount(text: str) -> Decimal:
    try:
        return Decimal(text)
    except InvalidOperation:
        raise argparse.ArgumentTypeError(f"not an amount: {text!r}") from None


def _expiry(text: str) -> tuple:
    year, sep, month = text.partition("-")
    if not (sep and year.isdigit() and month.isdigit()):
        raise argparse.ArgumentTypeError("the expiry is YYYY-MM, for instance 2030-12")
    return int(year), int(month)


def _parser() -> argparse.ArgumentParser:
    parser = argparse.ArgumentParser(
        prog="python3 -m poscomm",
        description="Run one card sale through the poscomm library and print the answer.")
    parser.add_argument("--host", default="127.0.0.1", help="host address (default 127.0.0.1)")
    parser.add_argument("--port", required=True, help="host port")
    parser.add_argument("--mid", required=True, help="merchant number, 10 digits")
    parser.add_argument("--tid", required=True, help="terminal number, 8 digits")
    parser.add_argument("--key-text", default="127.0.0.1",
                        help="cipher key text: the terminal's address, or a comma-separated "
                             "key list for the secure envelope (default 127.0.0.1)")
    parser.add_argument("--expiry", type=_expiry, required=True, metavar="YYYY-MM",
                        help="card expiry, year and month")
    parser.add_argument("--amount", type=_amount, required=True,
                        help="amount in major units, for instance 42.50")
    parser.add_argument("--instalments", type=int, default=0, help="instalment count")
    parser.add_argument("--library", help="path of the poscomm library (else POSCOMM_LIBRARY)")
    parser.epilog = ("The card number comes from POSCOMM_CARD and the CVV2 from POSCOMM_CVV2 "
                     "(empty: none), else they are asked for. Exit status: 0 approved, "
                     "1 declined, 2 any other result.")
    return parser


def main(argv: Optional[List[str]] = None) -> int:
    args = _parser().parse_args(argv)
    number = os.environ.get("POSCOMM_CARD") or getpass.getpass("card number: ")
    cvv2 = os.environ.get("POSCOMM_CVV2")
    if cvv2 is None:
        cvv2 = getpass.getpass("CVV2 (empty: none): ")
    try:
        card = Card(number, args.expiry[0], args.expiry[1], cvv2 or None)
        client = Client(Settings(args.host, args.port, args.mid, args.tid, args.key_text),
                        args.library)
        result = client.sale(card, args.amount, instalments=args.instalments)
    except (TypeError, ValueError, OSError) as error:
        print(f"poscomm: {error}", file=sys.stderr)
        return 2
    print(f"card          {card.masked}")
    print(f"result        {int(result.code)} {getattr(result.code, 'name', 'UNKNOWN')}")
    if result.completed:
        print(f"approved      {'yes' if result.approved else 'no'} ({result.approved_code})")
        for label, value in (("authcode", result.auth_code), ("hostlogkey", result.host_log_key),
                             ("response", result.response_code),
                             ("text", result.response_text)):
            if value:
                print(f"{label:<13} {value}")
    return 0 if result.approved else 1 if result.completed else 2


if __name__ == "__main__":
    sys.exit(main())
