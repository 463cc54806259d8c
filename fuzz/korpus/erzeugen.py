#!/usr/bin/env python3
"""Writes the fuzzers' seed corpora into the folders beside this script.

The texts are the interesting ones of each grammar; the binary seeds follow the input
layouts that the targets' first comments describe. Run it again after changing a
layout; the fuzzers' own finds are not kept here.
"""
import hashlib
import os
import struct

hier = os.path.dirname(os.path.abspath(__file__))


def schreibe(ziel, inhalte):
    ordner = os.path.join(hier, ziel)
    os.makedirs(ordner, exist_ok=True)
    for name in os.listdir(ordner):
        os.remove(os.path.join(ordner, name))
    for inhalt in inhalte:
        if isinstance(inhalt, str):
            inhalt = inhalt.encode("utf-8")
        name = hashlib.sha1(inhalt).hexdigest()[:16]
        with open(os.path.join(ordner, name), "wb") as f:
            f.write(inhalt)


# Integer text: signs, spaces, the hexadecimal prefixes, the 32-bit edges.
schreibe("strtoint_fuzz", [
    "0", "-0", "123", "-123", "+7", "   42", "007", "2147483647", "2147483648",
    "-2147483648", "-2147483649", "99999999999999999999", "$FF", "$ff", "-$10", "x1F",
    "X1f", "0x7FFFFFFF", "0XFFFFFFFF", "$80000000", "-$80000000", "-$FFFFFFFF",
    "$000000001", "$123456789", "  -0x20", "0x", "$", "x", "00x10", "1 ", " 12 ", "12a",
    "1.0", "1e3", "+-1", "- 1", "\t1", "$G", "0x-1", "\u0661", "\uff11", "",
])

# Real text, the first character choosing the separator: "." full stop, "," comma,
# "#" the Arabic decimal separator.
schreibe("strtofloat_fuzz", [
    ".1.5", ",1,5", ".  -2.25  ", ".+3", "..5", ",-,5", ".5.", ".1E5", ".1e-5",
    ",1,5e+3", ".00012", ".-0", ".0.000", ".-0.743643887037158704752",
    # the edges of the range: the largest number, just below and just above the
    # value that rounds beyond it, the smallest subnormal and what rounds to zero
    ".1.18973149535723176502e4932", ".1.189731495357231765053e4932",
    ".1.1897314953572317650536e4932", ".-1.2e4933", ".1e4933", ".1e99999",
    ".1e-99999", ".0e99999", ".3.64519953188247E-4951", ".1e-4951", ".2e-4951",
    ".100000000000000000000000000000e-30", ".0.0000000000000000001e4951",
    "#1\u066b5", "#-\u066b25e2", ".1,5", ",1.5", ",1.000,5", ".inf", ".-INF", ".nan",
    ".0x1p3", ".1 000", ".1 e5", ".1.5\t", ".", ".+", ".e5", ".1e", ".1e+", ".   ",
    ".--1", ".1.2.3", ".$10", ".\uff11", ".1d5", ".",
])


def roh(wert_bits, exponent, negativ=False):
    return struct.pack("<QH", wert_bits, exponent | (0x8000 if negativ else 0))


def dezimal(zaehler, stellen, schritte=0):
    return struct.pack("<qBb", zaehler, stellen, schritte)


# Real to text: "." or "," then an 80-bit pattern; ">" ("." ) or "<" (",") then a
# decimal fraction zaehler / 10^stellen nudged by a few units in the last place.
schreibe("floattostr_fuzz", [
    b"." + roh(0, 0), b"." + roh(0, 0, True), b"." + roh(1 << 63, 16383),
    b"," + roh(0xC000000000000000, 16383, True),
    b"." + roh(0xFFFFFFFFFFFFFFFF, 0x7FFE), b"." + roh(1, 0), b"." + roh(1 << 63, 1),
    b"." + roh(1 << 63, 0x7FFF), b"." + roh(1 << 63, 0x7FFF, True),
    b"." + roh(0xC000000000000000, 0x7FFF), b"." + roh(0x7FFFFFFFFFFFFFFF, 0),
    b">" + dezimal(9999999999999999, 1), b">" + dezimal(999999999999999999, 22),
    b">" + dezimal(1000000000000000, 0), b">" + dezimal(1, 4), b">" + dezimal(1, 4, -1),
    b">" + dezimal(1, 5), b">" + dezimal(123456789012345, 0),
    b"<" + dezimal(-123456789012345678, 3), b">" + dezimal(1, 1), b">" + dezimal(5, 5, 3),
    b">" + dezimal(-98765, 8), b"<" + dezimal(1000000000000049, 15),
    b"3" + dezimal(15, 1),
])


