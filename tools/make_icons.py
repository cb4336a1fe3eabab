#!/usr/bin/env python3
"""Draws Lowpane's icons and writes resources/lowpane.ico (256, 64, 48, 40,
32, 24, 20, 16 px) and resources/lowpane_large.ico (128, 160, 192, 256 px),
all 32 bits per pixel.

lowpane.ico holds the small-icon sizes of 100 to 250 % display scale (16, 20,
24, 40), so the notification area and title bars never stretch one; the
about dialog's picture is 128 px at 100 %, 160, 192 and 256 px at 125, 150
and 200 %. Images above 128 px are stored as PNG, as Windows Vista and later
read them, which keeps the program small.

The picture: a window pane sunk into a blue desktop, held by a red pin.
Run it again after changing the drawing; the .ico files are committed.
"""
import os
import struct
import zlib

SUPERSAMPLE = 4


def clamp(v):
    return max(0.0, min(1.0, v))


def rounded_rect(x, y, x0, y0, x1, y1, r):
    """Signed-distance style coverage test for a rounded rectangle (unit square coords)."""
    cx = min(max(x, x0 + r), x1 - r)
    cy = min(max(y, y0 + r), y1 - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r and x0 <= x <= x1 and y0 <= y <= y1


def shade(x, y):
    """Colour (r, g, b, a) in 0..1 at point x, y of the unit square."""
    # Pin head and needle, drawn on top of everything.
    px, py, pr = 0.70, 0.30, 0.11
    if (x - px) ** 2 + (y - py) ** 2 <= pr * pr:
        light = clamp(1.0 - ((x - px + 0.04) ** 2 + (y - py + 0.04) ** 2) / (pr * pr) * 0.6)
        return (0.80 + 0.2 * light, 0.15 + 0.25 * light, 0.15 + 0.2 * light, 1.0)
    # Needle from the head down-left.
    nx0, ny0, nx1, ny1 = px, py, px - 0.16, py + 0.20
    t = ((x - nx0) * (nx1 - nx0) + (y - ny0) * (ny1 - ny0)) / ((nx1 - nx0) ** 2 + (ny1 - ny0) ** 2)
    if 0.0 <= t <= 1.0:
        dx = nx0 + t * (nx1 - nx0) - x
        dy = ny0 + t * (ny1 - ny0) - y
        if dx * dx + dy * dy <= (0.022 * (1.0 - 0.7 * t)) ** 2:
            return (0.55, 0.57, 0.62, 1.0)
    # The pinned window: title bar and pane.
    if rounded_rect(x, y, 0.18, 0.30, 0.82, 0.80, 0.04):
        if y < 0.40:
            return (0.20, 0.45, 0.80, 1.0)
        return (0.93, 0.95, 0.98, 1.0)
    # The desktop behind it.
    if rounded_rect(x, y, 0.04, 0.10, 0.96, 0.90, 0.10):
        g = 0.35 + 0.25 * (1.0 - y)
        return (0.08, g * 0.75, g + 0.25, 1.0)
    return (0.0, 0.0, 0.0, 0.0)


def render(size):
    """BGRA rows, top row first, with box-filter anti-aliasing."""
    rows = []
    n = SUPERSAMPLE
    for j in range(size):
        row = bytearray()
        for i in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sj in range(n):
                for si in range(n):
                    r, g, b, a = shade((i + (si + 0.5) / n) / size, (j + (sj + 0.5) / n) / size)
                    acc[0] += r * a
                    acc[1] += g * a
                    acc[2] += b * a
                    acc[3] += a
            a = acc[3] / (n * n)
            if a > 0:
                r, g, b = (acc[k] / acc[3] for k in range(3))
            else:
                r = g = b = 0.0
            row += bytes((round(b * 255), round(g * 255), round(r * 255), round(a * 255)))
        rows.append(bytes(row))
    return rows


def dib(size):
    """A 32 bpp icon image: BITMAPINFOHEADER, XOR bitmap bottom-up, AND mask."""
    rows = render(size)
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = b''.join(reversed(rows))
    mask_row = ((size + 31) // 32) * 4
    mask = bytes(mask_row * size)  # the alpha channel decides; the mask is all opaque
    return header + pixels + mask


def png(size):
    """A PNG image, 8 bits per channel with alpha."""
    raw = bytearray()
    for row in render(size):
        raw.append(0)  # no filter
        for i in range(0, len(row), 4):
            b, g, r, a = row[i:i + 4]
            raw += bytes((r, g, b, a))

    def chunk(tag, data):
        return struct.pack('>I', len(data)) + tag + data + struct.pack('>I', zlib.crc32(tag + data))

    header = struct.pack('>IIBBBBB', size, size, 8, 6, 0, 0, 0)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header) + chunk(b'IDAT', zlib.compress(bytes(raw), 9))
            + chunk(b'IEND', b''))


def write_ico(path, sizes):
    images = [png(s) if s > 128 else dib(s) for s in sizes]
    out = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for s, data in zip(sizes, images):
        dim = 0 if s >= 256 else s
        out += struct.pack('<BBBBHHII', dim, dim, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    out += b''.join(images)
    with open(path, 'wb') as f:
        f.write(out)


if __name__ == '__main__':
    here = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'resources')
    write_ico(os.path.join(here, 'lowpane.ico'), [256, 64, 48, 40, 32, 24, 20, 16])
    write_ico(os.path.join(here, 'lowpane_large.ico'), [128, 160, 192, 256])
