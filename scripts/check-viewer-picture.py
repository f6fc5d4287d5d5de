#!/usr/bin/env python3
"""Reads a window dump (xwd, ZPixmap of 24 or 32 bits a pixel), writes it as PNG and
checks that the viewer shows a model: most pixels of a box around the window's centre
differ from the drawing area's background colour, the most common one near the window's
right edge (away from the axes and the information box).

usage: check-viewer-picture.py dump.xwd picture.png
Exit 0 when the model shows, 1 with a line saying what was found otherwise."""
import struct
import sys
import zlib


def read_xwd(path):
    with open(path, "rb") as f:
        data = f.read()
    if len(data) < 100:
        sys.exit(f"{path}: too short for a window dump")
    head = struct.unpack(">25I", data[:100])
    header_size, version, pixmap_format = head[0], head[1], head[2]
    width, height, byte_order = head[4], head[5], head[7]
    bits_per_pixel, bytes_per_line = head[11], head[12]
    masks = head[14:17]
    ncolors = head[19]
    if version != 7 or pixmap_format != 2 or bits_per_pixel not in (24, 32):
        sys.exit(f"{path}: not a 24- or 32-bit ZPixmap dump "
                 f"(version {version}, format {pixmap_format}, {bits_per_pixel} bits)")
    start = header_size + 12 * ncolors
    if len(data) < start + bytes_per_line * height:
        sys.exit(f"{path}: holds fewer rows than its header says")
    step = bits_per_pixel // 8
    order = "little" if byte_order == 0 else "big"
    shifts = [(m & -m).bit_length() - 1 for m in masks]
    rows = []
    for y in range(height):
        row = data[start + y * bytes_per_line: start + y * bytes_per_line + width * step]
        pixels = bytearray()
        for x in range(width):
            value = int.from_bytes(row[x * step:(x + 1) * step], order)
            pixels += bytes(((value & m) >> s) & 0xFF for m, s in zip(masks, shifts))
        rows.append(bytes(pixels))
    return width, height, rows


def write_png(path, width, height, rows):
    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))
    raw = b"".join(b"\0" + row for row in rows)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 6)))
        f.write(chunk(b"IEND", b""))


def pixel(rows, x, y):
    return tuple(rows[y][3 * x:3 * x + 3])


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    width, height, rows = read_xwd(sys.argv[1])
    write_png(sys.argv[2], width, height, rows)
    # The right edge crosses the toolbar, the drawing area and the status bar: its most
    # common colour between 20 % and 80 % of the height is the drawing area's background.
    edge = [pixel(rows, width - 5, y) for y in range(height // 5, height * 4 // 5)]
    background = max(set(edge), key=edge.count)
    x0, x1 = width * 2 // 5, width * 3 // 5
    y0, y1 = height * 2 // 5, height * 3 // 5
    total = (x1 - x0) * (y1 - y0)
    differ = sum(1 for y in range(y0, y1) for x in range(x0, x1)
                 if max(abs(a - b) for a, b in zip(pixel(rows, x, y), background)) > 16)
    share = differ / total
    print(f"{sys.argv[2]}: {width} x {height}, background {background}, "
          f"{share:.0%} of the centre differs from it")
    if share < 0.5:
        print("the model does not show in the centre of the window")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
