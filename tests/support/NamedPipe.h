#pragma once
// A named pipe that nobody writes, for the readers that must refuse one:
// opening it to read waits for a writer for good. So that a reader that
// does wait fails its test instead of holding the suite, the pipe lets a
// waiting reader go after a long while and says so (Released).

#include <QFile>
#include <QString>

#include <atomic>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace borvik::test {

class TNamedPipe {
public:
    explicit TNamedPipe(const QString& Path) : FPath(QFile::encodeName(Path))
    {
        FMade = ::mkfifo(FPath.constData(), 0600) == 0;
        FValve = std::thread([this] {
            for (int Waited = 0; Waited < 300 && !FDone; ++Waited)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (FDone)
                return;
            // Succeeds only when a reader waits on the other end.
            const int Fd = ::open(FPath.constData(), O_WRONLY | O_NONBLOCK);
            if (Fd >= 0) {
                FReleased = true;
                ::close(Fd);
            }
        });
    }
    ~TNamedPipe()
    {
        FDone = true;
        FValve.join();
        ::unlink(FPath.constData());
    }
    TNamedPipe(const TNamedPipe&) = delete;
    TNamedPipe& operator=(const TNamedPipe&) = delete;

    bool Made() const { return FMade; }
    bool Released() const { return FReleased; }

private:
    QByteArray FPath;
    bool FMade = false;
    std::atomic<bool> FDone{false};
    std::atomic<bool> FReleased{false};
    std::thread FValve;
};

} // namespace borvik::test
