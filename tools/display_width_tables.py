#!/usr/bin/env python3
"""Prints the code point tables of cli/display_width.cpp from this Python's Unicode data.

Zero width: general categories Mn, Me and Cf (but the soft hyphen U+00AD, which terminals show)
and the Hangul medial vowels and final consonants U+1160..U+11FF. Wide: East Asian Width W or
F, and the planes U+20000..U+3FFFD. Unassigned code points join the ranges beside them, which
keeps the tables short.

    python3 tools/display_width_tables.py > tables.txt
"""
import unicodedata


def unassigned(code):
    return unicodedata.category(chr(code)) == "Cn" and not 0x20000 <= code <= 0x3FFFD


def zero_width(code):
    if code == 0xAD:
        return False
    if 0x1160 <= code <= 0x11FF:
        return True
    return unicodedata.category(chr(code)) in ("Mn", "Me", "Cf")


def wide(code):
    if zero_width(code):
        return False
    if 0x20000 <= code <= 0x3FFFD:
        return True
    return unicodedata.east_asian_width(chr(code)) in ("W", "F")


def ranges(member):
    found = []
    start = last = None
    for code in range(0x110000):
        if unassigned(code):
            continue
        if member(code):
            if start is None:
                start = code
            last = code
        elif start is not None:
            found.append((start, last))
            start = None
    if start is not None:
        found.append((start, last))
    return found


def emit(name, found):
    print(f"constexpr CodeRange {name}[] = {{")
    line = "   "
    for first, last in found:
        item = f" {{0x{first:X}, 0x{last:X}}},"
        if len(line) + len(item) > 100:
            print(line)
            line = "   "
        line += item
    print(line)
    print("};")


zero, wide_ranges = ranges(zero_width), ranges(wide)
print(f"// Unicode {unicodedata.unidata_version}: {len(zero)} zero-width and "
      f"{len(wide_ranges)} wide ranges, from tools/display_width_tables.py.")
emit("kZeroWidth", zero)
emit("kWide", wide_ranges)
