#pragma once
// Reads an .xlsx file back with an independent reader (openpyxl of the
// system's Python) and answers what the export tests check, as JSON.

#include "support/ChildProgram.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

inline QJsonObject ReadXlsx(const QString& file)
{
    static const char* script = R"PY(
import sys, json, zipfile, re, datetime
import openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.worksheets[0]
def cell(c):
    v = c.value
    kind = type(v).__name__
    if isinstance(v, datetime.datetime):
        v = v.isoformat()
    return {"v": v, "t": kind, "fmt": c.number_format, "sz": c.font.sz, "bold": bool(c.font.b)}
rows = []
for r in ws.iter_rows(min_row=1, max_row=ws.max_row, max_col=ws.max_column):
    rows.append([cell(c) for c in r])
raw = zipfile.ZipFile(sys.argv[1]).read("xl/worksheets/sheet1.xml").decode("utf-8")
hf = re.search(r"<headerFooter>.*</headerFooter>", raw, re.S)
wbxml = zipfile.ZipFile(sys.argv[1]).read("xl/workbook.xml").decode("utf-8")
print(json.dumps({
    "sheets": len(wb.worksheets),
    "title": ws.title,
    "merged": [str(m) for m in ws.merged_cells.ranges],
    "freeze": ws.freeze_panes,
    "autofilter": ws.auto_filter.ref,
    "orientation": ws.page_setup.orientation,
    "pageOrder": ws.page_setup.pageOrder,
    "headerFooter": hf.group(0) if hf else "",
    "headerLeft": {"text": ws.oddHeader.left.text, "size": ws.oddHeader.left.size,
                   "color": ws.oddHeader.left.color},
    "workbook": wbxml,
    "row0height": ws.row_dimensions[1].height,
    "row1height": ws.row_dimensions[2].height,
    "rows": rows,
}))
)PY";
    const borvik::test::ChildResult p =
        borvik::test::RunChild(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(script), file});
    const QByteArray out = p.Out;
    QJsonObject o = QJsonDocument::fromJson(out).object();
    if (o.isEmpty())
        o.insert(QStringLiteral("error"), QString::fromUtf8(p.Err + out));
    return o;
}
