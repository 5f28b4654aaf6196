/*
 * Lists and reads the entries of a ZIP file through minizip, using one handle opened in the
 * constructor. FZip is null when that open failed, and every method then answers empty, null or
 * false. Open moves minizip's single current-entry state onto the named entry and hands it to a
 * TZipEntryDevice, which streams the entry and closes it. ReadAll locates, opens, reads and closes
 * its entry itself. Because both work through that one current-entry state, entries are taken one
 * at a time.
 */
#include "exchange/ZipArchive.h"

#include <QFile>

#include <algorithm>

#include <unzip.h>

namespace {

// One entry of an open archive; closing it checks the entry's CRC.
class TZipEntryDevice : public QIODevice {
public:
    explicit TZipEntryDevice(unzFile Zip) : FZip(Zip) { QIODevice::open(QIODevice::ReadOnly); }
    ~TZipEntryDevice() override { close(); }

    bool isSequential() const override { return true; }

    // The entry is closed only while FOpen is set. A close after readData already closed it at the
    // end, or the destructor's close after an explicit one, therefore never closes it twice.
    void close() override
    {
        if (FOpen) {
            FOpen = false;
            unzCloseCurrentFile(FZip);
        }
        QIODevice::close();
    }

protected:
    qint64 readData(char* Data, qint64 MaxSize) override
    {
        if (!FOpen || FFailed)
            return -1;
        // unzReadCurrentFile takes an unsigned count and returns an int, so each call is capped at
        // 1 MiB and a larger request simply gets fewer bytes.
        const int Chunk = int(std::min<qint64>(MaxSize, 1 << 20));
        const int Got = unzReadCurrentFile(FZip, Data, unsigned(Chunk));
        if (Got < 0) {
            FFailed = true;
            setErrorString(QStringLiteral("The archive entry is damaged"));
            return -1;
        }
        // Got is 0 once the entry is exhausted. Closing then lets minizip compare the CRC, and
        // FChecked allows only one attempt. Afterwards FOpen is false, so any later read answers
        // -1.
        if (Got == 0 && !FChecked) {
            // At the end the entry's checksum is known: a mismatch is damage.
            FChecked = true;
            const int Rc = unzCloseCurrentFile(FZip);
            FOpen = false;
            if (Rc != UNZ_OK) {
                FFailed = true;
                setErrorString(QStringLiteral("The archive entry is damaged"));
                return -1;
            }
        }
        return Got;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    unzFile FZip;
    bool FOpen = true;
    bool FChecked = false;
    bool FFailed = false;
};

} // namespace

TZipArchive::TZipArchive(const QString& FileName)
{
    FZip = unzOpen64(QFile::encodeName(FileName).constData());
}

TZipArchive::~TZipArchive()
{
    if (FZip)
        unzClose(static_cast<unzFile>(FZip));
}

QStringList TZipArchive::Names() const
{
    QStringList Out;
    if (!FZip)
        return Out;
    auto* Zip = static_cast<unzFile>(FZip);
    for (int Rc = unzGoToFirstFile(Zip); Rc == UNZ_OK; Rc = unzGoToNextFile(Zip)) {
        char Name[1024];
        unz_file_info64 Info;
        if (unzGetCurrentFileInfo64(Zip, &Info, Name, sizeof Name, nullptr, 0, nullptr, 0) != UNZ_OK)
            break;
        // Bit 11: the name is UTF-8; older archives use the DOS code page,
        // which matches UTF-8 for the ASCII names these archives hold.
        Out << QString::fromUtf8(Name);
    }
    return Out;
}

std::unique_ptr<QIODevice> TZipArchive::Open(const QString& Name, Qt::CaseSensitivity Case)
{
    if (!FZip)
        return nullptr;
    auto* Zip = static_cast<unzFile>(FZip);
    if (unzLocateFile(Zip, Name.toUtf8().constData(), Case == Qt::CaseSensitive ? 1 : 2) != UNZ_OK)
        return nullptr;
    if (unzOpenCurrentFile(Zip) != UNZ_OK)
        return nullptr;
    return std::make_unique<TZipEntryDevice>(Zip);
}

bool TZipArchive::ReadAll(const QString& Name, Qt::CaseSensitivity Case, QByteArray& Out)
{
    Out.clear();
    if (!FZip)
        return false;
    auto* Zip = static_cast<unzFile>(FZip);
    if (unzLocateFile(Zip, Name.toUtf8().constData(), Case == Qt::CaseSensitive ? 1 : 2) != UNZ_OK)
        return false;
    unz_file_info64 Info;
    // Entries claiming more than 2 GiB are refused before any memory is reserved. A header size of
    // 3 GiB, for example, returns false without opening the entry.
    if (unzGetCurrentFileInfo64(Zip, &Info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK
        || Info.uncompressed_size > quint64(1) << 31 || unzOpenCurrentFile(Zip) != UNZ_OK)
        return false;
    Out.resize(qsizetype(Info.uncompressed_size));
    qsizetype Done = 0;
    bool Ok = true;
    // A read returning 0 or an error before Out is full means the entry is shorter than its header
    // claims, which leaves Ok false. A zero-size entry skips the loop.
    while (Ok && Done < Out.size()) {
        const int Got = unzReadCurrentFile(Zip, Out.data() + Done, unsigned(std::min<qsizetype>(Out.size() - Done, 1 << 20)));
        Ok = Got > 0;
        Done += Got > 0 ? Got : 0;
    }
    // Nothing may follow the size the header gave; the checksum is checked
    // when the entry is closed after all of it was read.
    char Extra;
    Ok = Ok && unzReadCurrentFile(Zip, &Extra, 1) == 0;
    // The close is evaluated before Ok, so the entry is closed even after a failed read, and its
    // result carries minizip's CRC verdict.
    Ok = unzCloseCurrentFile(Zip) == UNZ_OK && Ok;
    if (!Ok)
        Out.clear();
    return Ok;
}
