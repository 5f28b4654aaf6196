#include "shell/ImgThread.h"

#include "platform/HandOver.h"

TImgThread::TImgThread(const QString& Path, int Size, QObject* Parent)
    : QObject(Parent)
    , Path(Path)
    , Size(Size)
{
}

TImgThread::~TImgThread()
{
    if (FThread.joinable())
        FThread.join();
}

void TImgThread::start()
{
    if (FThread.joinable())
        return;
    FThread = std::thread([this, Path = Path, Size = Size] {
        TIconSheet Loaded;
        try {
            Loaded = LoadIconSheet(Path, Size);
        } catch (const std::exception& e) {
            Loaded = {};
            Loaded.Error = QString::fromLocal8Bit(e.what());
        } catch (...) {
            Loaded = {};
            Loaded.Error = QStringLiteral("The icon sheet could not be loaded.");
        }
        PostToGuiThread(this, [this, Loaded] {
            if (FThread.joinable())
                FThread.join();
            FSheet = Loaded;
            emit finished();
        });
    });
}
