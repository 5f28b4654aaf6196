// The entry point of every API test: a core application, and home folders
// redirected to a private temporary folder so that no test reads or writes
// the user's real files.

#include "support/QtTestMain.h"

#include <QCoreApplication>
#include <QTemporaryDir>

int main(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (home.path() + "/cache").toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toLocal8Bit());
    return borvik::test::RunAllTests<QCoreApplication>(argc, argv);
}
