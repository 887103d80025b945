#!/usr/bin/python3
"""Draws the package icons and the window icon from the page's application mark.

Run after changing apps/desktop/ui/public/logo.svg; the outputs are committed.
Needs Debian's python3-gi with the GdkPixbuf SVG loader (librsvg).
"""
import pathlib
import struct

import gi

gi.require_version("GdkPixbuf", "2.0")
from gi.repository import GdkPixbuf  # noqa: E402

HERE = pathlib.Path(__file__).resolve().parent
MARK = HERE.parents[1] / "ui" / "public" / "logo.svg"


def render(side):
    pixbuf = GdkPixbuf.Pixbuf.new_from_file_at_size(str(MARK), side, side)
    if not pixbuf.get_has_alpha():
        pixbuf = pixbuf.add_alpha(False, 0, 0, 0)
    return pixbuf


def png(side):
    ok, data = render(side).save_to_bufferv("png", [], [])
    assert ok
    return data


def rgba(side):
    pixbuf = render(side)
    stride, row = pixbuf.get_rowstride(), side * 4
    pixels = pixbuf.get_pixels()
    return b"".join(pixels[y * stride : y * stride + row] for y in range(side))


def ico(sides):
    images = [png(side) for side in sides]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for side, data in zip(sides, images):
        out += struct.pack("<BBBBHHII", side % 256, side % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return out + b"".join(images)


def icns(entries):
    body = b"".join(
        kind.encode() + struct.pack(">I", 8 + len(data)) + data
        for kind, data in ((kind, png(side)) for kind, side in entries)
    )
    return b"icns" + struct.pack(">I", 8 + len(body)) + body


def main():
    (HERE / "32x32.png").write_bytes(png(32))
    (HERE / "128x128.png").write_bytes(png(128))
    (HERE / "128x128@2x.png").write_bytes(png(256))
    (HERE / "icon.ico").write_bytes(ico([16, 24, 32, 48, 64, 256]))
    (HERE / "icon.icns").write_bytes(
        icns([("ic11", 32), ("ic12", 64), ("ic07", 128), ("ic08", 256), ("ic13", 256), ("ic09", 512)])
    )
    window_icon = rgba(32)
    assert len(window_icon) == 4096
    (HERE / "window-icon.rgba").write_bytes(window_icon)


if __name__ == "__main__":
    main()
