#!/usr/bin/env python3
"""Writes decimal_vectors.txt: reference cases for the offset engine's Decimal.

The reference semantics: a value is sign * coefficient / 10^scale with a
coefficient below 2^96 and a scale of 0 to 28. An operation computes the exact
result and rounds it once, halves to even, at the largest scale (at most the
natural scale of the exact result, at most 28) whose coefficient fits 96 bits.
Natural scales: the larger operand scale for sums, the sum of the scales for
products; for quotients the scale of dividend minus divisor (at least 0) when
the quotient is exact there, the smallest exact scale when that is larger, and
28 when the quotient does not end. Conversion from a double rounds to 15
significant digits (and 28 decimals) and drops trailing zeros; conversion to a
double gives the nearest double.

Line format (fields separated by one blank):
  add|sub|mul|div A B R     R is a decimal, "overflow" or "divzero"
  round A N R
  cmp A B R                 R is -1, 0 or 1
  fromdouble HEX R          HEX is float.hex() of the double
  todouble A HEX
Decimals are written with every digit of the coefficient and the scale kept
("-0.30"); zero has no sign.

Run: python3 decimal_vectors.py > decimal_vectors.txt
"""
import math
import random
from decimal import Decimal
from fractions import Fraction

LIMIT = 2 ** 96
MAX_SCALE = 28


def rhe(num, den):
    """num / den rounded half to even (num >= 0, den > 0)."""
    q, r = divmod(num, den)
    if 2 * r > den or (2 * r == den and q % 2 == 1):
        q += 1
    return q


def fit(mag, natural):
    """Exact magnitude (Fraction) -> (coefficient, scale) or None on overflow."""
    s = min(natural, MAX_SCALE)
    while s >= 0:
        c = rhe(mag.numerator * 10 ** s, mag.denominator)
        if c < LIMIT:
            return c, s
        s -= 1
    return None


def text(neg, coef, scale):
    digits = str(coef)
    if scale > 0:
        digits = digits.rjust(scale + 1, "0")
        digits = digits[:-scale] + "." + digits[-scale:]
    return ("-" if neg and coef != 0 else "") + digits


class Dec:
    def __init__(self, neg, coef, scale):
        assert 0 <= coef < LIMIT and 0 <= scale <= MAX_SCALE
        self.neg, self.coef, self.scale = neg and coef != 0, coef, scale

    def value(self):
        v = Fraction(self.coef, 10 ** self.scale)
        return -v if self.neg else v

    def __str__(self):
        return text(self.neg, self.coef, self.scale)


def result(value, natural):
    r = fit(abs(value), natural)
    if r is None:
        return "overflow"
    return text(value < 0, r[0], r[1])


def add(a, b):
    return result(a.value() + b.value(), max(a.scale, b.scale))


def sub(a, b):
    return result(a.value() - b.value(), max(a.scale, b.scale))


def mul(a, b):
    return result(a.value() * b.value(), a.scale + b.scale)


def div(a, b):
    if b.coef == 0:
        return "divzero"
    q = a.value() / b.value()
    ideal = max(a.scale - b.scale, 0)
    natural = MAX_SCALE
    for s in range(0, MAX_SCALE + 1):
        if (q.numerator * 10 ** s) % q.denominator == 0:
            natural = max(s, ideal)
            break
    return result(q, natural)


def rnd(a, n):
    if a.scale <= n:
        return str(a)
    return text(a.neg, rhe(a.coef, 10 ** (a.scale - n)), n)


def cmp(a, b):
    d = a.value() - b.value()
    return (d > 0) - (d < 0)


def from_double(x):
    if not math.isfinite(x):
        return "overflow"
    if x == 0:
        return "0"
    f = Fraction(abs(x))
    k = Decimal(abs(x)).adjusted()  # exact floor(log10 |x|)
    p = min(14 - k, MAX_SCALE)
    if p >= 0:
        n = rhe(f.numerator * 10 ** p, f.denominator)
        coef, scale = n, p
    else:
        n = rhe(f.numerator, f.denominator * 10 ** -p)
        coef, scale = n * 10 ** -p, 0
    if coef == 0:
        return "0"
    while scale > 0 and coef % 10 == 0:
        coef //= 10
        scale -= 1
    if coef >= LIMIT:
        return "overflow"
    return text(x < 0, coef, scale)


