#!/usr/bin/env python3
"""Writes the seed corpora of the Jet fuzz targets, made from the Jet fixtures.

    python3 make_jet_seeds.py <fixtures folder> <output folder>
    python3 make_jet_seeds.py --show <fixtures folder> <patch input> [<file to write>]

The second form reads an input of fuzz_jet_patch (a finding, say), prints its patches in
plain words (fixture, page, offset within the page, bytes) and writes the patched file.

<output>/jet_patch gets patch lists onto the fixtures (the input of fuzz_jet_patch, see
jet_fuzz.h), <output>/jet_file the fixtures themselves and each patch list applied (whole
files, the input of fuzz_jet_file). The build runs this; the seeds are not kept in the
repository because the raw ones are whole database files.

Each patch list damages one structure of a Jet 4 file, found by reading the fixture (with
bench/jet_pages.py, the one reader of rows and definitions of the Python tools): the file
header, page headers, row offset tables, usage maps, table definitions (counts, column
definitions, column names, the definition's page chain), long-value (memo) pointers and
chains, and the catalog's rows. Others make shapes that a sound file may have and that the
rules of the reader must tell from damage: rows relocated by Access (a real Access file among
the fixtures) and by hand, rows and long-value rows that two pointers share, column slots two
columns share or that the definition's counts leave out, tables of Yes/No, GUID and NUMERIC
columns, rows of a table's earlier shape, a NULL column's slot holding padding; and each rule
of rows, pages, pointers and long values (jet_pages.RULES), and of definitions and the catalog,
broken once. <output>/jet_file also gets encoded (RC4) files.
"""
import os
import struct
import sys

# The one reader of Jet rows and definitions of the Python tools lives in the checkout's bench/.
sys.dont_write_bytecode = True  # nothing written beside the sources
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "bench"))
import jet_pages  # noqa: E402
from jet_pages import RowLayout, TableDef  # noqa: E402

PAGE = jet_pages.P
# The fixture order of the patch target's first byte (jet_fuzz.h), within the fixtures folder.
FIXTURES = ["jet/small.mdb", "jet/memo.mdb", "jet/types.mdb", "jet/empty.mdb", "jet/nokray.mdb", "jet/demo.mdb",
            "access-written/overflowTestV2000.mdb", "access-written/delColTestV2000.mdb"]

# The files written encoded into the raw seeds, and their page key.
ENCODED = ["small.mdb", "memo.mdb", "early_kray_last_row", "relocated_kray_to_pointer", "memo_chain_length_1000_short"]
ENCODED_KEY = 0x5A17C0DE

# Jet 4 table definition layout.
TDEF_NEXT = 4
TDEF_LEN = 8
TDEF_ROWS = 16
TDEF_COL_LIMIT = 41
TDEF_VAR_COLS = 43
TDEF_COLS = 45
TDEF_IDX = 47
TDEF_REAL_IDX = 51
TDEF_USAGE_MAP = 55
TDEF_FREE_MAP = 59
COL_TYPE, COL_NUM, COL_VAR, COL_FLAGS, COL_FIXED, COL_SIZE = 0, 5, 7, 15, 21, 23
MEMO, OLE, TEXT, BOOL, GUID, NUMERIC = 0x0C, 0x0B, 0x0A, 0x01, 0x0F, 0x10


def u16(b, o):
    return struct.unpack_from("<H", b, o)[0]


def u32(b, o):
    return struct.unpack_from("<I", b, o)[0]


def p16(v):
    return struct.pack("<H", v)


def p32(v):
    return struct.pack("<I", v)


def free_space_kept(fixture, page, *patches):
    """`patches` and one more that sets the free space of data page `page` to the room between
    its row table and its lowest row once they are written, as Access keeps it: for sound
    shapes that add or move rows."""
    d = bytearray(fixture.page(page))
    for offset, data in patches:
        if page * PAGE <= offset < (page + 1) * PAGE:
            d[offset - page * PAGE:offset - page * PAGE + len(data)] = data
    count = u16(d, 12)
    lowest = min((u16(d, 14 + 2 * i) & 0x1FFF for i in range(count)), default=PAGE)
    return list(patches) + [(page * PAGE + 2, p16(lowest - (14 + 2 * count)))]


def pointer(page, row):
    """A Jet row pointer: the row number in the low byte, the page above it."""
    return p32((page << 8) | row)


