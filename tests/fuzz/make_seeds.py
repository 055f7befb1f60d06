#!/usr/bin/env python3
"""Writes the seed corpus of the import fuzz targets into seeds/text and seeds/vcldbif.

Each seed is three setting bytes (see fuzz_grid.h) followed by the bytes pasted.
Run from this folder: python3 make_seeds.py
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def cp(s):
    return s.encode("cp1251")


def settings(answers=0, kind=0, whole=False, state=0, append=True, russian=False, column=0, record=0):
    b1 = (kind & 7) | (8 if whole else 0) | ((state & 3) << 4) | (0x40 if append else 0) | (0x80 if russian else 0)
    return bytes([answers, b1, (column & 31) | ((record & 7) << 5)])


def write(folder, name, data):
    os.makedirs(os.path.join(HERE, "seeds", folder), exist_ok=True)
    with open(os.path.join(HERE, "seeds", folder, name), "wb") as f:
        f.write(data)


# ---- text ----------------------------------------------------------------------------------
full_row = cp("5\tИмя\t1.5\t2.25\t12.3456\t1/2/2020\t1/2/2020 10:00:00 AM\tTrue\t123456789012\tдва\t65535"
              "\tзаметка\tмос\tx\tmemo\t{00000000-0000-0000-0000-000000000009}\tbytes\r\n")
texts = {
    "two_lines": settings() + b"1\ta\r\n2\tb\r\n\0",
    "no_final_crlf": settings(column=1) + b"x\ty\r\nz\tw\0",
    "full_row": settings() + full_row + full_row.replace(b"True", b"f") + b"\0",
    "russian_numbers": settings(russian=True, column=2) + b"1,5\t2,25\t3,5\r\n-0,1\t1 000,5\t7\r\n\0",
    "empty_fields": settings(column=1) + b"a\t\tb\r\n\tc\r\n\r\nd\t\r\n\0",
    "cr_without_lf": settings() + b"1\ta\r\n2\rb\r\n\0",
    "block_longer": settings() + b"1\ta\r\n\0junk\tmore\r\n\0\0",
    "lone_lf": settings(column=1) + b"a\nb\tc\r\n\0",
    "store_errors": settings(answers=0x1E) + b"x\ty\r\nz\r\n7\r\nq\r\n\0",
    "records": settings(kind=1) + b"1\ta\r\n2\tb\r\n3\tc\r\n\0",
    "rectangle": settings(kind=2) + b"1.5\t2\t3\t1/1/2001\r\n\t\t\t\r\n\0",
    "columns": settings(kind=3) + cp("a\tзаметка\tТри\tОмск\r\nb\tx\tone\tтв\r\n\0"),
    "all": settings(kind=4) + full_row + b"\0",
    "whole": settings(whole=True, column=5, record=2) + full_row + full_row + full_row + full_row + full_row + b"\0",
    "inserting": settings(state=1, record=2) + b"9\tnew\r\n10\tnewer\r\n\0",
    "appending": settings(state=2) + b"9\tnew\r\n\r\n\0",
    "empty_data_set": settings(state=3, append=False) + b"9\tnew\r\n10\tnewer\r\n\0",
    "terminator_only": settings() + b"\0",
    "key_pick_list": settings(answers=0x99, column=9) + cp("three\r\nдВа\r\nнет\r\nTHREE\r\n\r\nОдин\r\n") + b"\0",
}
for name, data in texts.items():
    write("text", name, data)


# ---- VCLDBIF -------------------------------------------------------------------------------
def header(count, sig=b"VCLDBIF", version=1):
    return sig + bytes([version]) + struct.pack("<i", count)


def entries(n):
    return b"\x01\x00" * n


def i32(v):
    return b"\x03" + struct.pack("<i", v)


def dbl(v):
    return b"\x04" + struct.pack("<d", v)


def text(s, tag=5):
    return bytes([tag]) + struct.pack("<i", len(s)) + s


def record(i):
    # In the fuzz grid's column order: id name amount cur price born at flag big small word
    # note city nosuchfield memo guid blob cityId.
    return (i32(i) + text(cp("Запись %d" % i)) + dbl(i / 4) + dbl(i * 1.25) + dbl(1234.5678) + dbl(45000 + i)
            + dbl(45000.75) + text(b"True" if i % 2 else b"False") + text(b"-9223372036854775808") + i32(i % 3)
            + i32(65535) + text(cp("заметка"), 6) + i32(8) + b"\x01" + text(b"a\r\nb") + text(b"{6F9619FF-8B86-D011-B42D-00C04FC964FF}")
            + text(b"\x00\x01\xff", 6) + i32(9))


worked = header(2) + entries(2) + i32(42) + text(b"Ab") + b"\x00"
vcldbif = {
    "worked_example": settings() + worked,
    "worked_example_float_null": settings(column=2) + header(2) + entries(2) + dbl(1.5) + b"\x02\x00",
    "all_columns": settings() + header(18) + entries(18) + record(1) + record(2) + b"\x00",
    "all_columns_whole": settings(whole=True) + header(18) + entries(18) + record(1) + record(2) + record(3) + record(4) + record(5) + b"\x00",
    "records": settings(kind=1) + header(18) + entries(18) + record(3) + b"\x00",
    "rectangle": settings(kind=2) + header(3) + entries(3) + dbl(1) + dbl(2) + dbl(3) + b"\x00",
    "columns": settings(kind=3) + header(4) + entries(4) + text(b"x") + text(b"y", 6) + i32(1) + i32(9) + b"\x00",
    "all": settings(kind=4) + header(18) + entries(18) + record(4) + b"\x00",
    "inserting": settings(state=1) + worked,
    "appending": settings(state=2) + worked,
    "empty_data_set": settings(state=3) + worked,
    "names_and_version": settings() + header(2, version=9) + b"\x01name\x00\x00other\x00" + i32(5) + text(b"a") + b"\x00",
    "no_columns": settings(state=2) + header(0) + b"\x00",
    "no_columns_other_tag": settings(state=2) + header(-1) + i32(3),
    "tags": settings() + header(3) + entries(3) + b"\x01\x02\x07" + b"\xff" + text(b"") + bytes([5]) + struct.pack("<i", -4) + b"\x00",
    "no_end_tag": settings() + header(2) + entries(2) + i32(1) + text(b"z"),
    "store_errors": settings(answers=0x25) + header(1) + entries(1) + text(b"x") + text(b"7") + text(b"y") + b"\x00",
    "bad_signature": settings() + b"vcldbif\x01" + struct.pack("<i", 1) + entries(1) + b"\x00",
    "short_length": settings() + header(1) + entries(1) + b"\x05\x10\x00\x00\x00ab",
}
for name, data in vcldbif.items():
    write("vcldbif", name, data)