def to_double(a):
    return float(a.value()).hex()


# ---- inputs -------------------------------------------------------------

def rand_dec(rng):
    r = rng.random()
    if r < 0.15:  # a 15-digit engine coordinate
        scale = rng.randint(0, 14)
        coef = rng.randrange(10 ** 14, 10 ** 15) // 10 ** rng.randint(0, 10)
    elif r < 0.25:  # near the coefficient limit
        coef = LIMIT - 1 - rng.randrange(0, 10 ** rng.randint(0, 20))
        scale = rng.randint(0, MAX_SCALE)
    elif r < 0.35:  # tiny values at the largest scale
        coef = rng.randrange(0, 10 ** rng.randint(1, 6))
        scale = MAX_SCALE - rng.randint(0, 2)
    elif r < 0.45:  # short numbers
        coef = rng.randrange(0, 1000)
        scale = rng.randint(0, 3)
    else:
        coef = rng.getrandbits(rng.randint(1, 96))
        scale = rng.randint(0, MAX_SCALE)
    return Dec(rng.random() < 0.4, coef, scale)


def long_dec(rng):
    """A quotient-like value with 28 or 29 digits, as the engine's divisions make."""
    coef = rng.randrange(10 ** 27, LIMIT)
    return Dec(rng.random() < 0.5, coef, rng.randint(18, MAX_SCALE))


def short_dec(rng):
    """A 15-digit coordinate converted from a double."""
    return Dec(rng.random() < 0.5, rng.randrange(10 ** 14, 10 ** 15), rng.randint(0, 14))


def dec(s):
    d = Decimal(s)
    sign, digits, exp = d.as_tuple()
    return Dec(sign == 1, int("".join(map(str, digits))), -exp)


EDGE = [dec(s) for s in [
    "0", "1", "-1", "0.1", "0.2", "0.3", "0.30", "2.5", "3.5", "-2.5", "0.5", "1.5",
    "79228162514264337593543950335", "-79228162514264337593543950335",
    "7.9228162514264337593543950335", "0.0000000000000000000000000001",
    "0.0000000000000000000000000005", "0.0000000000000000000000000015",
    "39614081257132168796771975168", "3", "10", "80", "7",
    "0.3333333333333333333333333333", "26.666666666666666666666666667",
    "57.2957795130824", "3.14159265358979", "1.5707963267949",
]]


def pairs(rng, count):
    out = [(a, b) for a in EDGE for b in EDGE if rng.random() < 0.12]
    while len(out) < count:
        out.append((rand_dec(rng), rand_dec(rng)))
    return out[:count]


def doubles(rng, count):
    out = [0.1, 0.2, 0.3, 57.29577951308238, 3.14159265358979, 1.0 / 3, 2.0 / 3,
           0.5, 2.5, 1e-28, 5e-29, 4.9e-29, 6e-29, 1.5e-28, 1e-30, 1.2345678901234567e-20,
           2.0 ** 96, 7.922816251426434e28, 7.92281625142643e28, 7.9228162514264e28,
           7.9228162514265e28, 1e29, 1234567890123445.0, 1234567890123455.0,
           999999999999999.5, 9.9999999999999995, 0.30000000000000004, -0.1, -0.0,
           123456789012345680.0, 1e15, 1e14, 99999999999999.99, 5e-324, 2.2250738585072014e-308,
           1.7976931348623157e308, float('nan'), float('inf'), float('-inf')]
    while len(out) < count:
        r = rng.random()
        if r < 0.4:
            x = rng.uniform(-1000, 1000)
        elif r < 0.7:
            x = rng.uniform(1, 10) * 10.0 ** rng.randint(-31, 29)
        else:  # a short decimal typed by a user
            x = float(f"{rng.randint(-99999, 99999)}e{rng.randint(-8, 4)}")
        out.append(-x if rng.random() < 0.2 else x)
    return out[:count]


