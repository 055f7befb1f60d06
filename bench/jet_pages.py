"""Jet 4 pages and rows for the Python tools: the benchmark file generators and checker
(bench/make-healthy, make-damaged, check-relocated) and the fuzz seeds (tests/fuzz/make_jet_seeds.py,
which imports this module from the checkout's bench/ folder).

Reads a table's definition, its usage map and its rows from a file's bytes; the one reader of
rows here ("Reading rows" below) holds them to the rules the program's reader holds them to.
Builds the pages the generators append: data pages, long-value pages, definition pages and
usage map bitmap pages; and encodes a file with RC4 as Jet does. Page size 4096; every number
little-endian.
"""
import ctypes
import ctypes.util
import struct

P = 4096
ROW_DELETED = 0x8000   # a scan skips the row (also the target of a relocated row)
ROW_POINTER = 0x4000   # the row's place holds (page << 8) | row of its real bytes
ROW_OFFSET = 0x1FFF
MAX_ROWS_OF_PAGE = 256  # a pointer's row number is one byte
BOOL, TEXT, MEMO, OLE = 0x01, 0x0A, 0x0C, 0x0B  # column types read here
BITMAP_PAGE_SPAN = (P - 4) * 8  # pages one usage map bitmap page covers


def u16(d, at):
    return struct.unpack_from('<H', d, at)[0]


def u32(d, at):
    return struct.unpack_from('<I', d, at)[0]


def page_count(d):
    return len(d) // P


def row_count(d, page):
    return u16(d, page * P + 12)


def row_slot(d, page, row):
    """(flags, begin, end) of a row, begin and end as offsets in the file."""
    raw = u16(d, page * P + 14 + 2 * row)
    end = P if row == 0 else u16(d, page * P + 14 + 2 * (row - 1)) & ROW_OFFSET
    return raw & ~ROW_OFFSET & 0xFFFF, page * P + (raw & ROW_OFFSET), page * P + end


def row_bytes(d, page, row):
    _, b, e = row_slot(d, page, row)
    return bytes(d[b:e])


# --- Table definitions ---------------------------------------------------------------------

def name_text(b):
    """A name in a definition: UCS-2, or Access's compressed form (FF FE, then one byte a character)."""
    return b[2:].decode('latin-1') if b[:2] == b'\xff\xfe' else b.decode('utf-16-le')


class Column:
    """One 25-byte column entry of a definition, and the column's name (`name_at`: where the
    name's length lies in the definition's joined bytes)."""

    def __init__(self, entry, name):
        self.entry = bytearray(entry)
        self.name = name

    type = property(lambda s: s.entry[0])
    number = property(lambda s: u16(s.entry, 5))
    var_index = property(lambda s: u16(s.entry, 7))
    flags = property(lambda s: s.entry[15])
    fixed_offset = property(lambda s: u16(s.entry, 21))
    size = property(lambda s: u16(s.entry, 23))
    fixed = property(lambda s: bool(s.entry[15] & 0x01))
    boolean = property(lambda s: s.entry[0] == BOOL)  # Yes/No: the value is its null mask bit
    variable = property(lambda s: not s.fixed and not s.boolean)  # has a slot in the offset table


def column_entry(type_, number, var_index, flags, fixed_offset, size, precision=0, scale=0):
    """A column entry as Access writes it (sort order 0x0659 in bytes 1..4, the number again at 9)."""
    e = bytearray(25)
    e[0] = type_
    struct.pack_into('<IHHH', e, 1, 0x0659, number, var_index, number)
    e[11], e[12] = precision, scale
    e[15] = flags
    struct.pack_into('<HH', e, 21, fixed_offset, size)
    return e


