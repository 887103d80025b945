#!/usr/bin/python3
"""Writes tv-core's upper-case table (libs/tv-core/src/upper_case_table.hpp)
from the Unicode database of this Python, so the program upper-cases the same
way on every machine, whatever its locale.

The rule is GLib's g_utf8_strup outside a Turkish or Lithuanian locale: a
lowercase (Ll) or titlecase (Lt) letter takes its full upper-case mapping
(SpecialCasing included, so "ß" becomes "SS"); U+0345 COMBINING GREEK
YPOGEGRAMMENI becomes U+0399; every other code point stays. The letters that
Unicode upper-cases outside those categories (Ⓐ, Ⅰ) are left, as GLib leaves
them.

    /usr/bin/python3 tools/upper_case_table.py [OUT]
"""

import pathlib
import sys
import unicodedata

OUT = pathlib.Path(__file__).resolve().parent.parent / "libs/tv-core/src/upper_case_table.hpp"


def mappings():
    single, expanded = [], []
    for cp in range(0x110000):
        if 0xD800 <= cp <= 0xDFFF:
            continue
        ch = chr(cp)
        if unicodedata.category(ch) not in ("Ll", "Lt") and cp != 0x345:
            continue
        upper = ch.upper()
        if upper == ch:
            continue
        if len(upper) == 1:
            single.append((cp, ord(upper)))
        else:
            assert len(upper) <= 3, hex(cp)
            expanded.append((cp, [ord(c) for c in upper]))
    return single, expanded


def rows(entries, per_line):
    lines = []
    for at in range(0, len(entries), per_line):
        lines.append("    " + " ".join(entries[at : at + per_line]))
    return "\n".join(lines)


def main():
    out = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else OUT
    single, expanded = mappings()
    single_rows = rows([f"{{0x{a:04X}, 0x{b:04X}}}," for a, b in single], 4)
    expanded_rows = rows(
        [
            f"{{0x{a:04X}, {{{', '.join(f'0x{c:04X}' for c in to)}}}, {len(to)}}},"
            for a, to in expanded
        ],
        2,
    )
    out.write_text(
        f"""// Written by tools/upper_case_table.py from Unicode {unicodedata.unidata_version}; do not edit.
#pragma once

namespace tv_core::upper_table {{

// A code point whose upper case is one code point.
struct Single {{
    char32_t from;
    char32_t to;
}};

// A code point whose upper case is two or three ("ß" is "SS").
struct Expanded {{
    char32_t from;
    char32_t to[3];
    int size;
}};

// Both sorted by `from`.
// clang-format off
inline constexpr Single SINGLE[] = {{
{single_rows}
}};

inline constexpr Expanded EXPANDED[] = {{
{expanded_rows}
}};
// clang-format on

}}  // namespace tv_core::upper_table
"""
    )


if __name__ == "__main__":
    main()