def main():
    rng = random.Random(20261214)
    lines = []
    pinned = [("div", "1", "3"), ("div", "10", "3"), ("div", "80", "3"), ("div", "2", "3"),
              ("div", "1.0", "4"), ("div", "10.0", "2"), ("div", "5", "0.5"),
              ("div", "0.0000000000000000000000000001", "10"), ("div", "1", "0"),
              ("add", "0.1", "0.2"), ("add", "79228162514264337593543950335", "1"),
              ("add", "79228162514264337593543950335", "0.4"), ("add", "79228162514264337593543950335", "0.5"),
              ("sub", "-79228162514264337593543950335", "0.5"), ("mul", "0.10", "0.2"),
              ("mul", "0.0000000000000000000000000001", "0.1"),
              ("mul", "79228162514264337593543950335", "0.1"),
              ("mul", "7922816251426433759354395033.5", "10"),
              # rounds up to 2^96 at scale 1, so one digit more goes
              ("add", "7922816251426433759354395033.5", "0.05"),
              ("sub", "-7922816251426433759354395033.5", "0.05"),
              ("div", "79228162514264337593543950335", "0.9999999999999999999999999999")]
    fns = {"add": add, "sub": sub, "mul": mul, "div": div}
    for op, a, b in pinned:
        lines.append(f"{op} {a} {b} {fns[op](dec(a), dec(b))}")
    for op, fn, n in (("add", add, 600), ("sub", sub, 400), ("mul", mul, 600), ("div", div, 600)):
        for a, b in pairs(rng, n):
            lines.append(f"{op} {a} {b} {fn(a, b)}")
    # The engine's usual operands: long quotients with short coordinates.
    for _ in range(300):
        a, b = long_dec(rng), short_dec(rng)
        if rng.random() < 0.5:
            a, b = b, a
        lines.append(f"mul {a} {b} {mul(a, b)}")
    for _ in range(200):
        a, b = long_dec(rng), (long_dec(rng) if rng.random() < 0.5 else short_dec(rng))
        lines.append(f"add {a} {b} {add(a, b)}")
    for _ in range(350):
        a = rand_dec(rng)
        n = rng.randint(0, MAX_SCALE)
        lines.append(f"round {a} {n} {rnd(a, n)}")
    for a in EDGE:
        for n in (0, 1):
            lines.append(f"round {a} {n} {rnd(a, n)}")
    for a, b in pairs(rng, 250):
        lines.append(f"cmp {a} {b} {cmp(a, b)}")
    for a, b in [(dec("0.30"), dec("0.3")), (dec("-0.0"), dec("0")), (dec("1.000"), dec("1"))]:
        lines.append(f"cmp {a} {b} {cmp(a, b)}")
    for x in doubles(rng, 450):
        lines.append(f"fromdouble {x.hex()} {from_double(x)}")
    for a in EDGE + [rand_dec(rng) for _ in range(420)]:
        lines.append(f"todouble {a} {to_double(a)}")
    lines += running_sums(random.Random(20261215))
    lines += aligned_sums_and_products(random.Random(20261216))
    print("\n".join(lines))