class TableDef:
    """A table definition: the bytes of its pages joined (a continuation page's from its
    offset 8 on), the pages it spans, its header fields and its columns."""

    def __init__(self, d, page):
        self.pages = [page]
        b = bytearray(d[page * P:(page + 1) * P])
        nxt = u32(d, page * P + 4)
        while nxt:
            self.pages.append(nxt)
            b += d[nxt * P + 8:(nxt + 1) * P]
            nxt = u32(d, nxt * P + 4)
        self.bytes = b
        self.rows = u32(b, 16)
        self.column_limit = u16(b, 41)
        self.var_count = u16(b, 43)
        self.index_count = u32(b, 47)
        self.real_index_count = u32(b, 51)
        self.usage_map = u32(b, 55)
        at = self.columns_at()
        n = u16(b, 45)
        entries = [b[at + 25 * i:at + 25 * i + 25] for i in range(n)]
        at += 25 * n
        self.columns = []
        for e in entries:
            length = u16(b, at)
            self.columns.append(Column(e, name_text(bytes(b[at + 2:at + 2 + length]))))
            self.columns[-1].name_at = at
            at += 2 + length

    def columns_at(self):
        return 63 + 12 * u32(self.bytes, 51)

    def column_entry_at(self, i):
        """The offset of column i's entry in the definition's joined bytes."""
        return self.columns_at() + 25 * i

    def file_offset(self, at):
        """Where byte `at` of the definition's joined bytes lies in the file."""
        if at < P:
            return self.pages[0] * P + at
        k, rest = divmod(at - P, P - 8)
        return self.pages[1 + k] * P + 8 + rest


def definition_bytes(template, rows, columns, names, var_count, column_limit):
    """A definition without indexes: `template`'s 63-byte header with the counts replaced,
    the column entries, their names and the end mark of the (empty) long-value column list."""
    b = bytearray(template[:63])
    struct.pack_into('<I', b, 16, rows)
    struct.pack_into('<I', b, 20, 0)  # next AutoNumber value: there is no AutoNumber column
    struct.pack_into('<HHHII', b, 41, column_limit, var_count, len(columns), 0, 0)
    for e in columns:
        b += e
    for name in names:
        n = name.encode('utf-16-le')
        b += struct.pack('<H', len(n)) + n
    b += b'\xff\xff'
    struct.pack_into('<I', b, 8, len(b))
    return b


def definition_pages(b, pages):
    """The definition bytes `b` laid out on `pages` (the first one the definition's page): a
    continuation page repeats the 8-byte header (type, free space, next page) and continues
    the bytes from its offset 8. A page's free space is what its bytes leave, less 8."""
    chunks = [bytearray(b[:P])]
    rest = b[P:]
    while rest:
        chunks.append(bytearray(b'\x02\x01\x00\x00\x00\x00\x00\x00') + rest[:P - 8])
        rest = rest[P - 8:]
    if len(chunks) != len(pages):
        raise ValueError(f'the definition needs {len(chunks)} pages, {len(pages)} given')
    out = []
    for i, c in enumerate(chunks):
        free = max(0, P - len(c) - 8)
        c += bytes(P - len(c))
        struct.pack_into('<H', c, 2, free)
        struct.pack_into('<I', c, 4, pages[i + 1] if i + 1 < len(pages) else 0)
        out.append(bytes(c))
    return out


# --- Usage maps ----------------------------------------------------------------------------

def usage_map_row(d, pointer):
    """(file offset, length) of the usage map row that `pointer` ((page << 8) | row) names."""
    _, b, e = row_slot(d, pointer >> 8, pointer & 0xFF)
    return b, e - b


