#!/usr/bin/env python3
"""Cross-check of our property-list codec against Python's plistlib, an independent implementation.

  crosscheck.py generate <folder>   writes the fixtures read by the C++ tests (committed beside this script)
  crosscheck.py verify <file>...    reads property lists written by our writer; exit status 0 when each
                                    equals the fixture document (binary files may hold fractional dates)
"""
import datetime
import math
import plistlib
import sys


def document(fractional_dates):
    dates = [
        datetime.datetime(2001, 1, 1),
        datetime.datetime(1970, 1, 1),
        datetime.datetime(1900, 1, 1, 12, 30, 15),
        datetime.datetime(2100, 6, 30, 23, 59, 59),
    ]
    if fractional_dates:
        dates.append(datetime.datetime(2026, 12, 12, 18, 0, 0, 500000))
    return {
        "integers": [0, 1, 255, 256, 65535, 65536, 4294967295, 4294967296, -1, -255,
                     -9223372036854775808, 9223372036854775807, 18446744073709551615],
        "reals": [0.0, 1.5, -2.25, 1e-300, 1.7976931348623157e308, math.inf, -math.inf],
        "dates": dates,
        "strings": ["", "ascii", "fifteen chars!!", "\u00e9t\u00e9", "\u65e5\u672c", "\U0001F600", "x" * 300],
        "data": [b"", b"\x00\xff", bytes(range(256))],
        "booleans": [True, False],
        "nested": {"array": [[], {}, [1, [2, [3]]]], "dict": {"key": "value", "empty": ""}},
        "shared": ["same", "same", {"same": "same"}],
    }


def generate(folder):
    with open(f"{folder}/python-binary.plist", "wb") as out:
        plistlib.dump(document(True), out, fmt=plistlib.FMT_BINARY)
    with open(f"{folder}/python-xml.plist", "wb") as out:
        plistlib.dump(document(False), out, fmt=plistlib.FMT_XML)


def verify(paths):
    failures = 0
    for path in paths:
        with open(path, "rb") as source:
            data = source.read()
        read = plistlib.loads(data)
        expected = document(data.startswith(b"bplist00"))
        if read != expected:
            print(f"{path}: differs\n  read     {read!r}\n  expected {expected!r}")
            failures += 1
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) >= 3 and sys.argv[1] == "generate":
        generate(sys.argv[2])
    elif len(sys.argv) >= 3 and sys.argv[1] == "verify":
        sys.exit(verify(sys.argv[2:]))
    else:
        sys.exit(__doc__)
