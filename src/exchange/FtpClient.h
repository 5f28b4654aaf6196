#pragma once
// A small FTP client over libcurl for the folder synchronisation: log in,
// fetch a file into memory or into a local file, store a local file or
// bytes. Passive mode, binary transfers, 90 s per network operation, the
// connection kept between operations. Names are paths below the login
// folder ("a.png", "fotky/a.png"); a store makes the sub-folders it needs.
//
// A file fetched into memory is held to a size limit (declared and
// received); a transfer slower than the low-speed limit ends; Cancel, the
// thread's cancel scopes and the program's shutdown end a transfer within
// limits::CancelPollMs.

#include <QByteArray>
#include <QString>

#include "platform/Limits.h"

#include <atomic>
#include <memory>

class TFtpClient {
public:
    TFtpClient(const QString& Server, const QString& User, const QString& Password, int Port);
    ~TFtpClient();
    TFtpClient(const TFtpClient&) = delete;
    TFtpClient& operator=(const TFtpClient&) = delete;

    // The port: BORVIK_FTP_PORT, else the build's.
    static int DefaultPort();

    bool Login();
    // NotFound is set when the server has no such file (login worked); a
    // file larger than MaxBytes fails (LastError says so).
    bool Get(const QString& Name, QByteArray& Data, bool* NotFound = nullptr,
             qint64 MaxBytes = borvik::limits::FtpIndexBytes);
    // Into a temporary file beside Path, renamed over Path when complete.
    bool GetToFile(const QString& Name, const QString& Path);
    bool PutFile(const QString& Path, const QString& Name);
    bool PutData(const QString& Name, const QByteArray& Data);

    QString LastError() const { return FError; }
    // When set, transfers stop as soon as possible (another thread may set it).
    const std::atomic<bool>* Cancel = nullptr;
    qint64 LowSpeedBytes = borvik::limits::LowSpeedBytes;
    int LowSpeedSeconds = borvik::limits::LowSpeedSeconds;

private:
    // False, with the reason in LastError, when there is no handle (the
    // HTTP module could not be loaded).
    bool Ready();
    void* Prepare(const QString& Name);
    bool Perform(void* Curl, qint64 MaxDownload = -1);

    QString FServer, FUser, FPassword;
    int FPort;
    void* FCurl = nullptr;
    void* FMulti = nullptr;
    std::shared_ptr<struct TWatch> FWatch; // the running transfer's progress
    QString FError;
    QString FMissing;
    long FLastCode = 0;
};
