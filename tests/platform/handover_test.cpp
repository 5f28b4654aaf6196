// Hand-overs from workers to the GUI thread: calls arrive in order and on
// the GUI thread, a receiver that went meanwhile gets nothing, and a call
// that waits gets the GUI thread's answer or its exception.

#include "platform/HandOver.h"

#include "support/QtTestMain.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>

#include <atomic>
#include <stdexcept>
#include <thread>

int main(int argc, char** argv)
{
    return borvik::test::RunAllTests<QCoreApplication>(argc, argv);
}

TEST(HandOver, PostedCallsRunInOrderOnTheGuiThreadUnlessTheReceiverWent)
{
    QObject kept;
    auto* gone = new QObject;
    QList<int> seen;
    bool allOnGui = true;
    std::thread worker([&] {
        for (int i = 0; i < 100; ++i)
            PostToGuiThread(i % 2 ? gone : &kept, [&, i] {
                allOnGui = allOnGui && QThread::currentThread() == QCoreApplication::instance()->thread();
                seen << i;
            });
        PostToGuiThread(nullptr, [&seen] { seen << -1; });
    });
    worker.join();
    delete gone; // before anything posted could run
    QList<int> even;
    for (int i = 0; i < 100; i += 2)
        even << i;
    EXPECT_TRUE(QTest::qWaitFor([&] { return seen.size() == even.size(); }, 5000));
    QCoreApplication::processEvents();
    EXPECT_EQ(seen, even);
    EXPECT_TRUE(allOnGui);
}

TEST(HandOver, AWaitingCallGetsTheAnswerOrTheException)
{
    int answer = 0;
    QString error;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        RunOnGuiThreadAndWait([&] { answer = QThread::currentThread() == QCoreApplication::instance()->thread() ? 42 : -1; });
        try {
            RunOnGuiThreadAndWait([] { throw std::runtime_error("refused"); });
        } catch (const std::runtime_error& e) {
            error = QString::fromLatin1(e.what());
        }
        done = true;
    });
    // The GUI thread keeps handling events while the worker waits.
    const bool ended = QTest::qWaitFor([&] { return done.load(); }, 5000);
    worker.join();
    EXPECT_TRUE(ended);
    EXPECT_EQ(answer, 42);
    EXPECT_EQ(error, "refused");

    // On the GUI thread itself the work runs in place.
    bool ran = false;
    RunOnGuiThreadAndWait([&ran] { ran = true; });
    EXPECT_TRUE(ran);
}
