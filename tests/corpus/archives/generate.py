#!/usr/bin/env python3
"""Writes the hostile and damaged update archives of this folder.

Run from anywhere: python3 tests/corpus/archives/generate.py
Each archive is small; the update tests and the fuzzers read them as they are.
"""
import os
import struct
import zipfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def write(name, entries):
    """entries: (stored name, data, unix mode or None)."""
    with zipfile.ZipFile(os.path.join(HERE, name), "w", zipfile.ZIP_DEFLATED) as z:
        for stored, data, mode in entries:
            info = zipfile.ZipInfo(stored, date_time=(2020, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            if mode is not None:
                info.create_system = 3  # Unix
                info.external_attr = mode << 16
            z.writestr(info, data)


def patch_sizes(name, stored, claimed):
    """Makes the local and central headers of one entry claim another size."""
    path = os.path.join(HERE, name)
    data = bytearray(open(path, "rb").read())
    raw = stored.encode()
    for sig, size_at in ((b"PK\x03\x04", 22), (b"PK\x01\x02", 24)):
        at = 0
        while True:
            at = data.find(sig, at)
            if at < 0:
                break
            name_at = at + (30 if sig == b"PK\x03\x04" else 46)
            if data[name_at:name_at + len(raw)] == raw:
                struct.pack_into("<I", data, at + size_at, claimed)
            at += 4
    open(path, "wb").write(bytes(data))


# A name that is empty, "." or ".." once stored folders are dropped.
write("dotdot.zip", [("good.txt", b"fine", 0o100644), ("sub/..", b"escape", 0o100644)])
write("dot.zip", [("good.txt", b"fine", 0o100644), ("a/.", b"x", 0o100644)])
write("empty-flat-name.zip", [("good.txt", b"fine", 0o100644), ("folder/", b"data in a folder entry", None)])
# Control characters in the name.
write("control-char.zip", [("good.txt", b"fine", 0o100644), ("bad\x01name", b"x", 0o100644)])
write("line-break.zip", [("good.txt", b"fine", 0o100644), ("two\nlines", b"x", 0o100644)])
# NUL inside the stored name: "evil" and ".txt" around it.
write("nul-name.zip", [("good.txt", b"fine", 0o100644), ("evilXtxt", b"x", 0o100644)])
raw = bytearray(open(os.path.join(HERE, "nul-name.zip"), "rb").read())
open(os.path.join(HERE, "nul-name.zip"), "wb").write(bytes(raw.replace(b"evilXtxt", b"evil\x00txt")))
# Names that only look hostile: stored folders are dropped, so each lands in
# the program's folder under the part after its last separator.
write("traversal.zip", [("good.txt", b"fine", 0o100644), ("../../escaped.txt", b"x", 0o100644)])
write("absolute.zip", [("/tmp/abs.txt", b"x", 0o100644), ("C:\\Windows\\win.txt", b"y", 0o100644)])
# The same stored name twice: libzip refuses such a directory as inconsistent.
write("duplicate.zip", [("same.txt", b"first", 0o100644), ("same.txt", b"second", 0o100644)])
# Links and devices.
write("symlink.zip", [("good.txt", b"fine", 0o100644), ("link", b"/etc/passwd", 0o120777)])
write("device.zip", [("good.txt", b"fine", 0o100644), ("tty", b"", 0o020644)])
# More entries than the tests allow (they cap at 8).
write("many-entries.zip", [("f%02d.txt" % i, b"x", 0o100644) for i in range(9)])
# 8 MiB of zeros in a few kilobytes (the tests cap an entry at 1 MiB).
write("bomb.zip", [("good.txt", b"fine", 0o100644), ("zeros.bin", bytes(8 << 20), 0o100644)])
# The directory claims 16 bytes, the data inflates to 2 MiB.
write("lying-size.zip", [("good.txt", b"fine", 0o100644), ("liar.bin", bytes(2 << 20), 0o100644)])
patch_sizes("lying-size.zip", "liar.bin", 16)
# A flipped byte in the compressed data of the second entry: checksum error.
write("damaged.zip", [("good.txt", b"fine", 0o100644), ("data.txt", os.urandom(0) + b"0123456789" * 400, 0o100644)])
raw = bytearray(open(os.path.join(HERE, "damaged.zip"), "rb").read())
second = raw.find(b"PK\x03\x04", 4)
name_len, extra_len = struct.unpack_from("<HH", raw, second + 26)
raw[second + 30 + name_len + extra_len + 3] ^= 0x55
open(os.path.join(HERE, "damaged.zip"), "wb").write(bytes(raw))
# Not a ZIP archive at all, and one cut short.
open(os.path.join(HERE, "not-a-zip.zip"), "wb").write(b"<html>502 Bad Gateway</html>\n")
good = open(os.path.join(HERE, "damaged.zip"), "rb").read()
open(os.path.join(HERE, "truncated.zip"), "wb").write(good[: len(good) // 2])
