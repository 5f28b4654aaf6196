#pragma once
// Reads the first sheet of a spreadsheet file as rows of cell texts: .xlsx
// (zip + XML) and .xls (BIFF, through freexl). The format is told by the
// file's first bytes, not by its name.
//
// Cell texts: dates "d.m.yyyy", times "h:nn:ss", date and time together
// "d.m.yyyy h:nn:ss", numbers as their shortest text with "." (1234.5,
// 42), formulas as their cached value, booleans "TRUE"/"FALSE". Rows keep
// their sheet position (an empty sheet row is an empty list); a row's
// cells keep their column position (gaps are empty texts).

#include <QString>
#include <QStringList>
#include <QVector>

struct TSheetData {
    QStringList SheetTitles;      // every sheet of the workbook, in order
    QVector<QStringList> Rows;    // the first sheet
    QString Error;                // non-empty when the file could not be read
    bool Ok() const { return Error.isEmpty(); }
};

// Reads FileName; on failure Error says why and Rows is empty.
TSheetData ReadSpreadsheet(const QString& FileName);
TSheetData ReadXlsx(const QString& FileName);
TSheetData ReadXls(const QString& FileName);

// The texts a cell gets (also used by the tests' tables).
QString SheetNumberText(double Value);
// Serial day number (days since 30.12.1899, fraction = time of day).
QString SheetDateText(double Serial, bool HasDate, bool HasTime);
