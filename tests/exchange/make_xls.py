#!/usr/bin/python3
"""A small BIFF8 (.xls) writer, independent of the client's code, for the
spreadsheet fixtures: shared strings (UTF-16), numbers, dates, times and
date-times through their cell formats, several sheets, and the compound file
around the workbook stream.

    make_xls.py [--small] OUT.xls SHEET_TITLE [SHEET_TITLE...] < rows.json

--small keeps a workbook stream under 4096 bytes in the compound file's
mini stream, as some writers do, instead of padding it to full sectors.

--same ROWS COLS fills every cell of a ROWS x COLS first sheet with the one
string that rows.json holds (a JSON string).

rows.json: the first sheet's rows, each a list of cells: a string, a number,
null, or {"date": "2019-03-05"}, {"time": "09:05:07"},
{"datetime": "2019-03-05 14:07:00"}. The other sheets are empty.
"""
import datetime
import json
import struct
import sys


def rec(rtype, data=b""):
    return struct.pack("<HH", rtype, len(data)) + data


def bof(dt):
    return rec(0x0809, struct.pack("<HHHHII", 0x0600, dt, 0x0DBB, 0x07CC, 0, 0x06))


def ustr16(s):  # 2-byte length, UTF-16LE
    return struct.pack("<HB", len(s), 1) + s.encode("utf-16-le")


def ustr8(s):  # 1-byte length, UTF-16LE
    return struct.pack("<BB", len(s), 1) + s.encode("utf-16-le")


def xf(font, fmt, style):
    flags = 0xFFF5 if style else 0x0000
    return rec(0x00E0, struct.pack("<HHHBBBBIIH", font, fmt, flags, 0x20, 0, 0, 0 if style else 0xF8,
                                   0, 0x20400000, 0x20C0))


def serial(d):
    return (d - datetime.datetime(1899, 12, 30)).total_seconds() / 86400.0


args = sys.argv[1:]
small = args[:1] == ["--small"]
if small:
    args = args[1:]
same = None
if args[:1] == ["--same"]:
    same, args = (int(args[1]), int(args[2])), args[3:]
out, titles = args[0], args[1:]
rows = json.load(sys.stdin)
if same:
    rows = [[rows] * same[1]] * same[0]

XF_GENERAL, XF_DATE, XF_TIME, XF_DATETIME = 16, 17, 18, 19
strings, index = [], {}
cells = bytearray()
max_col = 0
for r, row in enumerate(rows):
    for c, v in enumerate(row):
        max_col = max(max_col, c + 1)
        if v is None:
            continue
        if isinstance(v, str):
            if v not in index:
                index[v] = len(strings)
                strings.append(v)
            cells += rec(0x00FD, struct.pack("<HHHI", r, c, XF_GENERAL, index[v]))
        elif isinstance(v, dict):
            if "date" in v:
                x, f = serial(datetime.datetime.strptime(v["date"], "%Y-%m-%d")), XF_DATE
            elif "time" in v:
                t = datetime.datetime.strptime(v["time"], "%H:%M:%S")
                x, f = (t.hour * 3600 + t.minute * 60 + t.second) / 86400.0, XF_TIME
            else:
                x, f = serial(datetime.datetime.strptime(v["datetime"], "%Y-%m-%d %H:%M:%S")), XF_DATETIME
            cells += rec(0x0203, struct.pack("<HHHd", r, c, f, x))
        else:
            cells += rec(0x0203, struct.pack("<HHHd", r, c, XF_GENERAL, float(v)))

sheets = []
for i, _ in enumerate(titles):
    body = bof(0x0010)
    if i == 0:
        body += rec(0x0200, struct.pack("<IIHHH", 0, len(rows), 0, max_col, 0)) + cells
    else:
        body += rec(0x0200, struct.pack("<IIHHH", 0, 0, 0, 0, 0))
    body += rec(0x000A)
    sheets.append(body)

head = bof(0x0005) + rec(0x0042, struct.pack("<H", 1200)) + rec(0x0022, struct.pack("<H", 0))
font = rec(0x0031, struct.pack("<HHHHHBBBB", 200, 0, 0x7FFF, 400, 0, 0, 0, 0, 0) + ustr8("Arial"))
head += font * 4
head += b"".join(xf(0, 0, True) for _ in range(16))
head += xf(0, 0, False) + xf(0, 14, False) + xf(0, 21, False) + xf(0, 22, False)
head += rec(0x0293, struct.pack("<HBB", 0x8000, 0, 0xFF))
sst = rec(0x00FC, struct.pack("<II", len(strings), len(strings)) + b"".join(ustr16(s) for s in strings))
tail = sst + rec(0x000A)
bound_len = sum(len(rec(0x0085, struct.pack("<IBB", 0, 0, 0) + ustr8(t))) for t in titles)
offset = len(head) + bound_len + len(tail)
bounds = b""
for t, body in zip(titles, sheets):
    bounds += rec(0x0085, struct.pack("<IBB", offset, 0, 0) + ustr8(t))
    offset += len(body)
