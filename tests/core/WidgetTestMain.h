#pragma once
// main() of the core tests that need widgets (grid, bound controls): a
// QApplication, offscreen in ctest.

#include "support/QtTestMain.h"

#include <QApplication>

int main(int argc, char** argv)
{
    return borvik::test::RunAllTests<QApplication>(argc, argv);
}