def running_sums(rng):
    """A full accumulator (28 or 29 digits) meeting a term of finer scale, as
    in the engine's running sums: the term's extra digits are rounded off, and
    the cases around that (halfway remainders, a result that needs one digit
    more or less, rounding up to 2^96) come out exact."""
    out = []
    for _ in range(300):
        ds = rng.choice([1, 1, 2, 2, 3, 4, 6, 9, 12, 18])
        acc_scale = rng.randint(0, MAX_SCALE - ds)
        low = LIMIT // 10 + 1 if rng.random() < 0.8 else 1
        acc = Dec(rng.random() < 0.5, rng.randrange(low, LIMIT), acc_scale)
        r = rng.random()
        if r < 0.2:
            # a remainder of exactly half a unit of the accumulator's scale
            term_coef = rng.randrange(0, 10 ** 9) * 10 ** ds + 5 * 10 ** (ds - 1)
        elif r < 0.3:
            term_coef = rng.randrange(LIMIT // 10, LIMIT)  # as large as the accumulator
        else:
            term_coef = rng.randrange(1, 10 ** rng.randint(1, 28))
        term = Dec(rng.random() < 0.5, min(term_coef, LIMIT - 1), acc_scale + ds)
        a, b = (acc, term) if rng.random() < 0.5 else (term, acc)
        op, fn = ("add", add) if rng.random() < 0.6 else ("sub", sub)
        out.append(f"{op} {a} {b} {fn(a, b)}")
    # At the edges: just below 2^96, just above a tenth of it, and halves
    # that round up to 2^96 (so one more digit goes).
    tenth = LIMIT // 10
    for acc_coef in (LIMIT - 1, LIMIT - 2, tenth, tenth + 1, tenth + 2):
        for ds in (1, 2, 18):
            for term_coef in (1, 5 * 10 ** (ds - 1), 10 ** ds - 1, 10 ** ds, 15 * 10 ** (ds - 1)):
                for neg_a, neg_b in ((False, False), (False, True), (True, False)):
                    a = Dec(neg_a, acc_coef, 5)
                    b = Dec(neg_b, term_coef, 5 + ds)
                    out.append(f"add {a} {b} {add(a, b)}")
                    out.append(f"add {b} {a} {add(b, a)}")
    return out


def aligned_sums_and_products(rng):
    """Sums whose smaller-scale operand is brought to the other's scale and
    fits exactly (short values typed in drawings, alignments of 17 to 20
    digits, equal opposites), and products on either side of 2^96 and of
    scale 28, where a product is kept whole or rounded."""
    out = []
    for _ in range(250):
        ds = rng.choice([0, 0, 1, 2, 3, 17, 18, 19, 20])
        lo_scale = rng.randint(0, MAX_SCALE - ds)
        lo_coef = rng.choice([rng.randrange(0, 10 ** 6), rng.randrange(2 ** 63, 2 ** 65), rng.randrange(0, 10 ** 10)])
        hi_coef = rng.choice([rng.randrange(0, 10 ** 6), rng.randrange(0, LIMIT), lo_coef * 10 ** ds])
        a = Dec(rng.random() < 0.5, min(lo_coef, LIMIT - 1), lo_scale)
        b = Dec(rng.random() < 0.5, min(hi_coef, LIMIT - 1), lo_scale + ds)
        if rng.random() < 0.5:
            a, b = b, a
        op, fn = ("add", add) if rng.random() < 0.5 else ("sub", sub)
        out.append(f"{op} {a} {b} {fn(a, b)}")
    for _ in range(250):
        bits = rng.randint(90, 102)
        x = rng.randrange(2 ** 40, 2 ** 60)
        y = max(1, (2 ** bits) // x + rng.randint(-3, 3))
        total = rng.choice([rng.randint(0, 28), rng.randint(27, 40), rng.randint(40, 56)])
        sx = rng.randint(max(0, total - MAX_SCALE), min(total, MAX_SCALE))
        a = Dec(rng.random() < 0.5, x, sx)
        b = Dec(rng.random() < 0.5, min(y, LIMIT - 1), total - sx)
        out.append(f"mul {a} {b} {mul(a, b)}")
    # Products whose rounded coefficient reaches 2^96: one more digit goes.
    for x, y in ((12, 66023468761886947994619958613), (11, 72025602285694852357767227578),
                 (107, 74045011695574147283685934893), (1319, 60066840420215570578880932779)):
        a, b = Dec(False, x, 2), Dec(True, y, 3)
        out.append(f"mul {a} {b} {mul(a, b)}")
    return out


if __name__ == "__main__":
    main()
