"""Both bindings declare every export exactly as the header does.

A parameter too many or too few breaks a stdcall call's stack on Windows, and a
swapped pair sends one value as another; these checks read the header itself.
"""

from __future__ import annotations

import re
from pathlib import Path
from typing import Dict, List, Tuple

import pytest

from poscomm import ResultCode
from poscomm._library import EXPORTS, is_output

_ROOT = Path(__file__).resolve().parents[3]
_IGNORED = re.compile(r"(ignored|p)\d+$")

Parameter = Tuple[str, bool]  # name, written by the library


def _header() -> Dict[str, List[Parameter]]:
    text = (_ROOT / "poscomm" / "api" / "poscomm.h").read_text()
    exports = {}
    for name, body in re.findall(r"QEL_EXPORT\s+int\s+QEL_CALL\s+(\w+)\((.*?)\);", text, re.S):
        parameters = []
        for declaration in body.split(","):
            written = not declaration.split()[0] == "const"
            parameters.append((declaration.split()[-1].lstrip("*"), written))
        exports[name] = parameters
    return exports


def _dotnet(visibility: str = "public") -> Dict[str, List[Parameter]]:
    text = (_ROOT / "bindings" / "dotnet" / "Poscomm.cs").read_text()
    exports = {}
    for attribute, name, body in re.findall(
            r"\[DllImport\(([^]]*)\)\]\s*" + visibility + r" static extern int (\w+)\((.*?)\);",
            text, re.S):
        assert "CallingConvention.StdCall" in attribute and "CharSet.Ansi" in attribute, name
        exports[name] = [(d.split()[1], d.split()[0] == "StringBuilder") for d in body.split(",")]
    return exports


HEADER = _header()


def _plain(parameters: List[Parameter]) -> List[Parameter]:
    return [("-" if _IGNORED.match(name) else name, written) for name, written in parameters]


def test_the_header_has_the_fifteen_exports() -> None:
    assert len(HEADER) == 15
    assert set(EXPORTS) == set(HEADER)


@pytest.mark.parametrize("export", sorted(HEADER))
def test_python_table_matches_the_header(export: str) -> None:
    python = [(name, name != "-" and is_output(export, name)) for name in EXPORTS[export]]
    assert python == _plain(HEADER[export])


@pytest.mark.parametrize("export", sorted(HEADER))
def test_dotnet_declaration_matches_the_header(export: str) -> None:
    dotnet = _dotnet()
    assert len(dotnet) == 15
    assert _plain(dotnet[export]) == _plain(HEADER[export])


def test_dotnet_card_data_declarations_match_the_header() -> None:
    # The client's own declarations of the exports that take card data (in byte arrays).
    internal = _dotnet("internal")
    assert len(internal) == 4
    for export, parameters in internal.items():
        assert _plain(parameters) == _plain(HEADER[export]), export


def test_result_codes_are_the_headers() -> None:
    header = (_ROOT / "poscomm" / "api" / "poscomm.h").read_text()
    constants = re.findall(r"QEL_RESULT_(\w+) = (\d+)", header)
    assert len(constants) >= 36
    assert [(c.name, c.value) for c in ResultCode] == [(n, int(v)) for n, v in constants]
    dotnet = (_ROOT / "bindings" / "dotnet" / "Poscomm.cs").read_text()
    enum = re.search(r"public enum ResultCode\s*\{(.*?)\}", dotnet, re.S).group(1)
    pascal = ["".join(word.capitalize() for word in n.split("_")) for n, _ in constants]
    assert re.findall(r"(\w+) = (\d+),", enum) == list(zip(pascal, (v for _, v in constants)))
