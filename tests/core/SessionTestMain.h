#pragma once
// main() of the core tests that need no widgets: a core application.

#include "support/QtTestMain.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    return borvik::test::RunAllTests<QCoreApplication>(argc, argv);
}
