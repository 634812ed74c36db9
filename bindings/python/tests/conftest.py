"""A poshost on 127.0.0.1 for the tests, and a client bound to it.

The library and the host share fake keys, set here before the library
enciphers anything. POSHOST and POSCOMM_LIBRARY name the programs under test;
without them the native build of this checkout is used.
"""

from __future__ import annotations

import os
import subprocess
from pathlib import Path
from typing import Iterator

import pytest

import poscomm

_BUILD = Path(__file__).resolve().parents[3] / "build" / "native"
TEST_KEYS = {
    "POSCOMM_CIPHER_PHRASE_24": "TESTPHRASE-24-CHARACTERS",
    "POSCOMM_CIPHER_PHRASE_12": "TESTPHRASE12",
    "POSCOMM_ENVELOPE_DEFAULT_KEY": "11,22,33,44,55,66,77,88",
}
os.environ.update(TEST_KEYS)
os.environ.setdefault("POSCOMM_LIBRARY", str(_BUILD / "poscomm" / "libposcomm.so"))

MERCHANT, TERMINAL = "1234567890", "12345678"


@pytest.fixture(scope="session")
def poshost_port() -> Iterator[int]:
    program = os.environ.get("POSHOST", str(_BUILD / "tools" / "poshost" / "poshost"))
    host = subprocess.Popen([program, "--listen", "127.0.0.1:0", "--quiet"],
                            stdout=subprocess.PIPE, text=True)
    try:
        assert host.stdout is not None
        line = host.stdout.readline()
        assert line.startswith("listening on 127.0.0.1:"), f"poshost said {line!r}"
        yield int(line.rsplit(":", 1)[1])
    finally:
        host.terminate()
        host.wait(timeout=10)
        if host.stdout is not None:
            host.stdout.close()


@pytest.fixture(scope="session")
def client(poshost_port: int) -> poscomm.Client:
    return poscomm.Client(poscomm.Settings("127.0.0.1", poshost_port, MERCHANT, TERMINAL))
