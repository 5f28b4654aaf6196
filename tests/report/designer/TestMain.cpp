// The entry point of the report designer's widget tests.

#include "support/CoreWidgetMain.h"

int main(int argc, char** argv)
{
    return borvik::test::CoreWidgetTestMain(argc, argv);
}
