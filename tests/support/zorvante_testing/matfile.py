"""Reading the MAT-files zorvante writes: Level 4, little-endian, one record
per matrix of real doubles stored column by column."""

import struct


class MatFileError(Exception):
    pass


def read_mat(path):
    """The records of the MAT-file, in file order, as (name, rows, columns,
    list of rows); anything but a well-formed real double record is an error."""
    with open(path, "rb") as f:
        data = f.read()
    records = []
    pos = 0
    while pos < len(data):
        if pos + 20 > len(data):
            raise MatFileError("%s: truncated record header at byte %d" % (path, pos))
        mtype, mrows, ncols, imagf, namlen = struct.unpack_from("<5i", data, pos)
        pos += 20
        if mtype != 0 or imagf != 0 or namlen < 1 or mrows < 0 or ncols < 0:
            raise MatFileError("%s: unexpected record header %r" % (
                path, (mtype, mrows, ncols, imagf, namlen)))
        name = data[pos:pos + namlen]
        if len(name) != namlen or name[-1] != 0:
            raise MatFileError("%s: bad record name %r" % (path, name))
        pos += namlen
        count = mrows * ncols
        if pos + 8 * count > len(data):
            raise MatFileError("%s: truncated record %r" % (path, name))
        values = struct.unpack_from("<%dd" % count, data, pos)
        pos += 8 * count
        # Column-major storage, turned into rows.
        rows = [[values[i + j * mrows] for j in range(ncols)] for i in range(mrows)]
        records.append((name[:-1].decode("latin-1"), mrows, ncols, rows))
    return records


def read_matrices(path):
    """name -> NumPy array of each record, in file order; a name twice is an
    error, since a dictionary would hide the second."""
    import numpy as np  # only the numerical checks need NumPy
    matrices = {}
    for name, mrows, ncols, rows in read_mat(path):
        if name in matrices:
            raise MatFileError("%s: record %s twice" % (path, name))
        matrices[name] = np.array(rows, dtype=float).reshape((mrows, ncols))
    return matrices


# Writing MAT-files byte by byte, hostile ones included: sizes that lie, names
# twice, elements nested or compressed, everything a reader must survive.

# Level 5 data types and array classes.
MI_INT8, MI_UINT8, MI_INT32, MI_UINT32, MI_DOUBLE = 1, 2, 5, 6, 9
MI_MATRIX, MI_COMPRESSED = 14, 15
MX_CELL, MX_STRUCT, MX_CHAR, MX_SPARSE, MX_DOUBLE = 1, 2, 4, 5, 6


def level4_record(name, rows, cols, values=(), imag=None, mopt=0):
    """One Level 4 record of doubles, little-endian; `rows` and `cols` go in
    as given, negative ones too, and `values` need not fit them."""
    head = struct.pack("<5i", mopt, rows, cols, 0 if imag is None else 1, len(name) + 1)
    data = struct.pack("<%dd" % len(values), *values)
    if imag is not None:
        data += struct.pack("<%dd" % len(imag), *imag)
    return head + name.encode("latin-1") + b"\0" + data


def level5_header(text="MATLAB 5.0 MAT-file, written by the tests of zorvante"):
    return text.encode("ascii").ljust(116, b" ") + b"\0" * 8 + struct.pack("<H", 0x0100) + b"IM"


def element(mtype, data, small=True):
    """A data element: its tag, the bytes, padding to 8; a small element
    (the tag and up to 4 bytes in 8) when `small` allows it."""
    if small and len(data) <= 4:
        return struct.pack("<HH", mtype, len(data)) + data.ljust(4, b"\0")
    return struct.pack("<II", mtype, len(data)) + data + b"\0" * (-len(data) % 8)


def matrix(name, mclass, dims, body=b"", flags=0, nzmax=0, size=None):
    """A miMATRIX element: array flags, dimensions (int32, negative ones
    too), name, then `body`, the subelements that follow; `size` overrides
    the size its tag gives."""
    content = (element(MI_UINT32, struct.pack("<II", mclass | flags, nzmax)) +
               element(MI_INT32, struct.pack("<%di" % len(dims), *dims)) +
               element(MI_INT8, name.encode("latin-1")) + body)
    return struct.pack("<II", MI_MATRIX, len(content) if size is None else size) + content


def double_matrix(name, rows, cols, values):
    """A real double matrix; `values` column by column."""
    return matrix(name, MX_DOUBLE, (rows, cols),
                  element(MI_DOUBLE, struct.pack("<%dd" % len(values), *values)))


def compressed(element_bytes, level=9):
    """A miCOMPRESSED element holding `element_bytes` deflated."""
    import zlib
    data = zlib.compress(element_bytes, level)
    return struct.pack("<II", MI_COMPRESSED, len(data)) + data
