"""Jet 4 pages for the benchmark file generators (make-healthy, make-damaged, check-relocated).

Reads a table's definition, its usage map and its rows from a file's bytes, and builds the
pages the generators append: data pages, long-value pages, definition pages and usage map
bitmap pages. Page size 4096; every number little-endian.
"""
import struct

P = 4096
ROW_DELETED = 0x8000   # a scan skips the row (also the target of a relocated row)
ROW_POINTER = 0x4000   # the row's place holds (page << 8) | row of its real bytes
ROW_OFFSET = 0x1FFF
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

class Column:
    """One 25-byte column entry of a definition, and the column's name."""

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
            self.columns.append(Column(e, bytes(b[at + 2:at + 2 + length]).decode('utf-16-le')))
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


def usage_map_pages(d, pointer):
    """The pages a usage map names, ascending (kind 0: a bitmap in the row; kind 1: bitmap pages)."""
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
    offset carries `flags`. A pointer names rows 0 to 255 only; rows past those cannot be
    relocation targets, but a page of pointers may hold more."""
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
