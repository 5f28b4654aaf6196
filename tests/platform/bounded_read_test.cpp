// Whole-file reads under a limit: what a file holds comes back, a file past
// the limit (or one that grows past it while it is read) is refused, and
// memory is asked for the file's bytes, never for the limit.

#include "platform/BoundedRead.h"

#include "support/QtTestMain.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>

int main(int argc, char** argv)
{
    return borvik::test::RunAllTests<QCoreApplication>(argc, argv);
}

namespace {

// A file of Data (or a pipe) that notes the largest read asked of it. It
// may say it holds fewer bytes than it gives, as a file still being written.
class TCountingDevice : public QIODevice {
public:
    QByteArray Data;
    qint64 Said = -1; // the size it says it has; -1: Data's size
    bool Pipe = false;
    qint64 Largest = 0;

    bool isSequential() const override { return Pipe; }
    qint64 size() const override { return Pipe ? 0 : Said >= 0 ? Said : Data.size(); }

protected:
    qint64 readData(char* out, qint64 max) override
    {
        Largest = std::max(Largest, max);
        const qint64 n = std::min<qint64>(max, Data.size() - FAt);
        std::copy_n(Data.constData() + FAt, n, out);
        FAt += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    qint64 FAt = 0;
};

} // namespace

TEST(BoundedRead, ReadsWhatTheDeviceHoldsAndAsksNoMoreMemoryThanThat)
{
    constexpr qint64 Limit = 64 * 1024 * 1024;
    constexpr qint64 Piece = 64 * 1024;
    struct Case {
        const char* name;
        qint64 bytes;
        qint64 said; // -1: the truth
        bool pipe;
        qint64 limit;
        qint64 expected; // bytes back (limit + 1: past the limit)
    } cases[] = {
        {"a small file", 3000, -1, false, Limit, 3000},
        {"an empty file", 0, -1, false, Limit, 0},
        {"a file at its limit", 5000, -1, false, 5000, 5000},
        {"a file that grows past its limit while read", 9000, 100, false, 5000, 5001},
        {"a file that grows while read", 3000, 100, false, Limit, 3000},
        {"a pipe", 300000, -1, true, Limit, 300000},
        {"a pipe past its limit", 300000, -1, true, 200000, 200001},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TCountingDevice device;
        device.Data = QByteArray(qsizetype(c.bytes), 'x');
        device.Said = c.said;
        device.Pipe = c.pipe;
        ASSERT_TRUE(device.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
        const QByteArray read = borvik::ReadAtMost(device, c.limit);
        EXPECT_EQ(read.size(), c.expected);
        EXPECT_EQ(read, device.Data.left(read.size()));
        // Never the limit itself: a 3 KB file once took 64 MB.
        EXPECT_LE(device.Largest, std::max(c.said >= 0 ? c.said : c.bytes, qint64(0)) + 1 + Piece);
    }
}

TEST(BoundedRead, WholeFilesPastTheirLimitAreRefused)
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("f.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("0123456789");
    file.close();
    QByteArray bytes;
    EXPECT_EQ(borvik::ReadWholeFile(file, bytes, 10), borvik::TReadResult::Ok);
    EXPECT_EQ(bytes, QByteArray("0123456789"));
    file.close();
    EXPECT_EQ(borvik::ReadWholeFile(file, bytes, 9), borvik::TReadResult::TooLarge);
    EXPECT_TRUE(bytes.isEmpty());
    QFile missing(dir.filePath(QStringLiteral("none.txt")));
    EXPECT_EQ(borvik::ReadWholeFile(missing, bytes), borvik::TReadResult::CannotOpen);
}
