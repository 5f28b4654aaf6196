#include "shell/ImgThread.h"

TImgThread::TImgThread(const QString& Path, int Size, QObject* Parent)
    : QThread(Parent)
    , Path(Path)
    , Size(Size)
{
}

TImgThread::~TImgThread()
{
    wait();
}

void TImgThread::run()
{
    try {
        FSheet = LoadIconSheet(Path, Size);
    } catch (const std::exception& e) {
        FSheet = {};
        FSheet.Error = QString::fromLocal8Bit(e.what());
    } catch (...) {
        FSheet = {};
        FSheet.Error = QStringLiteral("The icon sheet could not be loaded.");
    }
}
