#!/usr/bin/env python3
"""Writes peer_profiles.txt: the benchmark profiles of the double-precision
offsetting library the offset engine is measured against, as lines and arcs.

The library describes a closed polyline as vertices (x, y, bulge): bulge b of a
vertex makes the way to the next vertex an arc of sweep 4 atan(b), b > 0
counter-clockwise, b = 0 a line. The vertex lists below are those of the
library's benchmark profiles (square, diamond, circle, rounded rectangle, two
mixed profiles and the "pathological" ring of n shallow arcs). Each arc gets
its radius and centre by the library's own formula, so that the elements are
the very curves the library offsets; sweeps turn into this program's sign
(positive clockwise, in degrees).

Line format (fields separated by one blank, numbers with 17 significant
digits so that they read back into the same doubles):
  profile NAME OFFSET_COUNT OFFSET_DELTA
  line X1 Y1 X2 Y2
  arc X1 Y1 X2 Y2 CX CY SWEEP
  end
Each profile is given counter-clockwise as the library lists it; the
clockwise case is the same chain reversed.

The library's results on these profiles (peer_results.tsv) are copied from
the file the comparison was made with; run with its path to refresh both:

  python3 peer_profiles.py ../../../../shared/anchors/offset/peer-results.tsv
"""
import math
import shutil
import sys
from pathlib import Path


def square():
    cx, cy, w, h = 5.0, 5.0, 40.0, 40.0
    return 30, 1.0, [(cx - w / 2, cy - h / 2, 0), (cx + w / 2, cy - h / 2, 0),
                     (cx + w / 2, cy + h / 2, 0), (cx - w / 2, cy + h / 2, 0)]


def diamond():
    cx, cy, w, h = 5.0, 5.0, 40.0, 40.0
    return 30, 1.0, [(cx - w / 2, cy, 0), (cx, cy - h / 2, 0), (cx + w / 2, cy, 0), (cx, cy + h / 2, 0)]


def circle():
    cx, cy, r = 5.0, 5.0, 40.0
    return 30, 1.0, [(cx - r, cy, 1.0), (cx + r, cy, 1.0)]


def rounded_rect():
    cx, cy, tw, th, cr = 5.0, 5.0, 40.0, 20.0, 5.0
    w, h = tw - 2 * cr, th - 2 * cr
    b = math.tan(math.pi / 8.0)
    return 30, 0.5, [(cx - w / 2, cy - th / 2, 0), (cx + w / 2, cy - th / 2, b),
                     (cx + tw / 2, cy - h / 2, 0), (cx + tw / 2, cy + h / 2, b),
                     (cx + w / 2, cy + th / 2, 0), (cx - w / 2, cy + th / 2, b),
                     (cx - tw / 2, cy + h / 2, 0), (cx - tw / 2, cy - h / 2, b)]


def profile1():
    return 40, 0.1, [(0, 0, 0.0), (2, 0, 1.0), (10, 0, -0.5), (10, 10, 0.5), (14, 20, -0.5), (0, 20, 0)]


def profile2():
    return 40, 0.1, [(0, 25, 1), (0, 0, 0), (2, 0, 1), (10, 0, -0.5), (8, 9, 0.374794619217547), (21, 0, 0),
                     (23, 0, 1), (32, 0, -0.5), (28, 0, 0.5), (39, 21, 0), (28, 12, 0)]


def pathological(n):
    pts = []
    for i in range(n):
        a = float(i) * (2 * math.pi) / n
        pts.append((40 * math.cos(a), 40 * math.sin(a), 1 if i % 2 == 0 else -1))
    return 30, 1.0, pts


def arc_center(x1, y1, b, x2, y2):
    """Radius and centre of the arc from (x1, y1) with bulge b to (x2, y2)."""
    ab = abs(b)
    vx, vy = x2 - x1, y2 - y1
    d = math.hypot(vx, vy)
    r = d * (ab * ab + 1) / (4 * ab)
    m = r - ab * d / 2
    ox, oy = -m * vy / d, m * vx / d
    if b < 0:
        ox, oy = -ox, -oy
    return x1 + vx / 2 + ox, y1 + vy / 2 + oy


def g(v):
    return repr(float(v)) if v != 0 else "0"


def elements(vertices):
    out = []
    for i, (x1, y1, b) in enumerate(vertices):
        x2, y2, _ = vertices[(i + 1) % len(vertices)]
        if b == 0:
            out.append("line %s %s %s %s" % (g(x1), g(y1), g(x2), g(y2)))
        else:
            cx, cy = arc_center(x1, y1, b, x2, y2)
            sweep = -4 * math.degrees(math.atan(b))
            out.append("arc %s %s %s %s %s %s %s" % (g(x1), g(y1), g(x2), g(y2), g(cx), g(cy), g(sweep)))
    return out


def main():
    here = Path(__file__).resolve().parent
    profiles = [("Square", square()), ("Diamond", diamond()), ("Circle", circle()),
                ("RoundedRect", rounded_rect()), ("Profile1", profile1()), ("Profile2", profile2())]
    profiles += [("Pathological%d" % n, pathological(n)) for n in (10, 25, 50, 100)]
    lines = ["# Written by peer_profiles.py: the peer's benchmark profiles as lines and arcs."]
    for name, (count, delta, vertices) in profiles:
        lines.append("profile %s %d %s" % (name, count, g(delta)))
        lines += elements(vertices)
        lines.append("end")
    (here / "peer_profiles.txt").write_text("\n".join(lines) + "\n")
    if len(sys.argv) > 1:
        shutil.copyfile(sys.argv[1], here / "peer_results.tsv")


if __name__ == "__main__":
    main()
