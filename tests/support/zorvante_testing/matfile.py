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
