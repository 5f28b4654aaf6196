#pragma once
// Shared by the libFuzzer targets: the input as bytes and as text, and a Qt
// application made once per process (offscreen, so widget targets run
// without a display).

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

inline QByteArray FuzzBytes(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

inline QString FuzzText(const uint8_t* data, size_t size)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
}

// Makes the application of type App once; argv stays valid for its life.
template <class App>
void FuzzApplication()
{
    static App* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "fuzz";
        static char* argv[] = {name, nullptr};
        return new App(argc, argv);
    }();
    (void)app;
}
