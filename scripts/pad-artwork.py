#!/usr/bin/env python3
"""Pads the control panel's artwork in resources/ to the byte sizes the program expects.

Each picture has a fixed size. After editing one, run this script: an SVG gets an XML
comment before its closing tag, a PNG a text chunk before its end, filled so the file
reaches its size exactly. A file already over its size is reported and left alone.
"""
import pathlib
import struct
import sys
import zlib

SIZES = {
    "QVMlogo.png": 18194,
    "ZTQlogo.png": 9605,
    "veltomark_logo.svg": 7364,
    "veltomark_logo_impulse_only.svg": 3433,
    "copy_button.svg": 1147,
    "grey-note.svg": 1512,
    "blue-note.svg": 1521,
    "connected.svg": 2031,
    "disconnected.svg": 779,
    "playback-off.svg": 384,
    "playback-on.svg": 382,
    "stop-off.svg": 263,
    "stop-on.svg": 261,
    "phone disconnected.svg": 642,
    "phone connected.svg": 1440,
    "TrashcanButton-Transparent.svg": 1562,
    "plus-in-circle.svg": 2008,
    "amplifier-warning.svg": 1766,
    "overcurrent-warning.svg": 2405,
    "high-temperature-warning.svg": 3357,
    "x-in-circle.svg": 2227,
    "noun-wireless-bluetooth-headphones-1628262.svg": 17193,
}

SVG_PADDING_START = "<!-- padding:"
PNG_KEYWORD = b"Comment"
PNG_TEXT = b"Velto QVM suite artwork, GPL-3.0-or-later. Padding:"


def pad_svg(data: bytes, size: int) -> bytes:
    text = data.decode("utf-8")
    start = text.find(SVG_PADDING_START)
    if start >= 0:
        text = text[:start].rstrip(" ") + text[text.index("-->", start) + 3:].lstrip("\n")
    closing = text.rindex("</svg>")
    head, tail = text[:closing], text[closing:]
    bare = len((head + SVG_PADDING_START + " -->\n" + tail).encode("utf-8"))
    if bare > size:
        raise ValueError(f"{bare} bytes before padding, more than {size}")
    return (head + SVG_PADDING_START + " " * (size - bare) + " -->\n" + tail).encode("utf-8")


def png_chunks(data: bytes):
    position = 8
    while position < len(data):
        length = struct.unpack(">I", data[position:position + 4])[0]
        yield data[position + 4:position + 8], data[position + 8:position + 8 + length]
        position += 12 + length


def make_chunk(kind: bytes, body: bytes) -> bytes:
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)


def pad_png(data: bytes, size: int) -> bytes:
    kept = [(kind, body) for kind, body in png_chunks(data)
            if not (kind == b"tEXt" and body.startswith(PNG_KEYWORD + b"\0"))]
    body = b"".join(make_chunk(kind, chunk) for kind, chunk in kept if kind != b"IEND")
    bare = 8 + len(body) + 12 + len(PNG_KEYWORD) + 1 + len(PNG_TEXT) + 12
    if bare > size:
        raise ValueError(f"{bare} bytes before padding, more than {size}")
    text = make_chunk(b"tEXt", PNG_KEYWORD + b"\0" + PNG_TEXT + b" " * (size - bare))
    return data[:8] + body + text + make_chunk(b"IEND", b"")


def main() -> int:
    folder = pathlib.Path(__file__).resolve().parent.parent / "resources"
    failed = False
    for name, size in SIZES.items():
        path = folder / name
        try:
            data = path.read_bytes()
            padded = pad_png(data, size) if name.endswith(".png") else pad_svg(data, size)
            assert len(padded) == size
            if padded != data:
                path.write_bytes(padded)
        except (OSError, ValueError) as error:
            print(f"{name}: {error}", file=sys.stderr)
            failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