class Fixture:
    def __init__(self, folder, path):
        self.name = os.path.basename(path)
        self.index = FIXTURES.index(path)
        with open(os.path.join(folder, path), "rb") as f:
            self.data = f.read()
        self._definitions = {}

    def page(self, p):
        return self.data[p * PAGE:(p + 1) * PAGE]

    def pages_of(self, tdef):
        """The data pages that name `tdef` as their table."""
        want = p32(tdef) if isinstance(tdef, int) else tdef
        return [p for p in range(len(self.data) // PAGE)
                if self.data[p * PAGE] == 1 and self.data[p * PAGE + 4:p * PAGE + 8] == want]

    def rows(self, p, flags=0):
        """(row number, start, end) of each row of data page p whose flags are `flags`,
        offsets within the page."""
        out = []
        for i in range(jet_pages.row_count(self.data, p)):
            raw_flags, start, end = jet_pages.row_slot(self.data, p, i)
            if raw_flags & 0xC000 == flags:
                out.append((i, start - p * PAGE, end - p * PAGE))
        return out

    def definition(self, tdef_page):
        if tdef_page not in self._definitions:
            td = TableDef(self.data, tdef_page)
            self._definitions[tdef_page] = td, RowLayout(td)
        return self._definitions[tdef_page]

    def table(self, tdef_page):
        """The columns of the table defined on tdef_page, as dicts: where the entry and the name
        lie on that page ("at", "name_at"), type, number, variable-size slot, flags, fixed
        offset, size, name, and its index among the definition's columns."""
        td, _ = self.definition(tdef_page)
        cols = []
        for i, c in enumerate(td.columns):
            at = td.column_entry_at(i)
            if td.file_offset(c.name_at) != tdef_page * PAGE + c.name_at:
                raise ValueError("column %s of the definition on page %d lies on a page after it" % (c.name, tdef_page))
            cols.append(dict(at=at, type=c.type, num=c.number, var=c.var_index, flags=c.flags, fixed=c.fixed_offset,
                             size=c.size, name_at=c.name_at, name=c.name, index=i, tdef=tdef_page))
        return cols

    def column(self, tdef_page, name):
        return next(c for c in self.table(tdef_page) if c["name"] == name)

    def read_row(self, p, row, tdef_page):
        """(start within page p, Row) of a live row, read by the rules (jet_pages.RowLayout)."""
        _, start, end = next(r for r in self.rows(p) if r[0] == row)
        _, layout = self.definition(tdef_page)
        return start, layout.read(self.page(p)[start:end])

    def var_field(self, p, row, col):
        """(start, end) within page p of the variable-length column's value in the row; None
        where the row has no slot for it."""
        start, r = self.read_row(p, row, col["tdef"])
        slot = r.slots[col["index"]]
        return None if slot is None else (start + slot[0], start + slot[1])

    def long_value_headers(self, tdef_page, name):
        """(page, start within the page) of the 12-byte memo or OLE header of each live row's
        value of the column `name` (values without a header left out)."""
        col = self.column(tdef_page, name)
        out = []
        for p in self.pages_of(tdef_page):
            for row, _, _ in self.rows(p):
                f = self.var_field(p, row, col)
                if f and f[1] - f[0] >= 12:
                    out.append((p, f[0]))
        return out

    def fixed_field(self, p, row, col):
        start, r = self.read_row(p, row, col["tdef"])
        return start + r.slots[col["index"]][0]

    def catalog_row(self, name):
        """(page, row) of the catalog's row for the object `name`."""
        name_col = self.column(2, "Name")
        for p in self.pages_of(2):
            for row, _, _ in self.rows(p):
                f = self.var_field(p, row, name_col)
                if f and self.page(p)[f[0]:f[1]] in (name.encode("utf-16-le"), b"\xff\xfe" + name.encode("latin-1")):
                    return p, row
        raise LookupError(name)

    def table_page(self, name):
        p, row = self.catalog_row(name)
        return u32(self.page(p), self.fixed_field(p, row, self.column(2, "Id"))) & 0xFFFFFF


def make_seeds(fx):
    """{name: (fixture, [(file offset, bytes), ...])} -- an empty bytes object cuts the file."""
    seeds = {}
    small, memo, types = fx["small.mdb"], fx["memo.mdb"], fx["types.mdb"]

    def add(name, fixture, *patches):
        seeds[name] = (fixture, list(patches))

    def at(page, offset):
        return page * PAGE + offset

    # ---- the file header and its length
    add("header_jet3", small, (0x14, b"\x00"))
    add("header_ace", small, (4, b"Standard ACE DB\x00"), (0x14, b"\x02"))
    add("header_version_ff", small, (0x14, b"\xff"))
    add("header_rc4_key", small, (0x3E, b"\x12\x34\x56\x78"))
    add("header_magic", small, (0, b"\x00\x01\x00\x01"))
    add("cut_to_3_pages", small, (3 * PAGE, b""))
    kray = small.table_page("kray")
    kray_data = small.pages_of(kray)
    add("cut_before_kray_data", small, (kray_data[0] * PAGE, b""))
    add("cut_last_page", small, (len(small.data) - 100, b""))

    # ---- data page headers: kray's first data page, the catalog's, a long-value page
    for tag, fixture, page in (("kray", small, kray_data[0]), ("catalog", small, small.pages_of(2)[0]),
                               ("lval", memo, memo.pages_of(b"LVAL")[0])):
        rows = u16(fixture.page(page), 12)
        add("page_%s_type_tdef" % tag, fixture, (at(page, 0), b"\x02"))
        add("page_%s_type_index" % tag, fixture, (at(page, 0), b"\x04"))
        add("page_%s_owner_catalog" % tag, fixture, (at(page, 4), p32(2)))
        add("page_%s_owner_far" % tag, fixture, (at(page, 4), p32(0xFFFFFF)))
        add("page_%s_rows_none" % tag, fixture, (at(page, 12), p16(0)))
        add("page_%s_rows_max" % tag, fixture, (at(page, 12), p16(0xFFFF)))
        add("page_%s_rows_one_more" % tag, fixture, (at(page, 12), p16(rows + 1)))
        add("page_%s_free_space" % tag, fixture, (at(page, 2), p16(0xFFFF)))

        # ---- its row offset table
        first = u16(fixture.page(page), 14)
        add("rows_%s_first_zero" % tag, fixture, (at(page, 14), p16(0)))
        add("rows_%s_first_end" % tag, fixture, (at(page, 14), p16(0x1FFF)))
        add("rows_%s_first_in_table" % tag, fixture, (at(page, 14), p16(14)))
        add("rows_%s_first_overflow" % tag, fixture, (at(page, 14), p16(first | 0x4000)))
        add("rows_%s_first_deleted" % tag, fixture, (at(page, 14), p16(first | 0x8000)))
        if rows >= 2:
            second = u16(fixture.page(page), 16)
            add("rows_%s_zero_length" % tag, fixture, (at(page, 16), p16(first)))
            add("rows_%s_negative_length" % tag, fixture, (at(page, 16), p16(first + 8)))
            add("rows_%s_overlap" % tag, fixture, (at(page, 16), p16((second - 40) & 0x1FFF)))

    # ---- usage maps: the catalog's (the row pointer in its definition, and the map row)
    map_row, map_page = small.page(2)[TDEF_USAGE_MAP], u32(small.page(2), TDEF_USAGE_MAP) >> 8
    map_rows = small.rows(map_page)
    _, map_start, map_end = next(r for r in map_rows if r[0] == map_row)
    zero_row = map_row + 1
    add("usage_catalog_zero_length_row", small, (at(2, TDEF_USAGE_MAP), bytes([zero_row])),
        (at(map_page, 14 + 2 * zero_row), p16(u16(small.page(map_page), 14 + 2 * map_row))))
    add("usage_catalog_pointer_far", small, (at(2, TDEF_USAGE_MAP), pointer(0xFFFFFF, 0)))
    add("usage_catalog_row_far", small, (at(2, TDEF_USAGE_MAP), bytes([0xFF])))
    add("usage_catalog_pointer_self", small, (at(2, TDEF_USAGE_MAP), pointer(2, 0)))
    add("usage_catalog_map_reference", small, (at(map_page, map_start), b"\x01"))
    add("usage_catalog_map_reference_far", small,
        (at(map_page, map_start), b"\x01" + p32(0xFFFFFF) + p32(2) + p32(0)))
    add("usage_catalog_map_kind_2", small, (at(map_page, map_start), b"\x02"))
    add("usage_catalog_map_start_far", small, (at(map_page, map_start + 1), p32(0xFFFFFFF0)))
    add("usage_catalog_map_all_pages", small, (at(map_page, map_start + 5), b"\xff" * min(64, map_end - map_start - 5)))
    add("usage_catalog_map_short", small, (at(map_page, 14 + 2 * map_row), p16(map_end - 3)))
    add("usage_kray_pointer_far", small, (at(kray, TDEF_USAGE_MAP), pointer(0xFFFF, 7)))
    # kray's map is a reference map: its row lists pages that hold the bitmaps.
    kmap_row, kmap_page = small.page(kray)[TDEF_USAGE_MAP], u32(small.page(kray), TDEF_USAGE_MAP) >> 8
    _, kmap_start, _ = next(r for r in small.rows(kmap_page) if r[0] == kmap_row)
    kind = small.page(kmap_page)[kmap_start]
    add("usage_kray_map_other_kind", small, (at(kmap_page, kmap_start), bytes([kind ^ 1])))
    if kind == 1:
        bitmap_page = u32(small.page(kmap_page), kmap_start + 1)
        add("usage_kray_map_reference_self", small, (at(kmap_page, kmap_start + 1), p32(kmap_page)))
        add("usage_kray_map_reference_tdef", small, (at(kmap_page, kmap_start + 1), p32(kray)))
        add("usage_kray_map_reference_twice", small, (at(kmap_page, kmap_start + 5), p32(bitmap_page)))
        add("usage_kray_bitmap_page_type", small, (at(bitmap_page, 0), b"\x01"))
        add("usage_kray_bitmap_all_pages", small, (at(bitmap_page, 4), b"\xff" * 64))
        add("usage_kray_bitmap_none", small, (at(bitmap_page, 4), b"\x00" * 64))
    add("usage_kray_free_map_far", small, (at(kray, TDEF_FREE_MAP), pointer(0xFFFFFF, 0xFF)))

    # ---- table definitions: kray's counts and chain
    add("tdef_kray_rows_huge", small, (at(kray, TDEF_ROWS), p32(1000000000)))
    add("tdef_kray_rows_none", small, (at(kray, TDEF_ROWS), p32(0)))
    add("tdef_kray_cols_max", small, (at(kray, TDEF_COLS), p16(0xFFFF)))
    add("tdef_kray_cols_none", small, (at(kray, TDEF_COLS), p16(0)))
    add("tdef_kray_cols_one_more", small, (at(kray, TDEF_COLS), p16(8)))
    add("tdef_kray_var_cols_max", small, (at(kray, TDEF_VAR_COLS), p16(0xFFFF)))
    add("tdef_kray_indexes_huge", small, (at(kray, TDEF_IDX), p32(1000000)))
    add("tdef_kray_real_indexes_huge", small, (at(kray, TDEF_REAL_IDX), p32(0xFFFFFFFF)))
    add("tdef_kray_length_zero", small, (at(kray, TDEF_LEN), p32(0)))
    add("tdef_kray_length_huge", small, (at(kray, TDEF_LEN), p32(0xFFFFFFFF)))
    add("tdef_kray_next_self", small, (at(kray, TDEF_NEXT), p32(kray)))
    add("tdef_kray_next_far", small, (at(kray, TDEF_NEXT), p32(0xFFFFFF)))
    # A definition too long for its page (many index entries) is read on from the next page.
    add("tdef_kray_long_next_self", small, (at(kray, TDEF_REAL_IDX), p32(1000)), (at(kray, TDEF_NEXT), p32(kray)))
    add("tdef_kray_long_next_far", small, (at(kray, TDEF_REAL_IDX), p32(1000)), (at(kray, TDEF_NEXT), p32(0xFFFFFF)))
    add("tdef_kray_long_next_catalog", small, (at(kray, TDEF_REAL_IDX), p32(400)), (at(kray, TDEF_NEXT), p32(2)))
    add("tdef_kray_type_tag", small, (at(kray, 0), b"\x01"))
    add("tdef_catalog_cols_none", small, (at(2, TDEF_COLS), p16(0)))
    add("tdef_catalog_next_self", small, (at(2, TDEF_NEXT), p32(2)))

    # ---- column definitions of kray (numer: a text column; id: the fixed long)
    numer, ident = small.column(kray, "numer"), small.column(kray, "id")
    for type_name, code in (("unknown", 0x11), ("memo", MEMO), ("ole", OLE), ("guid", 0x0F), ("long", 0x04),
                            ("double", 0x07), ("numeric", 0x10), ("none", 0x00), ("ff", 0xFF)):
        add("column_numer_type_%s" % type_name, small, (at(kray, numer["at"] + COL_TYPE), bytes([code])))
    add("column_id_type_text", small, (at(kray, ident["at"] + COL_TYPE), bytes([TEXT])))
    add("column_id_type_unknown", small, (at(kray, ident["at"] + COL_TYPE), b"\x11"))
    add("column_numer_fixed_text", small, (at(kray, numer["at"] + COL_FLAGS), bytes([numer["flags"] | 1])),
        (at(kray, numer["at"] + COL_FIXED), p16(4)))
    add("column_id_variable", small, (at(kray, ident["at"] + COL_FLAGS), bytes([ident["flags"] & ~1])))
    add("column_numer_size_zero", small, (at(kray, numer["at"] + COL_SIZE), p16(0)))
    add("column_numer_size_max", small, (at(kray, numer["at"] + COL_SIZE), p16(0xFFFF)))
    add("column_id_size_max", small, (at(kray, ident["at"] + COL_SIZE), p16(0xFFFF)))
    add("column_id_fixed_far", small, (at(kray, ident["at"] + COL_FIXED), p16(0xFFF0)))
    add("column_numer_number_far", small, (at(kray, numer["at"] + COL_NUM), p16(0xFFFF)))
    add("column_numer_var_far", small, (at(kray, numer["at"] + COL_VAR), p16(0xFFFF)))
    add("column_numer_var_same", small, (at(kray, numer["at"] + COL_VAR), p16(1)))
    add("column_name_long", small, (at(kray, numer["name_at"]), p16(0xFFFF)))
    add("column_name_empty", small, (at(kray, numer["name_at"]), p16(0)))
    add("column_name_odd", small, (at(kray, numer["name_at"]), p16(9)))
    add("column_name_compressed", small, (at(kray, numer["name_at"] + 2), b"\xff\xfe\x41\x42\x43\xe0\xe1\xe2\xe3\xe4"))

    # ---- column definitions of types.mdb's alltypes (every Jet type)
    alltypes = types.table_page("alltypes")
    for c in types.table(alltypes):
        add("alltypes_%s_size_max" % c["name"].lower(), types, (at(alltypes, c["at"] + COL_SIZE), p16(0xFFFF)))
        if c["flags"] & 1:
            add("alltypes_%s_variable" % c["name"].lower(), types, (at(alltypes, c["at"] + COL_FLAGS), bytes([c["flags"] & ~1])))
        else:
            add("alltypes_%s_fixed" % c["name"].lower(), types, (at(alltypes, c["at"] + COL_FLAGS), bytes([c["flags"] | 1])))

    # ---- long-value pointers: memo.mdb's kray.note
    mkray = memo.table_page("kray")
    found = [(memo.page(p)[o + 3], p, o) for p, o in memo.long_value_headers(mkray, "note")]
    chained = [x for x in found if x[0] & 0xC0 == 0]
    single = [x for x in found if x[0] & 0xC0 == 0x40]
    inline = [x for x in found if x[0] & 0x80]
    if chained:
        _, p, o = max(chained, key=lambda x: u32(memo.page(x[1]), x[2]) & 0x3FFFFFFF)
        length = u32(memo.page(p), o) & 0x3FFFFFFF
        link = u32(memo.page(p), o + 4)
        lpage, lrow = link >> 8, link & 0xFF
        add("memo_chain_length_huge", memo, (at(p, o), p32(0x3FFFFFFF)))
        add("memo_chain_length_short", memo, (at(p, o), p32(length // 3)))
        add("memo_chain_length_zero", memo, (at(p, o), p32(0)))
        add("memo_chain_pointer_far", memo, (at(p, o + 4), pointer(0xFFFFFF, 0)))
        add("memo_chain_pointer_row_far", memo, (at(p, o + 4), pointer(lpage, 0xFE)))
        add("memo_chain_pointer_catalog", memo, (at(p, o + 4), pointer(2, 0)))
        add("memo_chain_pointer_data_page", memo, (at(p, o + 4), pointer(p, 0)))
        add("memo_chain_as_single_page", memo, (at(p, o + 3), bytes([0x40])))
        add("memo_chain_as_inline", memo, (at(p, o + 3), bytes([0x80])))
        # The first link's own next pointer (the first 4 bytes of a chain row) to itself, and
        # the second link back to the first.
        _, lstart, _ = next(r for r in memo.rows(lpage) if r[0] == lrow)
        add("memo_chain_loop_self", memo, (at(lpage, lstart), pointer(lpage, lrow)))
        nxt = u32(memo.page(lpage), lstart)
        npage, nrow = nxt >> 8, nxt & 0xFF
        if npage:
            _, nstart, _ = next(r for r in memo.rows(npage) if r[0] == nrow)
            add("memo_chain_loop_two", memo, (at(npage, nstart), pointer(lpage, lrow)))
            add("memo_chain_loop_two_huge", memo, (at(npage, nstart), pointer(lpage, lrow)), (at(p, o), p32(0x3FFFFFFF)))
        add("memo_chain_row_offset_zero", memo, (at(lpage, 14 + 2 * lrow), p16(0)))
    if single:
        _, p, o = single[0]
        add("memo_single_length_huge", memo, (at(p, o), p32(0x40000000 | 0x3FFFFFF)))
        add("memo_single_pointer_far", memo, (at(p, o + 4), pointer(0xFFFFFF, 3)))
        add("memo_single_as_chain", memo, (at(p, o + 3), b"\x00"))
    if inline:
        _, p, o = inline[0]
        add("memo_inline_length_huge", memo, (at(p, o), p32(0x80000000 | 0xFFFF)))
        add("memo_inline_as_single", memo, (at(p, o + 3), b"\x40"))

    # ---- the catalog: kray's row and the first row's property value (LvProp)
    cat_page, cat_row = small.catalog_row("kray")
    col = lambda name: small.column(2, name)
    id_at = small.fixed_field(cat_page, cat_row, col("Id"))
    add("catalog_kray_id_far", small, (at(cat_page, id_at), p32(0xFFFFFF)))
    add("catalog_kray_id_catalog", small, (at(cat_page, id_at), p32(2)))
    add("catalog_kray_id_data_page", small, (at(cat_page, id_at), p32(kray_data[0])))
    add("catalog_kray_id_zero", small, (at(cat_page, id_at), p32(0)))
    add("catalog_kray_id_lval", small, (at(cat_page, id_at), p32(small.pages_of(b"LVAL")[0])))
    add("catalog_kray_type", small, (at(cat_page, small.fixed_field(cat_page, cat_row, col("Type"))), p16(0x7FFF)))
    add("catalog_kray_flags_system", small,
        (at(cat_page, small.fixed_field(cat_page, cat_row, col("Flags"))), p32(0x80000002)))
    name_start, name_end = small.var_field(cat_page, cat_row, col("Name"))
    add("catalog_kray_name_odd", small, (at(cat_page, name_start), b"\xff\xfe\xe0\xe1\xe2"))
    add("catalog_kray_name_bracket", small, (at(cat_page, name_start), "k]ay".encode("utf-16-le")))
    add("catalog_kray_name_dup", small, (at(cat_page, name_start), "MSysObjects"[:(name_end - name_start) // 2].encode("utf-16-le")))
    for p in memo.pages_of(2):
        for row, _, _ in memo.rows(p):
            f = memo.var_field(p, row, memo.column(2, "LvProp"))
            if f and f[1] - f[0] >= 12 and not memo.page(p)[f[0] + 3] & 0x80:
                link = u32(memo.page(p), f[0] + 4)
                lpage, lrow = link >> 8, link & 0xFF
                _, lstart, _ = next(r for r in memo.rows(lpage) if r[0] == lrow)
                add("catalog_lvprop_loop_self", memo, (at(p, f[0] + 3), b"\x00"), (at(lpage, lstart), pointer(lpage, lrow)))
                add("catalog_lvprop_length_huge", memo, (at(p, f[0]), p32(0x3FFFFFFF)))
                add("catalog_lvprop_pointer_far", memo, (at(p, f[0] + 4), pointer(0xFFFFFF, 9)))
                break
        else:
            continue
        break
    add_used_twice_seeds(add, at, fx)
    add_column_slot_seeds(add, at, fx)
    add_row_rule_seeds(add, at, fx)
    add_format_rule_seeds(add, at, fx)
    return seeds


def add_used_twice_seeds(add, at, fx):
    """Rows relocated as Access relocates them, and rows or long-value rows two pointers use."""
    small, memo, overflow = fx["small.mdb"], fx["memo.mdb"], fx["overflowTestV2000.mdb"]
    kray = small.table_page("kray")
    page = small.pages_of(kray)[0]
    rows = small.rows(page)
    (r0, s0, e0), (r1, s1, e1), (r2, s2, _) = rows[0], rows[1], rows[2]
    # Row 1 relocated by hand: its bytes copied below the lowest row as a new row flagged
    # deleted, its own place a pointer to the copy.
    count = u16(small.page(page), 12)
    lowest = min(u16(small.page(page), 14 + 2 * i) & 0x1FFF for i in range(count))
    copy_at = lowest - (e1 - s1)
    relocated = free_space_kept(small, page, (at(page, copy_at), small.page(page)[s1:e1]), (at(page, 12), p16(count + 1)),
                                (at(page, 14 + 2 * count), p16(copy_at | 0x8000)),
                                (at(page, 14 + 2 * r1), p16(s1 | 0x4000)), (at(page, s1), pointer(page, count)))
    add("relocated_kray_row", small, *relocated)
    add("relocated_kray_row_target_live", small, *relocated, (at(page, 14 + 2 * count), p16(copy_at)))
    add("relocated_kray_row_target_itself", small, *relocated, (at(page, s1), pointer(page, r1)))
    add("relocated_kray_two_to_one", small, *relocated, (at(page, 14 + 2 * r2), p16(s2 | 0x4000)),
        (at(page, s2), pointer(page, count)))
    add("relocated_kray_to_live_row", small, (at(page, 14 + 2 * r1), p16(s1 | 0x4000)), (at(page, s1), pointer(page, r0)))
    # Every row of kray a pointer to row 0, flagged deleted.
    every = [(at(page, 14 + 2 * r0), p16(s0 | 0x8000))]
    for r, s, _ in rows[1:]:
        every += [(at(page, 14 + 2 * r), p16(s | 0x4000)), (at(page, s), pointer(page, r0))]
    add("relocated_kray_all_to_one", small, *every)
    # The real file's two relocated rows: to each other's target, to the pointer's own page,
    # their targets no longer flagged deleted.
    table1 = overflow.table_page("Table1")
    pointers = [(p, r, s) for p in overflow.pages_of(table1) for r, s, _ in overflow.rows(p, 0x4000)]
    if len(pointers) >= 2:
        (p1, _, s1), (p2, _, s2) = pointers[:2]
        add("overflow_both_to_first_target", overflow, (at(p2, s2), overflow.page(p1)[s1:s1 + 4]))
        add("overflow_pointer_to_own_page", overflow, (at(p1, s1), pointer(p1, 0)))
        target = u32(overflow.page(p1), s1)
        tpage, trow = target >> 8, target & 0xFF
        traw = u16(overflow.page(tpage), 14 + 2 * trow)
        add("overflow_target_live", overflow, (at(tpage, 14 + 2 * trow), p16(traw & 0x1FFF)))
        add("overflow_target_relocated_too", overflow, (at(tpage, 14 + 2 * trow), p16(traw | 0x4000)))
    # Two values that use one long-value row, or one chain: catalog properties (single rows)
    # and kray's long note (a chain) given to another row's note.
    singles = [(p, o) for p, o in memo.long_value_headers(2, "LvProp") if memo.page(p)[o + 3] & 0xC0 == 0x40]
    if len(singles) >= 2:
        (pa, oa), (pb, ob) = singles[:2]
        add("lval_two_values_one_row", memo, (at(pb, ob + 4), memo.page(pa)[oa + 4:oa + 8]))
        add("lval_value_in_table_rows", memo, (at(pb, ob + 4), pointer(pb, 0)))
    headers = sorted((u32(memo.page(p), o) & 0x3FFFFFFF, p, o)
                     for p, o in memo.long_value_headers(memo.table_page("kray"), "note"))
    if len(headers) >= 2:
        _, lp, lo = headers[-1]
        _, sp, so = headers[0]
        add("lval_two_notes_one_chain", memo, (at(sp, so), memo.page(lp)[lo:lo + 12]))


def add_column_slot_seeds(add, at, fx):
    """Column slots two columns share, counts that leave slots out, and tables whose columns
    are all Yes/No, GUID or NUMERIC."""
    small, types, delcol = fx["small.mdb"], fx["types.mdb"], fx["delColTestV2000.mdb"]
    kray = small.table_page("kray")
    cols = {c["name"]: c for c in small.table(kray)}
    numer, vlad, note = cols["numer"], cols["vlad"], cols["note"]
    add("slots_var_count_zero", small, (at(kray, TDEF_VAR_COLS), p16(0)))
    add("slots_var_count_one_less", small, (at(kray, TDEF_VAR_COLS), p16(5)))
    add("slots_var_count_more", small, (at(kray, TDEF_VAR_COLS), p16(40)))
    add("slots_col_limit_zero", small, (at(kray, TDEF_COL_LIMIT), p16(0)))
    add("slots_col_limit_more", small, (at(kray, TDEF_COL_LIMIT), p16(300)))
    add("slots_number_far", small, (at(kray, note["at"] + COL_NUM), p16(0x1F02)))
    add("slots_number_twice", small, (at(kray, vlad["at"] + COL_NUM), p16(numer["num"])))
    add("slots_var_twice", small, (at(kray, vlad["at"] + COL_VAR), p16(numer["var"])))
    add("slots_var_gap", small, (at(kray, TDEF_VAR_COLS), p16(7)), (at(kray, note["at"] + COL_VAR), p16(6)))
    catalog = {c["name"]: c for c in small.table(2)}
    add("slots_fixed_overlap", small, (at(2, catalog["Type"]["at"] + COL_FIXED), p16(catalog["ParentId"]["fixed"] + 2)))
    add("slots_fixed_beyond_page", small, (at(2, catalog["Id"]["at"] + COL_FIXED), p16(4095)))
    add("catalog_type_not_fixed", small, (at(2, catalog["Type"]["at"] + COL_FLAGS), bytes([catalog["Type"]["flags"] & ~1])))
    add("catalog_name_memo", small, (at(2, catalog["Name"]["at"] + COL_TYPE), bytes([MEMO])))
    add("catalog_flags_renamed", small, (at(2, catalog["Flags"]["name_at"] + 2), b"G"))
    table1 = delcol.table_page("Table1")
    for c in delcol.table(table1):
        add("delcol_%s_number_in_gap" % c["name"], delcol, (at(table1, c["at"] + COL_NUM), p16(1)))
    # kray as a table of Yes/No columns (each a bit of the null mask; no variable-size part).
    yes_no = [(at(kray, TDEF_VAR_COLS), p16(0))]
    for c in cols.values():
        yes_no += [(at(kray, c["at"] + COL_TYPE), bytes([BOOL])), (at(kray, c["at"] + COL_FLAGS), bytes([c["flags"] | 1]))]
    add("kray_all_yes_no", small, *yes_no)
    # alltypes' fixed columns as GUIDs or NUMERICs (wider than the bytes they had).
    alltypes = types.table_page("alltypes")
    for c in types.table(alltypes):
        if c["flags"] & 1 and c["type"] not in (BOOL, GUID, NUMERIC):
            add("alltypes_%s_as_guid" % c["name"].lower(), types, (at(alltypes, c["at"] + COL_TYPE), bytes([GUID])))
            add("alltypes_%s_as_numeric" % c["name"].lower(), types, (at(alltypes, c["at"] + COL_TYPE), bytes([NUMERIC])),
                (at(alltypes, c["at"] + 11), b"\x1c\x04"))


def page_patches(page, content):
    """Patches that write a whole page's `content` (a patch holds at most 255 bytes)."""
    return [(page * PAGE + i, bytes(content[i:i + 255])) for i in range(0, len(content), 255)]


def add_row_rule_seeds(add, at, fx):
    """The rules of rows, pages, pointers and long values (jet_pages.RULES): rows of a table's
    earlier shape (sound), and rows, pages, pointers and long values that break one rule."""
    small, memo, types = fx["small.mdb"], fx["memo.mdb"], fx["types.mdb"]
    kray = small.table_page("kray")
    td, layout = small.definition(kray)
    page = small.pages_of(kray)[-1]
    data = small.page(page)
    count = u16(data, 12)
    last, start, end = small.rows(page)[-1]

    def rewrite_last(new_row):
        """Kray's last row (the lowest on its page, so no other row moves) made `new_row`."""
        free = u16(data, 2) + (end - start) - len(new_row)
        return [(at(page, end - len(new_row)), new_row), (at(page, 14 + 2 * last), p16(end - len(new_row))),
                (at(page, 2), p16(free))]

    # ---- rows of an earlier shape: a row written before the table had a variable-size column
    ident = layout.read(data[start:end]).values[0]
    early = jet_pages.early_shape_row(td, {"id": ident})  # 01 00 | id | 01
    add("early_kray_last_row", small, *rewrite_last(early))
    add("early_kray_last_row_count_reaches_text", small, *rewrite_last(b"\x02\x00" + ident + b"\x03"))
    add("early_kray_last_row_fixed_short", small, *rewrite_last(b"\x01\x00" + ident[:2] + b"\x01"))
    add("row_kray_last_no_columns", small, *rewrite_last(b"\x00\x00\x00"))
    add("row_kray_first_count_zero", small, (at(page, small.rows(page)[0][1]), p16(0)))
    # A row relocated to a copy of its early shape, below the lowest row of the page.
    lowest = min(u16(data, 14 + 2 * i) & 0x1FFF for i in range(count))
    r1, s1, _ = small.rows(page)[1]
    copy_at = lowest - len(early)
    add("early_kray_relocated_row", small,
        *free_space_kept(small, page, (at(page, copy_at), early), (at(page, 12), p16(count + 1)),
                         (at(page, 14 + 2 * count), p16(copy_at | 0x8000)), (at(page, 14 + 2 * r1), p16(s1 | 0x4000)),
                         (at(page, s1), pointer(page, count))))
    # types.mdb's alltypes: a row of values of every fixed type (and Yes/No) in its earliest shape.
    alltypes = types.table_page("alltypes")
    atd, alayout = types.definition(alltypes)
    apage = types.pages_of(alltypes)[0]
    arow, astart, aend = types.rows(apage)[-1]
    values = dict(zip((c.name for c in atd.columns), alayout.read(types.page(apage)[astart:aend]).values))
    aearly = jet_pages.early_shape_row(atd, {k: v for k, v in values.items() if v is not None})
    add("early_alltypes_last_row", types,
        *free_space_kept(types, apage, (at(apage, aend - len(aearly)), aearly),
                         (at(apage, 14 + 2 * arow), p16(aend - len(aearly)))))

    # ---- a relocation pointer to a row flagged 0xC000 (deleted, and itself a pointer) whose
    # pointer leads on to the row's bytes
    moved = data[s1:small.rows(page)[1][2]]
    second = lowest - len(moved)
    first = second - 4
    add("relocated_kray_to_pointer", small,
        *free_space_kept(small, page, (at(page, second), moved), (at(page, first), pointer(page, count + 1)),
                         (at(page, 12), p16(count + 2)), (at(page, 14 + 2 * count), p16(first | 0xC000)),
                         (at(page, 14 + 2 * count + 2), p16(second | 0x8000)),
                         (at(page, 14 + 2 * r1), p16(s1 | 0x4000)), (at(page, s1), pointer(page, count))))

    # ---- a NULL column with bytes in its slot (sound: the null mask decides); a present column
    # without a slot
    cols = {c["name"]: c for c in small.table(kray)}
    r0, s0, e0 = small.rows(page)[0]
    row0 = layout.read(data[s0:e0])
    mask_at = e0 - (row0.column_count + 7) // 8
    vlad = cols["vlad"]["num"]
    add("null_vlad_with_bytes", small,
        (at(page, mask_at + (vlad >> 3)), bytes([data[mask_at + (vlad >> 3)] & ~(1 << (vlad & 7)) & 0xFF])))
    var_count = u16(data, mask_at - 2)
    add("present_note_without_slot", small, (at(page, mask_at - 2), p16(var_count - 1)))


    # ---- pages: more rows than a pointer can name, and 256 (sound); a data page's type lost
    rows = [jet_pages.row(1, struct.pack("<i", 1000 + i), None, [0]) for i in range(300)]
    for n in (256, 257, 300):
        add("page_kray_%d_rows" % n, small, *page_patches(page, jet_pages.data_page(kray, rows[:n])))
    add("page_kray_type_zero", small, (at(page, 0), b"\x00"))

    # ---- usage maps that list a page that is not one of the table's data pages
    kmap_row, kmap_page = small.page(kray)[TDEF_USAGE_MAP], u32(small.page(kray), TDEF_USAGE_MAP) >> 8
    _, kmap_start, _ = next(r for r in small.rows(kmap_page) if r[0] == kmap_row)
    if small.page(kmap_page)[kmap_start] == 1:
        bitmap = u32(small.page(kmap_page), kmap_start + 1)
        for tag, listed in (("catalog_page", small.pages_of(2)[0]), ("lval_page", small.pages_of(b"LVAL")[0]),
                            ("tdef_page", 2), ("past_the_file", len(small.data) // PAGE + 3)):
            byte = 4 + (listed >> 3)
            add("usage_kray_lists_%s" % tag, small,
                (at(bitmap, byte), bytes([small.page(bitmap)[byte] | 1 << (listed & 7)])))

    # ---- long values whose length disagrees with their bytes, or that point to rows that are
    # not long-value rows (memo.mdb: kray.note in the row, a chain; the catalog's LvProp)
    mkray = memo.table_page("kray")
    notes = [(memo.page(p)[o + 3], p, o) for p, o in memo.long_value_headers(mkray, "note")]
    inline = [(p, o) for kind, p, o in notes if kind & 0xC0 == 0x80]
    chained = [(p, o) for kind, p, o in notes if kind & 0xC0 == 0]
    catalog_page = memo.pages_of(2)[0]
    other_page = memo.pages_of(memo.table_page("MSysACEs"))[0]
    if inline:
        p, o = inline[0]
        length = u32(memo.page(p), o) & 0x3FFFFFFF
        add("memo_inline_length_short", memo, (at(p, o), p32(0x80000000 | min(5, length - 1))))
        add("memo_inline_length_long", memo, (at(p, o), p32(0x80000000 | (length + 1))))
    if chained:
        p, o = max(chained, key=lambda x: u32(memo.page(x[0]), x[1]) & 0x3FFFFFFF)
        length = u32(memo.page(p), o) & 0x3FFFFFFF
        add("memo_chain_length_1000_short", memo, (at(p, o), p32(length - 1000)))
        add("memo_chain_length_one_more", memo, (at(p, o), p32(length + 1)))
        add("memo_chain_pointer_catalog_row", memo, (at(p, o + 4), pointer(catalog_page, 3)))
        add("memo_chain_pointer_other_table", memo, (at(p, o + 4), pointer(other_page, 0)))
        add("memo_as_single_catalog_row", memo, (at(p, o), p32(0x40000000 | 40)), (at(p, o + 4), pointer(catalog_page, 3)))
    singles = [(p, o) for p, o in memo.long_value_headers(2, "LvProp") if memo.page(p)[o + 3] & 0xC0 == 0x40]
    if singles:
        p, o = singles[0]
        length = u32(memo.page(p), o) & 0x3FFFFFFF
        add("lvprop_single_length_short", memo, (at(p, o), p32(0x40000000 | (length - 1))))
        add("lvprop_single_length_long", memo, (at(p, o), p32(0x40000000 | (length + 1))))
        add("lvprop_single_pointer_catalog_row", memo, (at(p, o + 4), pointer(catalog_page, 3)))
        add("lvprop_single_pointer_other_table", memo, (at(p, o + 4), pointer(other_page, 0)))


def add_format_rule_seeds(add, at, fx):
    """The rules of pages, definitions and the catalog that every file Access wrote obeys, each
    broken once: a page's free space, a usage map's bitmap pages, the free-space map, type
    codes, fixed sizes by type, column names, catalog Ids."""
    small, memo, types = fx["small.mdb"], fx["memo.mdb"], fx["types.mdb"]
    kray = small.table_page("kray")
    page = small.pages_of(kray)[-1]
    add("page_kray_count_one_lower", small, (at(page, 12), p16(u16(small.page(page), 12) - 1)))
    lval = memo.pages_of(b"LVAL")[0]
    add("page_lval_free_space_one_more", memo, (at(lval, 2), p16(u16(memo.page(lval), 2) + 1)))
    kmap_row, kmap_page = small.page(kray)[TDEF_USAGE_MAP], u32(small.page(kray), TDEF_USAGE_MAP) >> 8
    _, kmap_start, _ = next(r for r in small.rows(kmap_page) if r[0] == kmap_row)
    if small.page(kmap_page)[kmap_start] == 1:
        add("usage_kray_bitmap_is_tdef", small, (at(kmap_page, kmap_start + 1), p32(kray)))
    add("tdef_kray_map_is_free_map", small, (at(kray, TDEF_FREE_MAP), small.page(kray)[TDEF_USAGE_MAP:TDEF_USAGE_MAP + 4]))
    street = small.column(kray, "street")
    for code in (0x00, 0x0D, 0x0E, 0x12, 0x80, 0xFF):
        add("type_street_%02x" % code, small, (at(kray, street["at"] + COL_TYPE), bytes([code])))
    add("name_street_empty", small, (at(kray, street["name_at"]), p16(0)))
    add("name_street_control", small, (at(kray, street["name_at"] + 2), b"\x01"))
    alltypes = types.table_page("alltypes")
    f_long, f_bool = types.column(alltypes, "f_long"), types.column(alltypes, "f_bool")
    add("fixed_f_long_as_integer", types, (at(alltypes, f_long["at"] + COL_TYPE), b"\x03"))
    add("fixed_f_bool_2_bytes", types, (at(alltypes, f_bool["at"] + COL_SIZE), p16(2)))
    cp, crow = small.catalog_row("kray")
    id_at = small.fixed_field(cp, crow, small.column(2, "Id"))
    add("catalog_kray_id_2", small, (at(cp, id_at), p32(2)))
    add("catalog_kray_id_system", small, (at(cp, id_at), p32(0x01000002)))
    # Sound: the lowest row of a demo page whose note (the last slot) is NULL given 30 zero bytes
    # in the note's slot, as an update that relocates a row may carry its padding along.
    demo = fx["demo.mdb"]
    dkray = demo.table_page("kray")
    _, dlayout = demo.definition(dkray)
    for p in demo.pages_of(dkray):
        d = demo.page(p)
        lowest = min(demo.rows(p), key=lambda r: r[1])
        row_bytes = bytes(d[lowest[1]:lowest[2]])
        if u16(d, 2) < 30 or dlayout.read(row_bytes).values[-1] is not None:
            continue
        mask_bytes = (u16(row_bytes, 0) + 7) // 8
        end_entry = len(row_bytes) - mask_bytes - 4 - 2 * u16(row_bytes, len(row_bytes) - mask_bytes - 2)
        data_end = u16(row_bytes, end_entry)
        padded = row_bytes[:data_end] + bytes(30) + row_bytes[data_end:]
        padded = padded[:end_entry + 30] + p16(data_end + 30) + padded[end_entry + 32:]
        add("null_demo_note_padded", demo, (at(p, lowest[1] - 30), padded),
            (at(p, 14 + 2 * lowest[0]), p16(lowest[1] - 30)), (at(p, 2), p16(u16(d, 2) - 30)))
        break


def encode(fixture, patches):
    out = bytes([fixture.index])
    for offset, data in patches:
        out += struct.pack("<IB", offset, len(data)) + data
    return out


def apply(fixture, patches):
    """The same as BuildPatchedFixture in jet_fuzz.cpp, for patches that lie inside the file."""
    data = bytearray(fixture.data)
    for offset, patch in patches:
        offset %= len(data)
        if not patch:
            del data[offset // PAGE * PAGE:]
        else:
            data[offset:offset + len(patch)] = patch[:len(data) - offset]
    return bytes(data)


def decode(fixtures, data):
    """An input of fuzz_jet_patch read the way BuildPatchedFixture (jet_fuzz.cpp) reads it:
    (fixture, [(file offset, bytes)]) with offsets already reduced, and the patched file."""
    if not data:
        return None, [], b""
    fixture = fixtures[os.path.basename(FIXTURES[data[0] % len(FIXTURES)])]
    file = bytearray(fixture.data)
    patches = []
    at = 1
    while at + 5 <= len(data) and file:
        offset, n = struct.unpack_from("<IB", data, at)
        at += 5
        pos = offset % len(file)
        if n == 0:
            del file[pos // PAGE * PAGE:]
            patches.append((pos // PAGE * PAGE, b""))
            continue
        chunk = data[at:at + n][:len(file) - pos]
        file[pos:pos + len(chunk)] = chunk
        patches.append((pos, bytes(chunk)))
        at += min(n, len(data) - at)
    return fixture, patches, bytes(file)


def show(source, patch_path, out_path):
    fx = {os.path.basename(path): Fixture(source, path) for path in FIXTURES}
    with open(patch_path, "rb") as f:
        fixture, patches, data = decode(fx, f.read())
    print("fixture %s (%d bytes), patched file %d bytes" % (fixture.name if fixture else "-", len(fixture.data) if fixture else 0, len(data)))
    for offset, patch in patches:
        where = "page %d + 0x%03x (file offset 0x%x)" % (offset // PAGE, offset % PAGE, offset)
        print("  cut the file at %s" % where if not patch else "  %s: %s" % (where, patch.hex(" ")))
    if out_path:
        with open(out_path, "wb") as f:
            f.write(data)


def write(folder, name, data):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def main():
    if sys.argv[1] == "--show":
        show(sys.argv[2], sys.argv[3], sys.argv[4] if len(sys.argv) > 4 else None)
        return
    source, out = sys.argv[1], sys.argv[2]
    fx = {os.path.basename(path): Fixture(source, path) for path in FIXTURES}
    seeds = make_seeds(fx)
    for folder in ("jet_patch", "jet_file"):
        path = os.path.join(out, folder)
        if os.path.isdir(path):
            for f in os.listdir(path):
                os.remove(os.path.join(path, f))
    for name, f in fx.items():
        write(os.path.join(out, "jet_patch"), "fixture_" + name[:-4], bytes([f.index]))
        write(os.path.join(out, "jet_file"), "fixture_" + name[:-4], f.data)
    for name, (fixture, patches) in seeds.items():
        write(os.path.join(out, "jet_patch"), name, encode(fixture, patches))
        if fixture.name != "demo.mdb":
            write(os.path.join(out, "jet_file"), name, apply(fixture, patches))
    # Encoded files (RC4, as Jet encodes them) exist only as whole files: two fixtures, a sound
    # shape and two damaged ones.
    for name in ENCODED:
        data = fx[name].data if name in fx else apply(*seeds[name])
        write(os.path.join(out, "jet_file"), "encoded_" + name.replace(".mdb", ""), jet_pages.encoded(data, ENCODED_KEY))


if __name__ == "__main__":
    main()