stream = head + bounds + tail + b"".join(sheets)
size = len(stream)
SECTOR, MINI = 512, 64


def dirent(name, typ, start, length, child=0xFFFFFFFF):
    n = name.encode("utf-16-le") + b"\0\0"
    return (n + b"\0" * (64 - len(n)) + struct.pack("<HBB", len(n), typ, 1) +
            struct.pack("<III", 0xFFFFFFFF, 0xFFFFFFFF, child) + b"\0" * 16 + struct.pack("<I", 0) +
            b"\0" * 16 + struct.pack("<IIH", start, length, 0) + b"\0\0")


def padded(data, unit):
    return data + b"\0" * (-len(data) % unit)


if small and size < 4096:
    # The workbook in 64-byte pieces inside the root entry's stream, chained
    # through the mini allocation table (one sector), then the directory.
    pieces = (size + MINI - 1) // MINI
    mini_stream = padded(stream, SECTOR)
    mini_fat = list(range(1, pieces)) + [0xFFFFFFFE]
    mini_fat = struct.pack("<%dI" % len(mini_fat), *mini_fat)
    mini_fat += b"\xFF" * (-len(mini_fat) % SECTOR)  # free entries
    root_sectors = len(mini_stream) // SECTOR
    mini_fat_sector = root_sectors
    dir_sector = root_sectors + 1
    first_fat = dir_sector + 1
    fat = list(range(1, root_sectors)) + [0xFFFFFFFE] + [0xFFFFFFFE] + [0xFFFFFFFE] + [0xFFFFFFFD]
    fat += [0xFFFFFFFF] * (128 - len(fat))
    directory = dirent("Root Entry", 5, 0, pieces * MINI, child=1) + dirent("Workbook", 2, 0, size)
    directory += b"\0" * (SECTOR - len(directory))
    difat = [first_fat] + [0xFFFFFFFF] * 108
    header = (b"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1" + b"\0" * 16 + struct.pack("<HHHHH", 0x3E, 3, 0xFFFE, 9, 6) +
              b"\0" * 6 + struct.pack("<IIIIIIIII", 0, 1, dir_sector, 0, 4096, mini_fat_sector, 1,
                                      0xFFFFFFFE, 0) + struct.pack("<109I", *difat))
    with open(out, "wb") as f:
        f.write(header + mini_stream + mini_fat + directory + struct.pack("<128I", *fat))
    sys.exit(0)

# Otherwise a stream under 4096 bytes is padded to that length (readers stop
# at the last EOF record), so it lives in full sectors.
if size < 4096:
    stream += b"\0" * (4096 - size)
    size = 4096

data_sectors = (len(stream) + SECTOR - 1) // SECTOR
stream += b"\0" * (data_sectors * SECTOR - len(stream))
dir_sector = data_sectors
fat_entries = data_sectors + 1  # data + directory
fat_sectors = 1
while fat_entries + fat_sectors > fat_sectors * 128:
    fat_sectors += 1
fat = list(range(1, data_sectors)) + [0xFFFFFFFE] + [0xFFFFFFFE] + [0xFFFFFFFD] * fat_sectors
fat += [0xFFFFFFFF] * (fat_sectors * 128 - len(fat))
first_fat = data_sectors + 1

directory = dirent("Root Entry", 5, 0xFFFFFFFE, 0, child=1) + dirent("Workbook", 2, 0, size)
directory += b"\0" * (SECTOR - len(directory))
difat = [first_fat + i for i in range(fat_sectors)] + [0xFFFFFFFF] * (109 - fat_sectors)
header = (b"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1" + b"\0" * 16 + struct.pack("<HHHHH", 0x3E, 3, 0xFFFE, 9, 6) +
          b"\0" * 6 + struct.pack("<IIIIIIIII", 0, fat_sectors, dir_sector, 0, 4096, 0xFFFFFFFE, 0,
                                  0xFFFFFFFE, 0) + struct.pack("<109I", *difat))
with open(out, "wb") as f:
    f.write(header + stream + directory + struct.pack("<%dI" % len(fat), *fat))
