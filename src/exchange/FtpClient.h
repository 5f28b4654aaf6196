#pragma once
// A small FTP client over libcurl for the folder synchronisation: log in,
// fetch a file into memory or into a local file, store a local file or
// bytes. Passive mode, binary transfers, 90 s per network operation, the
// connection kept between operations. Names are single file names in the
// login folder.

#include <QByteArray>
#include <QString>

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
    // NotFound is set when the server has no such file (login worked).
    bool Get(const QString& Name, QByteArray& Data, bool* NotFound = nullptr);
    // Into a temporary file beside Path, renamed over Path when complete.
    bool GetToFile(const QString& Name, const QString& Path);
    bool PutFile(const QString& Path, const QString& Name);
    bool PutData(const QString& Name, const QByteArray& Data);

    QString LastError() const { return FError; }
    // When set, transfers stop as soon as possible (another thread may set it).
    const std::atomic<bool>* Cancel = nullptr;

private:
    void* Prepare(const QString& Name);
    bool Perform(void* Curl);

    QString FServer, FUser, FPassword;
    int FPort;
    void* FCurl = nullptr;
    void* FMulti = nullptr;
    std::shared_ptr<struct TWatch> FWatch;  // the running transfer's progress
    QString FError;
    long FLastCode = 0;
};
