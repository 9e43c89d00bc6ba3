#!/usr/bin/env python3
"""Draws the window's pictures (lamps, pins, power glyph) as RGBA PNG files.

Standard library only, so anyone can redraw them:
    python3 scripts/draw_pictures.py [--out app/resources] [--preview DIR]

Each picture is a stack of shapes; every pixel is sampled on a fine grid and the
samples averaged, which gives anti-aliased edges without any drawing library.
--preview also writes 8x enlargements on the window's green, for a quick look.
"""

import argparse
import math
import os
import struct
import zlib

SUBSAMPLES = 8  # per axis, per pixel

TRANSPARENT = (0, 0, 0, 0)
WHITE = (255, 255, 255, 255)
MONEY_GREEN = (192, 220, 192, 255)


# Shapes: functions (x, y) -> bool in pixel coordinates, the picture's top-left corner at 0, 0.

def disc(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ring(cx, cy, r_in, r_out):
    return lambda x, y: r_in * r_in <= (x - cx) ** 2 + (y - cy) ** 2 <= r_out * r_out


def ellipse(cx, cy, rx, ry):
    return lambda x, y: ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0


def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1


def rounded_rect(x0, y0, x1, y1, r):
    def inside(x, y):
        if not (x0 <= x <= x1 and y0 <= y <= y1):
            return False
        dx = max(x0 + r - x, 0, x - (x1 - r))
        dy = max(y0 + r - y, 0, y - (y1 - r))
        return dx * dx + dy * dy <= r * r
    return inside


def segment(ax, ay, bx, by, width):
    """A stroke from a to b with round caps."""
    half = width / 2.0
    vx, vy = bx - ax, by - ay
    length2 = vx * vx + vy * vy

    def inside(x, y):
        t = max(0.0, min(1.0, ((x - ax) * vx + (y - ay) * vy) / length2))
        px, py = ax + t * vx - x, ay + t * vy - y
        return px * px + py * py <= half * half
    return inside


def arc(cx, cy, r, width, gap_centre_deg, gap_deg):
    """A circular stroke with a gap centred on the given angle (0 = up, clockwise)."""
    half = width / 2.0
    start = math.radians(gap_centre_deg + gap_deg / 2.0)
    end = math.radians(gap_centre_deg + 360.0 - gap_deg / 2.0)
    ends = [(cx + r * math.sin(a), cy - r * math.cos(a)) for a in (start, end)]

    def inside(x, y):
        d = math.hypot(x - cx, y - cy)
        angle = math.atan2(x - cx, -(y - cy)) % (2 * math.pi)
        centre = math.radians(gap_centre_deg) % (2 * math.pi)
        off = abs((angle - centre + math.pi) % (2 * math.pi) - math.pi)
        if off >= math.radians(gap_deg / 2.0) and abs(d - r) <= half:
            return True
        return any((x - ex) ** 2 + (y - ey) ** 2 <= half * half for ex, ey in ends)
    return inside


def union(*shapes):
    return lambda x, y: any(s(x, y) for s in shapes)


def minus(shape, hole):
    return lambda x, y: shape(x, y) and not hole(x, y)


def render(size, layers):
    """layers: [(shape, rgba)] bottom first. Returns rows of straight-alpha RGBA tuples."""
    rows = []
    n = SUBSAMPLES
    for py in range(size):
        row = []
        for px in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(n):
                for sx in range(n):
                    x, y = px + (sx + 0.5) / n, py + (sy + 0.5) / n
                    r, g, b, a = _sample(layers, x, y)
                    acc[0] += r * a
                    acc[1] += g * a
                    acc[2] += b * a
                    acc[3] += a
            row.append(_unpremultiply(acc, n * n))
        rows.append(row)
    return rows


def _sample(layers, x, y):
    """Composites the layers at one point (source over)."""
    r = g = b = a = 0.0
    for shape, (lr, lg, lb, la) in layers:
        if not shape(x, y):
            continue
        la /= 255.0
        out_a = la + a * (1 - la)
        if out_a > 0:
            r = (lr * la + r * a * (1 - la)) / out_a
            g = (lg * la + g * a * (1 - la)) / out_a
            b = (lb * la + b * a * (1 - la)) / out_a
        a = out_a
    return r, g, b, a


def _unpremultiply(acc, count):
    alpha = acc[3] / count
    if alpha <= 0:
        return TRANSPARENT
    return tuple(int(round(c / acc[3])) for c in acc[:3]) + (int(round(alpha * 255)),)


# The pictures.

def lamp_off():
    c = 16.0
    return render(32, [
        (disc(c, c, 14.5), (96, 96, 96, 255)),
        (disc(c, c, 13.5), WHITE),
        (disc(c, c, 9.5), (70, 70, 70, 255)),
        (disc(c, c, 8.8), (16, 16, 16, 255)),
        (ellipse(c - 2.6, c - 3.2, 3.0, 2.0), (90, 90, 90, 255)),
    ])


def lamp_on_layers(c, k=1.0):
    """The lit lamp centred on c, c, at k times its 32-pixel size."""
    rays = []
    for n in range(8):
        a = math.radians(22.5 + 45 * n)
        s, co = math.sin(a), -math.cos(a)
        rays.append(segment(c + 12.2 * k * s, c + 12.2 * k * co, c + 15.0 * k * s, c + 15.0 * k * co,
                            1.8 * k))
    return [
        (union(*rays), (230, 20, 20, 255)),
        (disc(c, c, 11.0 * k), (120, 120, 120, 255)),
        (disc(c, c, 10.2 * k), WHITE),
        (disc(c, c, 7.2 * k), (150, 0, 0, 255)),
        (disc(c, c, 6.6 * k), (236, 24, 24, 255)),
        (ellipse(c - 2.0 * k, c - 2.4 * k, 2.4 * k, 1.6 * k), (255, 150, 150, 255)),
    ]


def lamp_on():
    return render(32, lamp_on_layers(16.0))


def icon():
    """The program's icon: the lit lamp on the window's green."""
    return render(64, [
        (rounded_rect(1.0, 1.0, 63.0, 63.0, 10.0), (96, 128, 96, 255)),
        (rounded_rect(2.5, 2.5, 61.5, 61.5, 8.5), MONEY_GREEN),
    ] + lamp_on_layers(32.0, 1.8))


PIN_RED = (210, 30, 30, 255)
PIN_DARK = (110, 0, 0, 255)
PIN_LIGHT = (255, 140, 140, 255)
NEEDLE = (90, 90, 90, 255)


def pin_side():
    """Lying on its side: needle to the left, plate, body and knob to the right."""
    return render(16, [
        (segment(1.0, 8.0, 7.0, 8.0, 1.2), NEEDLE),
        (rounded_rect(6.0, 2.5, 8.5, 13.5, 0.8), PIN_DARK),
        (rounded_rect(6.6, 3.1, 7.9, 12.9, 0.5), PIN_RED),
        (rect(8.5, 5.5, 11.0, 10.5), PIN_DARK),
        (rect(8.5, 6.2, 11.0, 9.8), PIN_RED),
        (rounded_rect(10.5, 3.5, 14.5, 12.5, 1.5), PIN_DARK),
        (rounded_rect(11.1, 4.1, 13.9, 11.9, 1.1), PIN_RED),
        (rect(11.6, 5.0, 12.4, 8.0), PIN_LIGHT),
    ])


def pin_head():
    """Seen head-on, pressed into the surface: plate ring around the knob."""
    c = 8.0
    return render(16, [
        (disc(c + 0.6, c + 0.6, 7.0), (0, 0, 0, 70)),
        (disc(c, c, 6.8), PIN_DARK),
        (disc(c, c, 6.0), PIN_RED),
        (disc(c, c, 3.9), PIN_DARK),
        (disc(c, c, 3.2), (230, 50, 50, 255)),
        (ellipse(c - 1.1, c - 1.2, 1.3, 0.9), PIN_LIGHT),
    ])


def power():
    return render(16, [
        (rounded_rect(0.5, 0.5, 15.5, 15.5, 2.5), (150, 0, 0, 255)),
        (rounded_rect(1.2, 1.2, 14.8, 14.8, 2.0), (215, 25, 25, 255)),
        (arc(8.0, 8.8, 4.8, 2.0, 0.0, 84.0), WHITE),
        (segment(8.0, 3.0, 8.0, 7.8, 2.0), WHITE),
    ])


PICTURES = {
    "lamp_off": lamp_off,
    "lamp_on": lamp_on,
    "pin_side": pin_side,
    "pin_head": pin_head,
    "power": power,
}

# Not a window picture: installed with the program (see app/CMakeLists.txt).
ICON = ("vandrel", icon)


def write_png(path, rows):
    height, width = len(rows), len(rows[0])
    raw = b"".join(b"\x00" + bytes(c for px in row for c in px) for row in rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", header))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def preview(rows, scale=8):
    """Enlarged copy composited on the window's green."""
    out = []
    for row in rows:
        line = []
        for r, g, b, a in row:
            f = a / 255.0
            px = tuple(int(round(c * f + m * (1 - f))) for c, m in zip((r, g, b), MONEY_GREEN))
            line.extend([px + (255,)] * scale)
        out.extend([line] * scale)
    return out


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=os.path.join(here, "..", "app", "resources"))
    parser.add_argument("--preview", help="also write 8x enlargements into this folder")
    args = parser.parse_args()
    for name, draw in list(PICTURES.items()) + [ICON]:
        rows = draw()
        write_png(os.path.join(args.out, name + ".png"), rows)
        if args.preview:
            os.makedirs(args.preview, exist_ok=True)
            write_png(os.path.join(args.preview, name + "_x8.png"), preview(rows))


if __name__ == "__main__":
    main()
