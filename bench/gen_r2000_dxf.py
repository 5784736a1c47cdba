#!/usr/bin/env python3
"""Writes an R2000 (AC1015) ASCII DXF drawing of many small parts for the DXF
benchmarks: each part is an outline of two LINEs, an ARC and an open
LWPOLYLINE with a bulge, around a closed LWPOLYLINE slot with two half-circle
bulges (five entities, ten elements), laid out on a grid.

usage: gen_r2000_dxf.py ENTITIES OUT
"""
import sys


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    parts = max(1, int(sys.argv[1]) // 5)
    out = []
    handle = [0x100]

    def pair(code, value):
        out.append(f"{code:>3}\n{value}\n")

    def num(v):
        return f"{v:.6f}".rstrip("0").rstrip(".") if v != int(v) else f"{int(v)}.0"

    def entity(kind, subclass, layer="PARTS"):
        pair(0, kind)
        pair(5, f"{handle[0]:X}")
        handle[0] += 1
        pair(330, "1F")
        pair(100, "AcDbEntity")
        pair(8, layer)
        pair(100, subclass)

    pair(0, "SECTION"); pair(2, "HEADER")
    pair(9, "$ACADVER"); pair(1, "AC1015")
    pair(9, "$INSUNITS"); pair(70, 4)
    pair(0, "ENDSEC")
    pair(0, "SECTION"); pair(2, "TABLES")
    pair(0, "TABLE"); pair(2, "LAYER"); pair(5, "2"); pair(100, "AcDbSymbolTable"); pair(70, 2)
    for name in ("0", "PARTS"):
        pair(0, "LAYER"); pair(5, f"{handle[0]:X}"); handle[0] += 1
        pair(100, "AcDbSymbolTableRecord"); pair(100, "AcDbLayerTableRecord")
        pair(2, name); pair(70, 0); pair(62, 7); pair(6, "CONTINUOUS")
    pair(0, "ENDTAB")
    pair(0, "ENDSEC")
    pair(0, "SECTION"); pair(2, "BLOCKS")
    for name in ("*Model_Space", "*Paper_Space"):
        pair(0, "BLOCK"); pair(5, f"{handle[0]:X}"); handle[0] += 1; pair(100, "AcDbEntity"); pair(8, "0")
        pair(100, "AcDbBlockBegin"); pair(2, name); pair(70, 0)
        pair(10, "0.0"); pair(20, "0.0"); pair(30, "0.0"); pair(3, name); pair(1, "")
        pair(0, "ENDBLK"); pair(5, f"{handle[0]:X}"); handle[0] += 1; pair(100, "AcDbEntity"); pair(8, "0")
        pair(100, "AcDbBlockEnd")
    pair(0, "ENDSEC")

    pair(0, "SECTION"); pair(2, "ENTITIES")
    columns = max(1, int(parts ** 0.5))
    for p in range(parts):
        ox, oy = (p % columns) * 12.5, (p // columns) * 7.5
        entity("LINE", "AcDbLine")
        pair(10, num(ox)); pair(20, num(oy)); pair(30, "0.0")
        pair(11, num(ox + 8)); pair(21, num(oy)); pair(31, "0.0")
        entity("ARC", "AcDbCircle")
        pair(10, num(ox + 8)); pair(20, num(oy + 2)); pair(30, "0.0"); pair(40, "2.0")
        pair(100, "AcDbArc"); pair(50, "270.0"); pair(51, "90.0")
        entity("LINE", "AcDbLine")
        pair(10, num(ox + 8)); pair(20, num(oy + 4)); pair(30, "0.0")
        pair(11, num(ox)); pair(21, num(oy + 4)); pair(31, "0.0")
        entity("LWPOLYLINE", "AcDbPolyline")
        pair(90, 4); pair(70, 0); pair(43, "0.0")
        for x, y, b in ((0, 4, 0), (0, 3, -0.4), (0, 1, 0), (0, 0, 0)):
            pair(10, num(ox + x)); pair(20, num(oy + y))
            if b:
                pair(42, num(b))
        entity("LWPOLYLINE", "AcDbPolyline")
        pair(90, 4); pair(70, 1); pair(43, "0.0")
        for x, y, b in ((2, 1.5, 0), (6, 1.5, 1), (6, 2.5, 0), (2, 2.5, 1)):
            pair(10, num(ox + x)); pair(20, num(oy + y))
            if b:
                pair(42, num(b))
    pair(0, "ENDSEC")
    pair(0, "SECTION"); pair(2, "OBJECTS")
    pair(0, "DICTIONARY"); pair(5, "C"); pair(100, "AcDbDictionary")
    pair(0, "ENDSEC")
    pair(0, "EOF")
    with open(sys.argv[2], "w", newline="\r\n") as f:
        f.write("".join(out))


if __name__ == "__main__":
    main()
