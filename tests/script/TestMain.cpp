#include "support/QtTestMain.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    return borvik::test::RunAllTests<QCoreApplication>(argc, argv);
}
