#pragma once
// What every test main() shares: an application object of the given class
// (QApplication for widget tests, QCoreApplication otherwise) around
// GoogleTest, and readable QStrings in failure messages. Header-only, so
// tests that need no test server can use it too.

#include "platform/CNumbers.h"

#include <QString>
#include <gtest/gtest.h>

#include <ostream>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace borvik::test {

template <class Application>
int RunAllTests(int argc, char** argv)
{
    Application app(argc, argv);
    // As the program's start-up does: the application object has taken the
    // desktop's locale into the C library (the suite also runs on a Slovak
    // desktop).
    borvik::KeepCNumbers();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

} // namespace borvik::test
