// The entry point of the designers tests.

#include "support/CoreWidgetMain.h"

int main(int argc, char** argv)
{
    return borvik::test::CoreWidgetTestMain(argc, argv);
}
