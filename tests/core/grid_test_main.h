#pragma once
// main() of the grid tests: a QApplication (offscreen in ctest) around
// GoogleTest, so widgets, fonts and queued hand-overs work.

#include <QApplication>
#include <QString>
#include <gtest/gtest.h>

#include <ostream>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
