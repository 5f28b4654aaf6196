#include "api/OffGuiThread.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include <openssl/crypto.h>

#include <memory>

void RunOffGuiThread(const std::function<void()>& work)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) {
        work();
        return;
    }
    std::unique_ptr<QThread> worker(QThread::create([&work] {
        work();
        // OpenSSL's per-thread state goes now: the thread counts as
        // finished before its own clean-up has run, and a program ending
        // right after would leave that state behind.
        OPENSSL_thread_stop();
    }));
    QEventLoop loop;
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    worker->start();
    // The application quitting ends every local loop at once; the work still
    // has to finish before its caller's data may be touched again.
    while (!worker->isFinished())
        loop.exec();
    worker->wait();
}