def klein(v):
    return struct.pack("<Bh", 0, round(v * 4096))


def besonders(k):
    return struct.pack("<B", 2 + 5 * k)


def relativ(zaehler, verschiebung):
    return struct.pack("<Bh", 1 + 5 * (verschiebung - 30), zaehler)


def ansicht(breite, hoehe, limit, zufall, formel, julia, schema, art, vorher, werte):
    kopf = struct.pack("<BBHiBBB", breite + 2, hoehe + 2, limit + 3, zufall,
                       formel + 5 * julia + 10 * schema, art, vorher)
    return kopf + b"".join(werte)


standard = [klein(-2), klein(1), klein(-1.5), klein(1.5), klein(0), klein(0)]
julia = [klein(-2), klein(2), klein(-2), klein(2), klein(-0.8), klein(0.15625)]
# A view 2^-70 wide next to -0.75: the steps hardly move the point.
tief = [klein(-0.75), relativ(3, 70), klein(0.1), relativ(3, 70), klein(0), klein(0)]
# Both extents 0, an infinite and a NaN bound, a scale that overflows.
leer = [klein(0.5), klein(0.5), klein(0.25), klein(0.25), klein(0), klein(0)]
unendlich = [besonders(11), klein(1), klein(-1), klein(1), klein(0), klein(0)]
nan = [klein(-2), besonders(13), klein(-1.5), klein(1.5), klein(0), klein(0)]
winzig = [klein(0), besonders(4), klein(0), besonders(4), klein(0), klein(0)]
riesig = [besonders(6), besonders(7), besonders(6), besonders(7), besonders(8), klein(0)]

schreibe("berechnen_fuzz", [
    ansicht(24, 24, 50, 0x123456, 0, 0, 0, 0, 0, standard),
    ansicht(17, 9, 40, 7, 1, 0, 1, 1, 0x35, standard),
    ansicht(9, 17, 30, -5, 2, 0, 2, 2, 0x53, standard),
    ansicht(16, 16, 20, 99, 3, 0, 3, 0, 0, standard),
    ansicht(16, 16, 20, 99, 4, 0, 4, 1, 0, standard),
    ansicht(20, 20, 100, 0xFFFFFF, 0, 1, 4, 2, 0, julia),
    ansicht(20, 20, 1, 0, 0, 0, 5, 0, 0, standard),
    ansicht(20, 20, 0, 0, 0, 0, 0, 0, 0, standard),
    ansicht(20, 20, -3, 0, 0, 0, 1, 0, 0, standard),
    ansicht(30, 30, 60, 0, 0, 0, 0, 0, 0x77, tief),
    ansicht(12, 0, 10, 0, 0, 0, 0, 1, 0x44, standard),
    ansicht(0, 12, 10, 0, 0, 0, 0, 2, 0x44, standard),
    ansicht(-2, 5, 10, 0, 0, 0, 0, 0, 0, standard),
    ansicht(8, 8, 10, 0, 0, 0, 0, 0, 0, leer),
    ansicht(8, 8, 10, 0, 0, 0, 0, 1, 0, unendlich),
    ansicht(8, 8, 10, 0, 0, 0, 0, 2, 0, nan),
    ansicht(8, 8, 10, 0, 0, 0, 0, 0, 0, winzig),
    ansicht(8, 8, 10, 0, 1, 1, 0, 0, 0, riesig),
])
