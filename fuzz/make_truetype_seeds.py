#!/usr/bin/env python3
# Writes the seeds of truetype_fuzz (needs fontTools, Debian python3-fonttools):
#   fuzz/make_truetype_seeds.py small.ttf composite.ttf
# then each file behind two option bytes (see truetype_fuzz.cpp).
# A small TrueType font of our own for the truetype_fuzz seeds: a square
# with a square hole, a shape of quadratic curves (consecutive off-curve
# points), a triangle, a composite glyph and a space.
import sys
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib.tables._g_l_y_f import GlyphComponent, Glyph

def square(pen, x0, y0, x1, y1, cw=True):
    pts = [(x0, y0), (x0, y1), (x1, y1), (x1, y0)] if cw else [(x0, y0), (x1, y0), (x1, y1), (x0, y1)]
    pen.moveTo(pts[0])
    for p in pts[1:]:
        pen.lineTo(p)
    pen.closePath()

def glyphs():
    out = {}
    pen = TTGlyphPen(None); square(pen, 50, 0, 450, 500); out[".notdef"] = pen.glyph()
    pen = TTGlyphPen(None); square(pen, 50, 0, 550, 700); square(pen, 150, 100, 450, 600, cw=False); out["A"] = pen.glyph()
    pen = TTGlyphPen(None)
    pen.moveTo((300, 0))
    pen.qCurveTo((550, 0), (550, 350), (300, 700))
    pen.qCurveTo((50, 700), (50, 0), (300, 0))
    pen.closePath()
    out["a"] = pen.glyph()
    pen = TTGlyphPen(None); pen.moveTo((0, 0)); pen.lineTo((300, 700)); pen.lineTo((600, 0)); pen.closePath(); out["zero"] = pen.glyph()
    out["space"] = TTGlyphPen(None).glyph()
    return out

def build(path, composite):
    names = [".notdef", "A", "a", "zero", "space"] + (["percent"] if composite else [])
    fb = FontBuilder(1000, isTTF=True)
    fb.setupGlyphOrder(names)
    cmap = {ord("A"): "A", ord("a"): "a", ord("0"): "zero", ord(" "): "space"}
    if composite:
        cmap[ord("%")] = "percent"
    fb.setupCharacterMap(cmap)
    g = glyphs()
    if composite:
        comp = Glyph()
        comp.numberOfContours = -1
        c1 = GlyphComponent(); c1.glyphName = "a"; c1.x = 0; c1.y = 0; c1.flags = 0x4
        c2 = GlyphComponent(); c2.glyphName = "zero"; c2.x = 400; c2.y = 100; c2.flags = 0x4
        comp.components = [c1, c2]
        g["percent"] = comp
    fb.setupGlyf(g)
    fb.setupHorizontalMetrics({n: (700, 0) for n in names})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({"familyName": "MorvFuzz", "styleName": "Regular"})
    fb.setupOS2()
    fb.setupPost()
    fb.save(path)

build(sys.argv[1], False)
build(sys.argv[2], True)
