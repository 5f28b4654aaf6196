#pragma once
// main() of the binding and bound-control tests: their widgets need a
// QApplication (offscreen in ctest).

#include "support/QtTestMain.h"

#include <QApplication>

int main(int argc, char** argv)
{
    return borvik::test::RunAllTests<QApplication>(argc, argv);
}
