// The compound file container of XLS workbooks, read back by xlrd's own
// compound document reader: small, multi-sector and DIFAT-sized streams.
#include "ReportTestSupport.h"

#include "report/CompoundFile.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace borvik::report;

TEST(CompoundFile, StreamsOfEverySizeReadBackIntact)
{
    // The script reads each named stream with xlrd's compound document reader and prints its name,
    // length and SHA-1, one line per stream; its log goes to /dev/null so only those lines reach
    // the output compared below.
    const QString script = QStringLiteral(R"(
import sys, hashlib
from xlrd import compdoc
cd = compdoc.CompDoc(open(sys.argv[1], 'rb').read(), logfile=open('/dev/null', 'w'))
for name in sys.argv[2:]:
    data = cd.get_named_stream(name)
    print(name, len(data), hashlib.sha1(data).hexdigest())
)");
    QTemporaryDir dir;
    // 8 MiB needs more than the header's 109 FAT sectors.
    for (const int size : {100, 4096, 70000, 8 * 1024 * 1024}) {
        SCOPED_TRACE(size);
        QByteArray data(size, '\0');
        for (int i = 0; i < size; ++i)
            data[i] = char((qint64(i) * 7919) >> 3);
        // Streams under 4096 bytes come back zero-padded to 4096, so the 100-byte case expects a
        // length of 4096 and the hash of the padded copy.
        QByteArray padded = data;
        if (padded.size() < 4096)
            padded.append(QByteArray(4096 - padded.size(), '\0'));
        const QByteArray file = buildCompoundFile({{QStringLiteral("Workbook"), data}, {QStringLiteral("Other"), QByteArray("x")}, {QStringLiteral("\x05SummaryInformation"), QByteArray("y")}});
        // A compound file is made of whole 512-byte sectors.
        EXPECT_EQ(file.size() % 512, 0);
        const QString path = dir.filePath(QStringLiteral("c%1.bin").arg(size));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(file);
        f.close();
        QString err;
        const QString out = reporttest::RunTool(QStringLiteral("/usr/bin/python3"),
                                                {QStringLiteral("-c"), script, path, QStringLiteral("Workbook"), QStringLiteral("Other")}, &err);
        ASSERT_TRUE(err.isEmpty()) << err.toStdString();
        // The one-byte Other stream comes back padded to 4096 the same way.
        const QByteArray other = QByteArray("x") + QByteArray(4095, '\0');
        EXPECT_EQ(out.trimmed(),
                  QStringLiteral("Workbook %1 %2\nOther 4096 %3")
                      .arg(padded.size())
                      .arg(QString::fromLatin1(QCryptographicHash::hash(padded, QCryptographicHash::Sha1).toHex()),
                           QString::fromLatin1(QCryptographicHash::hash(other, QCryptographicHash::Sha1).toHex())));
    }
}
