#pragma once
// A guard between a stream of XML bytes and QXmlStreamReader. The reader
// collects a whole text node, attribute or comment in memory before it
// hands it on, however long it is (a 2 GiB cell text takes gigabytes), and
// keeps the names of every open element. This device passes the bytes on
// unchanged while it watches the markup: a run of text, a tag, a comment,
// a CDATA section or a processing instruction longer than MaxToken bytes,
// or elements nested deeper than MaxDepth, end the stream with an error
// (errorString(), and the property "failed" set true) before the reader
// has taken memory for it.
//
// A document type declaration ends the stream too: its entities would let a
// few bytes expand to gigabytes inside the reader, past every bound above,
// and no part the client reads has one. The stream also ends when the
// thread's work is cancelled (platform/Cancellation.h): every read passes
// at most ReadChunk bytes, so markup outside anything the caller looks at
// never keeps a cancelled read going.

#include <QIODevice>

#include <memory>

class TBoundedXmlDevice : public QIODevice {
public:
    TBoundedXmlDevice(std::unique_ptr<QIODevice> Source, qint64 MaxToken, int MaxDepth);
    ~TBoundedXmlDevice() override;
    bool isSequential() const override { return true; }
    static constexpr qint64 ReadChunk = 64 * 1024;
    // Why the stream ended early; empty while it is sound.
    QString Failure() const { return FFailure; }
    // Why a document type declaration is refused (also for the reader's
    // own DTD token, which a stream in UTF-16 reaches past this device).
    static QString DoctypeRefused();
    // The stream ended because the work was cancelled.
    bool Cancelled() const { return FCancelled; }

protected:
    qint64 readData(char* Data, qint64 MaxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    bool Scan(const char* Data, qint64 Size);
    qint64 Fail(const QString& Why);

    enum class State { Text, Open, Bang, BangDash, Tag, EndTag, Quote, Comment, CData, Pi };
    std::unique_ptr<QIODevice> FSource;
    qint64 FMaxToken;
    int FMaxDepth;
    State FState = State::Text;
    char FQuote = 0;
    char FPrev1 = 0, FPrev2 = 0; // the last bytes seen, for "-->", "]]>", "?>", "/>"
    qint64 FRun = 0;             // bytes of the current token
    int FDepth = 0;
    QString FFailure;
    bool FCancelled = false;
};
