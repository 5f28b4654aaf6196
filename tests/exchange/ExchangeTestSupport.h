#pragma once
// What the exchange tests share: the spreadsheets written by an independent
// writer (make_sheets.py with openpyxl), made once per test program.

#include "support/ChildProgram.h"
#include "support/QtTestMain.h"

#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

inline QString SheetsDir()
{
    static QTemporaryDir Dir;
    static const bool Made = [] {
        return borvik::test::RunChild(QStringLiteral("/usr/bin/python3"),
                                      {QStringLiteral(BORVIK_EXCHANGE_TESTS "/make_sheets.py"), Dir.path()})
            .Ok();
    }();
    EXPECT_TRUE(Made) << "make_sheets.py failed";
    return Dir.path();
}

inline QString SheetFile(const QString& Name)
{
    return SheetsDir() + u'/' + Name;
}
