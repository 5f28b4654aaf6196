#pragma once
// Exported files read back by programs that are not ours: pdftotext and
// pdfinfo (poppler-utils), openpyxl and xlrd (/usr/bin/python3), unrtf.

#include "support/ChildProgram.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

// The standard output of a program; empty (and a test failure) when it
// did not run to a clean end.
inline QString Run(const QString& Program, const QStringList& Args)
{
    const borvik::test::ChildResult p = borvik::test::RunChild(Program, Args);
    if (!p.Ok()) {
        ADD_FAILURE() << Program.toStdString() << " failed: " << p.Err.toStdString();
        return QString();
    }
    return QString::fromUtf8(p.Out);
}

inline QString PdfText(const QString& File)
{
    return Run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), File, QStringLiteral("-")});
}

inline QString PdfInfo(const QString& File)
{
    return Run(QStringLiteral("pdfinfo"), {File});
}

inline QString RtfText(const QString& File)
{
    return Run(QStringLiteral("unrtf"), {QStringLiteral("--text"), File});
}

// Every cell text of every sheet of a workbook, one per line.
inline QString SheetCells(const QString& File)
{
    const bool xls = File.endsWith(QStringLiteral(".xls"));
    const QString script = xls ? QStringLiteral(
                               "import sys, xlrd\n"
                               "b = xlrd.open_workbook(sys.argv[1])\n"
                               "for s in b.sheets():\n"
                               "    for r in range(s.nrows):\n"
                               "        for c in s.row_values(r):\n"
                               "            if c != '': print(c)\n")
                               : QStringLiteral(
                                   "import sys, openpyxl\n"
                                   "b = openpyxl.load_workbook(sys.argv[1])\n"
                                   "for s in b.worksheets:\n"
                                   "    for row in s.iter_rows(values_only=True):\n"
                                   "        for c in row:\n"
                                   "            if c is not None: print(c)\n");
    return Run(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, File});
}
