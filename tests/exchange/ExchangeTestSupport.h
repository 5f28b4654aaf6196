#pragma once
// What the exchange tests share: the spreadsheets written by an independent
// writer (make_sheets.py with openpyxl), made once per test program.

#include "support/QtTestMain.h"

#include <QDir>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

inline QString SheetsDir()
{
    static QTemporaryDir Dir;
    static const bool Made = [] {
        QProcess P;
        P.start(QStringLiteral("/usr/bin/python3"),
                {QStringLiteral(BORVIK_EXCHANGE_TESTS "/make_sheets.py"), Dir.path()});
        return P.waitForFinished(60000) && P.exitCode() == 0;
    }();
    EXPECT_TRUE(Made) << "make_sheets.py failed";
    return Dir.path();
}

inline QString SheetFile(const QString& Name)
{
    return SheetsDir() + u'/' + Name;
}
