#!/usr/bin/python3
"""Writes the demo's sample spreadsheet for the companies import
(firmy.xlsx) with openpyxl. Run again only to change the sample."""
import datetime
import os
import sys

import openpyxl

HERE = os.path.dirname(os.path.abspath(__file__))
ROWS = [
    ("Názov firmy", "Mesto", "IČO", "E-mail", "Telefón", "Založená"),
    ("Kníhkupectvo \"U Dvoch\" s.r.o.", "Banská Bystrica", "31411111", "info@udvoch.sk", "+421 48 111 222", datetime.date(2004, 5, 1)),
    ("Pekáreň Ďatelina", "Žilina", "36522222", "objednavky@datelina.sk", "+421 41 333 444", datetime.date(2011, 9, 12)),
    ("Stavby O'Neill a.s.", "Košice", "44633333", "stavby@oneill.sk", "+421 55 555 666", datetime.date(1998, 1, 20)),
    ("Záhradníctvo Ľalia", "Nitra", "50744444", "lalia@zahrada.sk", "+421 37 777 888", datetime.date(2019, 3, 5)),
    ("Účtovníctvo 100% v.o.s.", "Trnava", "47855555", "uctovnictvo@100.sk", "+421 33 999 000", datetime.date(2015, 11, 30)),
]
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Firmy"
for row in ROWS:
    ws.append(row)
wb.save(os.path.join(HERE, "firmy.xlsx"))

# The same companies as .xls, written by the tests' independent BIFF8 writer.
import json
import subprocess
cells = [[{"date": v.isoformat()} if isinstance(v, datetime.date) else v for v in row] for row in ROWS]
subprocess.run([sys.executable, os.path.join(HERE, "..", "..", "..", "exchange", "make_xls.py"),
                os.path.join(HERE, "firmy.xls"), "Firmy"], input=json.dumps(cells).encode(), check=True)