def usage_map_pages(d, pointer, check=False):
    """The pages a usage map names, ascending (kind 0: a bitmap in the row; kind 1: bitmap pages).
    `check`: holds a map of kind 1 to the rule that its bitmap pages are usage map pages."""
    at, length = usage_map_row(d, pointer)
    pages = []
    if d[at] == 0:
        first = u32(d, at + 1)
        for i, byte in enumerate(d[at + 5:at + length]):
            pages += [first + 8 * i + j for j in range(8) if byte >> j & 1]
    elif d[at] == 1:
        for k in range((length - 1) // 4):
            bitmap = u32(d, at + 1 + 4 * k)
            if not bitmap:
                continue
            if check and d[bitmap * P] != 0x05:
                raise Damage('map-bitmap-pages', f'its page usage map continues on page {bitmap}, '
                                                 'which is not a usage map page')
            base = k * BITMAP_PAGE_SPAN
            bits = d[bitmap * P + 4:(bitmap + 1) * P]
            for i, byte in enumerate(bits):
                if byte:
                    pages += [base + 8 * i + j for j in range(8) if byte >> j & 1]
    else:
        raise ValueError(f'usage map of kind {d[at]}')
    return sorted(pages)


def bitmap_page():
    return bytes([0x05, 0x01, 0, 0]) + bytes(P - 4)


def add_to_usage_map(d, pointer, pages):
    """Sets the bits of `pages` in the kind 1 usage map that `pointer` names, in `d` (a
    bytearray holding the whole file). A page beyond what the map's bitmap pages cover gets a
    new bitmap page, appended to `d`."""
    at, length = usage_map_row(d, pointer)
    if d[at] != 1:
        raise ValueError('only usage maps of kind 1 are extended')
    for page in sorted(pages):
        k = page // BITMAP_PAGE_SPAN
        if 1 + 4 * (k + 1) > length:
            raise ValueError(f'page {page} is past the {(length - 1) // 4} bitmap pages the map can name')
        bitmap = u32(d, at + 1 + 4 * k)
        if not bitmap:
            bitmap = page_count(d)
            d += bitmap_page()
            struct.pack_into('<I', d, at + 1 + 4 * k, bitmap)
        i = page - k * BITMAP_PAGE_SPAN
        d[bitmap * P + 4 + (i >> 3)] |= 1 << (i & 7)


# --- Rows and data pages -------------------------------------------------------------------

def table_rows(d, pages):
    """(page, row, flags) of every row of the data pages among `pages` that is not deleted,
    in table order; a pointer row (flags ROW_POINTER) stands in its row's place."""
    for page in pages:
        if d[page * P] != 0x01:
            continue
        for r in range(row_count(d, page)):
            flags = u16(d, page * P + 14 + 2 * r) & ~ROW_OFFSET & 0xFFFF
            if flags & ROW_DELETED:
                continue
            yield page, r, flags


def data_page(owner, rows, flags=0, owner_bytes=None):
    """A data page (type 0x01) of table `owner` (the definition's page; `owner_bytes` for
    "LVAL" pages) holding `rows` in row order, laid out from the page's end down; every row's
    offset carries `flags`. A sound page holds at most 256 rows, as many as a pointer's row
    number can name (make-damaged writes pages of more on purpose)."""
    page = bytearray(P)
    page[0], page[1] = 0x01, 0x01
    page[4:8] = owner_bytes if owner_bytes is not None else struct.pack('<I', owner)
    struct.pack_into('<H', page, 12, len(rows))
    end = P
    for i, r in enumerate(rows):
        begin = end - len(r)
        page[begin:end] = r
        struct.pack_into('<H', page, 14 + 2 * i, begin | flags)
        end = begin
    free = end - (14 + 2 * len(rows))
    if free < 0:
        raise ValueError('the rows do not fit the page')
    struct.pack_into('<H', page, 2, free)
    return bytes(page)


def lval_page(rows):
    """A long-value page: rows of memo or OLE values, owner "LVAL"."""
    return data_page(0, rows, owner_bytes=b'LVAL')


def pack_pages(rows):
    """`rows` split into pages in order, each page as full as it can be."""
    pages, current, used = [], [], 14
    for r in rows:
        if len(current) == 256 or used + 2 + len(r) > P:
            pages.append(current)
            current, used = [], 14
        current.append(r)
        used += 2 + len(r)
    if current:
        pages.append(current)
    return pages


def row(column_count, fixed=b'', variable=None, present=()):
    """A Jet 4 row: the column count, the fixed part, the values of the variable columns in
    their index order (None: no bytes), then, from the row's end backwards, the null mask (a
    bit set for each column number in `present`), the variable column count, where each
    variable column starts and where the last one ends; no offset table when `variable` is None."""
    b = bytearray(struct.pack('<H', column_count) + bytes(fixed))
    if variable is not None:
        starts = []
        for v in variable:
            starts.append(len(b))
            b += v or b''
        table = [len(b)] + starts[::-1] + [len(variable)]
        b += struct.pack(f'<{len(table)}H', *table)
    mask = bytearray((column_count + 7) // 8)
    for n in present:
        mask[n >> 3] |= 1 << (n & 7)
    return bytes(b + mask)


def compressed_text(s):
    """Text in Access's compressed form: FF FE, then one byte a character (all below U+0100)."""
    return b'\xff\xfe' + s.encode('latin-1')


# --- Reading rows: the layout and the rules of a sound file ---------------------------------
#
# The one reader of rows of the Python tools. It reads a row as the program's reader does
# (platform/jet/jet_row_layout.h, jet_row_scan.h, jet_long_values.h) and holds it to the same
# rules; a broken rule raises Damage, which names the rule (one of RULES) and the place.
#
# A data page: type 0x01 at 0, the owner (the table's definition page) at 4, the row count at
# 12, then one 16-bit entry a row from 14: the low 13 bits the row's offset, 0x8000 deleted,
# 0x4000 relocated (the row's place holds a 4-byte pointer page << 8 | row). Row r spans
# [offset(r), offset(r - 1)), row 0 ending at the page's end.
#
# A row, first byte to last: the column count (16 bits); the fixed part (each fixed-size
# column at 2 + its fixed offset); the variable-size values one after another; the offset
# table (16-bit, last to first: entry i lies 2 * i bytes before the variable-size count, entry
# i is where slot i starts, entry count where the data ends); the variable-size count (16
# bits); the null mask, a bit a column number (set: present; a Yes/No column's value).
# Access writes the count and the offset table only when a variable-size column of the table
# is numbered below the row's column count: a row written before the table had one (an
# earlier shape) has its fixed part up to the null mask, and its variable-size columns NULL.
# Columns numbered at or beyond the row's column count came later: NULL (Yes/No: false).

RULES = {
    'row-cut-short': "a row is cut short",
    'row-holds-a-column': "a row holds no columns",
    'mask-fits': "a row's null mask does not fit in it",
    'offset-table-fits': "a row's offset table does not fit in it",
    'data-before-offset-table': "a row's data runs into its offset table",
    'offsets-in-order': "a row's offsets are out of order",
    'fixed-value-in-row': "a row's fixed-size value lies outside its fixed part",
    'present-column-has-slot': "a row's null mask says a column has a value, but the row has no slot for it",
    'row-in-page': "a row lies outside its page",
    'map-lists-data-pages': "a page the usage map lists is not one of the table's data pages",
    'rows-of-page': "a data page holds more rows than a pointer can name (256) or than fit in it",
    'free-space': "a data or long-value page's free space is the room between its row table and its lowest row",
    'map-bitmap-pages': "a usage map's bitmap pages are usage map pages (kind 5)",
    'pointer-cut-short': "a relocated row's pointer is cut short",
    'pointer-to-deleted-row': "a relocation pointer leads to a row of a data page of the same table, "
                              "flagged deleted and not itself a pointer",
    'target-once': "each row a relocation pointer leads to is reached by that pointer alone",
    'long-value-length': "a memo or OLE value's length equals the bytes its row or chain holds",
    'long-value-pages': "a memo or OLE value's rows lie on long-value pages, each row in one value once",
}


class Damage(ValueError):
    """A broken rule of a sound file: `rule` is a key of RULES; `page` and `row` where it is."""

    def __init__(self, rule, text=None, page=None, row=None):
        self.rule, self.text, self.page, self.row = rule, text or RULES[rule], page, row
        super().__init__(str(self))

    def at(self, page, row):
        """The same damage, placed at a row (when not placed yet)."""
        if self.page is None:
            self.page, self.row = page, row
            self.args = (str(self),)
        return self

    def __str__(self):
        where = f' (row {self.row} of page {self.page})' if self.page is not None else ''
        return f'{self.text}{where} [{self.rule}]'


class Row:
    """One row read: `values` (a column's value by definition order: None for NULL, a bool for
    Yes/No, else its bytes), `slots` (by definition order: the (begin, end) of the column's bytes
    within the row, fixed or variable, or None where it has none), `column_count`, and
    `early` (an earlier shape: no variable-size count or offset table)."""

    def __init__(self, column_count, early, values, slots):
        self.column_count, self.early, self.values, self.slots = column_count, early, values, slots


class RowLayout:
    """How the rows of a table lie, from its definition (TableDef)."""

    def __init__(self, td):
        self.columns = td.columns
        numbers = [c.number for c in td.columns if c.variable]
        self.first_variable = min(numbers) if numbers else None
        # Per column, read once: kind ('bool', 'fixed', 'var'), number, then the fixed part's
        # [begin, end) or the variable-size slot, and the name.
        self.plan = [('bool' if c.boolean else 'fixed' if c.fixed else 'var', c.number,
                      2 + c.fixed_offset if c.fixed else c.var_index, 2 + c.fixed_offset + c.size, c.name)
                     for c in td.columns]

    def read(self, b):
        """The Row of bytes `b`; raises Damage (without a place) at the first broken rule."""
        if len(b) < 2:
            raise Damage('row-cut-short')
        count = u16(b, 0)
        if count == 0:
            raise Damage('row-holds-a-column')
        mask_len = (count + 7) // 8
        if 2 + mask_len > len(b):
            raise Damage('mask-fits')
        mask_at = len(b) - mask_len
        fixed_end = mask_at
        offsets = ()  # entry i: where slot i starts; entry var_count: where the data ends
        early = self.first_variable is None or count <= self.first_variable
        if not early:
            if len(b) < 2 + mask_len + 4:
                raise Damage('offset-table-fits')
            var_count = u16(b, mask_at - 2)
            table_start = mask_at - 2 - 2 * (var_count + 1)
            if table_start < 2:
                raise Damage('offset-table-fits')
            offsets = struct.unpack_from(f'<{var_count + 1}H', b, table_start)[::-1]
            if offsets[-1] > table_start:
                raise Damage('data-before-offset-table')
            if offsets[0] < 2 or any(offsets[i + 1] < offsets[i] for i in range(var_count)):
                raise Damage('offsets-in-order')
            fixed_end = offsets[0]
        values, slots = [], []
        for kind, number, begin, end, name in self.plan:
            in_row = number < count
            bit = in_row and bool(b[mask_at + (number >> 3)] >> (number & 7) & 1)
            slot = None
            if kind == 'bool':
                value = bit
            elif kind == 'fixed':
                if end <= fixed_end:
                    slot = begin, end
                elif bit:
                    raise Damage('fixed-value-in-row', f"a row's value of column '{name}' lies outside its fixed part")
                value = bytes(b[begin:end]) if bit else None
            elif begin + 1 < len(offsets):
                # The null mask decides: a NULL column's slot may hold bytes (padding that an
                # update carried along), which are not read.
                slot = offsets[begin], offsets[begin + 1]
                value = bytes(b[slot[0]:slot[1]]) if bit else None
            elif bit:
                raise Damage('present-column-has-slot', f"a row's null mask says column '{name}' has a value, "
                                                        "but the row has no slot for it")
            else:
                value = None
            values.append(value)
            slots.append(slot)
        return Row(count, early, values, slots)


def early_shape_row(td, fixed_values):
    """A row of table `td` in its earliest shape: the columns numbered below its first
    variable-size column, `fixed_values` (a fixed-size column's bytes by name; a Yes/No
    column's True or False; a column left out is NULL), no variable-size count or offset table."""
    numbers = [c.number for c in td.columns if c.variable]
    count = min(numbers) if numbers else 1 + max(c.number for c in td.columns)
    fixed = bytearray(max((c.fixed_offset + c.size for c in td.columns if c.fixed and c.number < count), default=0))
    present = []
    for c in td.columns:
        if c.number >= count or c.name not in fixed_values:
            continue
        if c.boolean:
            if fixed_values[c.name]:
                present.append(c.number)
            continue
        v = fixed_values[c.name]
        if len(v) != c.size:
            raise ValueError(f'column {c.name} takes {c.size} bytes, not {len(v)}')
        fixed[c.fixed_offset:c.fixed_offset + c.size] = v
        present.append(c.number)
    return row(count, bytes(fixed), None, present)


def page_row_count(d, page):
    """The row count of data page `page`, held to the page rules (a data page; at most 256 rows,
    whose row table fits in it); the caller has checked the page's owner."""
    if d[page * P] != 0x01:
        raise Damage('map-lists-data-pages', f'page {page} is not a data page')
    count = row_count(d, page)
    if count > MAX_ROWS_OF_PAGE or 14 + 2 * count > P:
        raise Damage('rows-of-page', f'data page {page} says it has {count} rows; a page holds at most 256')
    check_free_space(d, page)
    return count


def check_free_space(d, page):
    """Holds a data or long-value page to the rule that its free space (16 bits at 2) is the room
    between its row table and its lowest row (the page's end when it has none)."""
    count = row_count(d, page)
    lowest = min((u16(d, page * P + 14 + 2 * r) & ROW_OFFSET for r in range(count)), default=P)
    free, leave = u16(d, page * P + 2), lowest - (14 + 2 * count)
    if leave >= 0 and free != leave:  # a row inside the row table is a fault of its own
        raise Damage('free-space', f'data page {page} says it has {free} bytes free, but its rows leave {leave}')


def row_bounds(d, page, row):
    """(flags, begin, end) of row `row` of data page `page`, begin and end as offsets in the
    file, held to the rule that a row lies on its page after the row table, below the row
    before it."""
    count = row_count(d, page)
    if row >= count or 14 + 2 * count > P:
        raise Damage('row-in-page', page=page, row=row)
    flags, begin, end = row_slot(d, page, row)
    if begin - page * P < 14 + 2 * count or begin >= end or end > (page + 1) * P:
        raise Damage('row-in-page', page=page, row=row)
    return flags, begin, end


class TableScan:
    """The rows of the table whose definition is page `tdef` of file `d`, in the table's order:
    page by page as its usage map lists them, row by row on each page; a deleted row is skipped,
    a relocated row read where its pointer leads, in the pointer's place. Holds the pages and
    pointers to their rules: every page the map lists is a data page of the table (a map of a
    kind not known here lists every page of the file, and the table's own are read), a page
    holds at most 256 rows, a row lies on its page, a pointer leads to a row of a data page of
    the table flagged deleted and not itself a pointer, and each such row is reached once.

    Iterating yields (page, row, row bytes, relocated); `reached` is then the set of pointers
    (page << 8 | row) that relocated rows led to, `pages` the table's data pages."""

    def __init__(self, d, tdef, td=None):
        self.d, self.tdef = d, tdef
        self.td = td or TableDef(d, tdef)
        self.layout = RowLayout(self.td)
        at, _ = usage_map_row(d, self.td.usage_map)
        if d[at] in (0, 1):
            listed, every = usage_map_pages(d, self.td.usage_map, check=True), False
        else:  # a kind of map not known here
            listed, every = range(1, page_count(d)), True
        self.pages = []
        for p in listed:
            owned = p < page_count(d) and d[p * P] == 0x01 and u32(d, p * P + 4) == tdef
            if owned:
                self.pages.append(p)
            elif not every:
                raise Damage('map-lists-data-pages',
                             f'its page usage map lists page {p}, which is not one of its data pages')
        self.owned = set(self.pages)
        self.reached = set()

    def __iter__(self):
        d = self.d
        for p in self.pages:
            for r in range(page_row_count(d, p)):
                raw = u16(d, p * P + 14 + 2 * r)
                if raw & ROW_DELETED:
                    continue
                _, b, e = row_bounds(d, p, r)
                if raw & ROW_POINTER:
                    if e - b < 4:
                        raise Damage('pointer-cut-short', page=p, row=r)
                    b, e = self.target(u32(d, b), p, r)
                yield p, r, d[b:e], bool(raw & ROW_POINTER)

    def target(self, ptr, page, row):
        """(begin, end) in the file of the row pointer `ptr` leads to, held to the rules."""
        tp, tr = ptr >> 8, ptr & 0xFF
        if tp not in self.owned:
            raise Damage('pointer-to-deleted-row', f'a relocated row points to page {tp}, '
                                                   'which is not one of the data pages of its table', page, row)
        try:
            flags, b, e = row_bounds(self.d, tp, tr)
        except Damage:
            raise Damage('pointer-to-deleted-row', 'a relocated row points outside its page', page, row)
        check_free_space(self.d, tp)
        if not flags & ROW_DELETED:
            raise Damage('pointer-to-deleted-row', f'a relocated row points to row {tr} of page {tp}, '
                                                   'which the table also reads as a row of its own', page, row)
        if flags & ROW_POINTER:
            raise Damage('pointer-to-deleted-row', f'a relocated row points to row {tr} of page {tp}, '
                                                   'which is itself a relocation pointer', page, row)
        if ptr in self.reached:
            raise Damage('target-once', f'a relocated row points to row {tr} of page {tp}, '
                                        'which another relocated row points to as well', page, row)
        self.reached.add(ptr)
        return b, e

    def rows(self):
        """(page, row, Row, relocated) of every row in order, each read by the row rules."""
        for p, r, b, relocated in self:
            try:
                yield p, r, self.layout.read(b), relocated
            except Damage as e:
                raise e.at(p, r)


def long_value(d, slot, owner, used=None):
    """The bytes of a memo or OLE value whose row slot (12-byte header, and the data of kind 2)
    is `slot`, for table `owner` (its definition page), held to the long-value rules: the
    length equals what its row or chain holds, its rows lie on long-value pages (owner "LVAL"),
    each used once (`used`: a set of pointers shared by the values of one table)."""
    if len(slot) < 12:
        raise Damage('long-value-length', "a memo or OLE value's header is cut short")
    word = u32(slot, 0)
    length, kind = word & 0x3FFFFFFF, word >> 30
    used = set() if used is None else used

    def lval_row(ptr):
        pg, r = ptr >> 8, ptr & 0xFF
        if not 0 < pg < page_count(d) or d[pg * P] != 0x01 or d[pg * P + 4:pg * P + 8] != b'LVAL':
            raise Damage('long-value-pages', f'a memo or OLE value points to page {pg}, which is not a long-value page')
        try:
            _, b, e = row_bounds(d, pg, r)
        except Damage:
            raise Damage('long-value-pages', 'a memo or OLE value points outside its page')
        check_free_space(d, pg)
        if ptr in used:
            raise Damage('long-value-pages', f'a memo or OLE value uses row {r} of page {pg} more than once')
        used.add(ptr)
        return d[b:e]

    if kind == 2:
        if length != len(slot) - 12:
            raise Damage('long-value-length', f'a memo or OLE value says it has {length} bytes, '
                                              f'but its row holds {len(slot) - 12}')
        return bytes(slot[12:])
    if kind == 1:
        b = lval_row(u32(slot, 4))
        if length != len(b):
            raise Damage('long-value-length', f'a memo or OLE value says it has {length} bytes, '
                                              f'but its long-value row holds {len(b)}')
        return bytes(b)
    if kind == 0:
        out, ptr = bytearray(), u32(slot, 4)
        while len(out) < length:
            if ptr == 0:
                raise Damage('long-value-length', "a memo or OLE value's chain of pages ends before its length")
            b = lval_row(ptr)
            if len(b) <= 4:
                raise Damage('long-value-length', "a memo or OLE value's chain of pages holds an empty row")
            out += b[4:]
            ptr = u32(b, 0)
        if len(out) != length:
            raise Damage('long-value-length', f'a memo or OLE value says it has {length} bytes, '
                                              'but its chain of pages holds more')
        if ptr != 0:
            raise Damage('long-value-length', f'a memo or OLE value says it has {length} bytes, '
                                              'but its chain of pages goes on')
        return bytes(out)
    raise Damage('long-value-length', 'a memo or OLE value has an unknown kind')


def text(b):
    """A TEXT value: UCS-2, or Access's compressed form (FF FE, then one byte a character,
    a 0 byte switching to and from UCS-2)."""
    if b[:2] != b'\xff\xfe':
        return b.decode('utf-16-le')
    out, compressed, i = [], True, 2
    while i < len(b):
        if b[i] == 0:
            compressed = not compressed
            i += 1
        elif compressed:
            out.append(chr(b[i]))
            i += 1
        else:
            out.append(b[i:i + 2].decode('utf-16-le'))
            i += 2
    return ''.join(out)


# --- Building tables ------------------------------------------------------------------------

def redefined(base, tdef, entries, names, var_count, rows):
    """`base` (a file whose table defined on page `tdef` is empty) with that definition replaced:
    no indexes, `entries` (column entries) named `names`, the definition's row count `rows`;
    continuation pages appended as needed. Gives the file (a bytearray) and the usage map."""
    d = bytearray(base)
    td = TableDef(d, tdef)
    b = definition_bytes(td.bytes, rows, entries, names, var_count, len(entries))
    continuations = max(0, -(-(len(b) - P) // (P - 8)))
    pages = [tdef] + [page_count(d) + i for i in range(continuations)]
    for page, content in zip(pages, definition_pages(b, pages)):
        if page == tdef:
            d[page * P:(page + 1) * P] = content
        else:
            d += content
    return d, td.usage_map


# --- Encoded files --------------------------------------------------------------------------
#
# Jet 4 encodes a file with RC4 page by page: page 0 (the header) from offset 0x18 for 128
# bytes with a fixed key, every other page whole with the 4-byte little-endian key
# db_key ^ page number, where db_key is the 32-bit value at 0x3E of the decoded header (0:
# the file is plain). libmdb (mdbtools) reads files encoded so (checked with mdb-export).

HEADER_KEY = struct.pack('<I', 0x6B39DAC7)
HEADER_ENCODED = (0x18, 128)
DB_KEY_AT = 0x3E


def _rc4_python(key, data):
    s = list(range(256))
    j = 0
    for i in range(256):
        j = (j + s[i] + key[i % len(key)]) & 0xFF
        s[i], s[j] = s[j], s[i]
    out = bytearray(len(data))
    i = j = 0
    for n, byte in enumerate(data):
        i = (i + 1) & 0xFF
        j = (j + s[i]) & 0xFF
        s[i], s[j] = s[j], s[i]
        out[n] = byte ^ s[(s[i] + s[j]) & 0xFF]
    return bytes(out)


def _rc4_libcrypto():
    """RC4 of the system's libcrypto (hundreds of times faster than Python's), or None."""
    try:
        lib = ctypes.CDLL(ctypes.util.find_library('crypto') or 'libcrypto.so.3')
        set_key, run = lib.RC4_set_key, lib.RC4
    except (OSError, AttributeError):
        return None
    set_key.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_char_p]
    run.argtypes = [ctypes.c_void_p, ctypes.c_size_t, ctypes.c_char_p, ctypes.c_void_p]
    state = ctypes.create_string_buffer(2048)  # RC4_KEY: two words and 256 more

    def rc4(key, data):
        data = bytes(data)
        out = ctypes.create_string_buffer(len(data))
        set_key(state, len(key), key)
        run(state, len(data), data, out)
        return out.raw

    return rc4 if rc4(b'Key', b'Plaintext') == bytes.fromhex('bbf316e8d940af0ad3') else None


rc4 = _rc4_libcrypto() or _rc4_python


def _header(d, db_key=None):
    """The header page of `d` decoded, with the key `db_key` put in when given."""
    at, n = HEADER_ENCODED
    h = bytearray(d[:P])
    h[at:at + n] = rc4(HEADER_KEY, h[at:at + n])
    if db_key is not None:
        struct.pack_into('<I', h, DB_KEY_AT, db_key)
    return h


def db_key(d):
    """The file's page key (0: not encoded)."""
    return u32(_header(d), DB_KEY_AT)


def encoded(d, key):
    """File `d` (plain) encoded with page key `key` (not 0)."""
    at, n = HEADER_ENCODED
    h = _header(d, key)
    h[at:at + n] = rc4(HEADER_KEY, h[at:at + n])
    out = bytearray(h)
    for page in range(1, page_count(d)):
        out += rc4(struct.pack('<I', key ^ page), d[page * P:(page + 1) * P])
    return out


def plain(d):
    """File `d` decoded when it is encoded (its header keeps its key), else `d` itself."""
    key = db_key(d)
    if not key:
        return d
    out = bytearray(d[:P])
    for page in range(1, page_count(d)):
        out += rc4(struct.pack('<I', key ^ page), d[page * P:(page + 1) * P])
    return out
