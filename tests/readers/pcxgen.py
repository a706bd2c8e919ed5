"""Small monochrome PCX files in bytes, for the tests and the fuzz corpus."""
import struct


def header(bytes_per_line, ymin, ymax, xmin=0, bits=1, planes=1, xmax=None):
    """An accepted header (unless bits or planes say otherwise), the window as
    wide as the rows unless xmax is given; palette entry 0 black, 1 white."""
    if xmax is None:
        xmax = (xmin + bytes_per_line * 8 - 1) & 0xFFFF
    h = bytearray(128)
    h[0], h[1], h[2], h[3] = 10, 5, 1, bits
    struct.pack_into("<HHHHHH", h, 4, xmin, ymin, xmax, ymax, 300, 300)
    h[19:22] = b"\xff\xff\xff"
    h[65] = planes
    struct.pack_into("<HH", h, 66, bytes_per_line, 1)
    return bytes(h)


def encode(rows):
    """Each row by itself, runs of at most 63, a header for 3+ or >= 0xC0."""
    out = bytearray()
    for row in rows:
        i = 0
        while i < len(row):
            v, n = row[i], 1
            while i + n < len(row) and row[i + n] == v and n < 63:
                n += 1
            if n > 2 or v >= 0xC0:
                out += bytes([0xC0 + n, v])
            else:
                out += bytes([v] * n)
            i += n
    return bytes(out)


def page(width, height, marks):
    """width x height white bytes with (row, column, value) marks."""
    rows = [[0xFF] * width for _ in range(height)]
    for r, c, v in marks:
        rows[r][c] = v
    return rows


def fields(data):
    xmin, ymin, xmax, ymax = struct.unpack_from("<HHHH", data, 4)
    (bytes_per_line,) = struct.unpack_from("<H", data, 66)
    return xmin, ymin, xmax, ymax, bytes_per_line


def decode_rows(data):
    """The rows a file's header names, decoded; None when the data is short."""
    _, ymin, _, ymax, bpl = fields(data)
    need = (ymax - ymin + 1) * bpl if ymax >= ymin else 0
    out, i = bytearray(), 128
    while len(out) < need:
        if i >= len(data):
            return None
        c = data[i]
        i += 1
        if c >= 0xC0:
            if i >= len(data):
                return None
            out += bytes([data[i]]) * (c - 0xC0)
            i += 1
        else:
            out.append(c)
    return [list(out[r * bpl:(r + 1) * bpl]) for r in range(need // bpl if bpl else 0)]
