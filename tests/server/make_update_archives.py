#!/usr/bin/python3
"""Writes the update archives the test server serves on the web host path
"/<variant>/ver/Borvik.Latest.zip" (and "/ver/Borvik.Latest.zip" = good):
  good     the entry "borvik" holds a program of this computer: PROGRAM when
           given (the demo gives its own client, so that an installed update
           starts again), else /bin/true
  noentry  no such entry
  corrupt  the entry's bytes damaged after the CRC was written
  dotdot   the entry is named "../borvik"
  notelf   the entry "borvik" is a text, not a program
  link     the good archive with a symbolic link "lib" beside the program
  linkprog the entry "borvik" holds the program but is marked a link
    make_update_archives.py WEB_DIR [PROGRAM]
"""
import os
import sys
import zipfile

web = sys.argv[1]
os.makedirs(web, exist_ok=True)
with open("/bin/true", "rb") as f:
    program = f.read()
good = program
if len(sys.argv) > 2:
    with open(sys.argv[2], "rb") as f:
        good = f.read()


def write(name, entries, compression=zipfile.ZIP_STORED):
    """An entry is (name, data) or (name, data, Unix mode)."""
    with zipfile.ZipFile(os.path.join(web, name + ".zip"), "w", compression) as z:
        for entry, data, *mode in entries:
            info = zipfile.ZipInfo(entry, date_time=(2020, 1, 1, 0, 0, 0))
            info.create_system = 3
            info.external_attr = (mode[0] if mode else 0o100644) << 16
            info.compress_type = compression
            z.writestr(info, data)


write("good", [("borvik", good), ("readme.txt", b"Borvik update")],
      zipfile.ZIP_DEFLATED if good is not program else zipfile.ZIP_STORED)
write("noentry", [("readme.txt", b"Borvik update")])
write("dotdot", [("../borvik", program)])
write("link", [("borvik", program, 0o100755), ("lib", b"/etc/passwd", 0o120777)])
write("linkprog", [("borvik", program, 0o120777)])
write("notelf", [("borvik", b"#!/bin/sh\necho not a program\n")])
# Stored, so a flipped byte in the middle of the data is a CRC error.
write("corrupt", [("borvik", program)])
path = os.path.join(web, "corrupt.zip")
data = bytearray(open(path, "rb").read())
data[len(data) // 2] ^= 0xFF
open(path, "wb").write(bytes(data))
