#pragma once
// Reading ZIP archives (spreadsheets, the update archive) through the same
// minizip the XLSX writer uses. QuaZip is not used: it exports minizip's
// function names from its own copy, and with both in one program the
// writer's calls ended up in QuaZip's copy and crashed.

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QStringList>

#include <memory>

class TZipArchive {
public:
    explicit TZipArchive(const QString& FileName);
    ~TZipArchive();
    TZipArchive(const TZipArchive&) = delete;
    TZipArchive& operator=(const TZipArchive&) = delete;

    bool IsOpen() const { return FZip != nullptr; }
    // The names of every entry, in archive order.
    QStringList Names() const;
    // The entry as a read-only device streaming its inflated bytes, or null
    // when there is no such entry. One entry at a time: open the next only
    // after the previous device is gone. Damaged data or a wrong checksum
    // show as a read error (read() answers -1).
    std::unique_ptr<QIODevice> Open(const QString& Name, Qt::CaseSensitivity Case);
    // The whole entry into Out: false when it is missing, damaged, of
    // another size than its header says, or fails its checksum.
    bool ReadAll(const QString& Name, Qt::CaseSensitivity Case, QByteArray& Out);

private:
    void* FZip = nullptr;
};
