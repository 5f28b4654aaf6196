#include "exchange/FtpIndex.h"

#include "api/Cp1250.h"
#include "api/CrmApi.h"
#include "platform/Limits.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

QString FtpDateText(const QDateTime& When)
{
    return When.toString(QStringLiteral("dd.MM.yy hh:mm"));
}

QDateTime FtpDateFromText(const QString& Text)
{
    static const QRegularExpression Re(
        QStringLiteral("^\\s*(\\d{1,2})\\.(\\d{1,2})\\.(\\d{2}|\\d{4})(?:\\s+(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?)?\\s*$"));
    const QRegularExpressionMatch M = Re.match(Text);
    if (!M.hasMatch())
        return QDateTime();
    int Year = M.captured(3).toInt();
    if (M.captured(3).size() == 2)
        Year += Year < 50 ? 2000 : 1900;
    const QDate Date(Year, M.captured(2).toInt(), M.captured(1).toInt());
    const QTime Time(M.captured(4).toInt(), M.captured(5).toInt(), M.captured(6).toInt());
    if (!Date.isValid() || !Time.isValid())
        return QDateTime();
    return QDateTime(Date, Time);
}

TLocalListing ListLocalFolder(const QString& Folder)
{
    TLocalListing Result;
    QDir Dir(Folder);
    if (!Dir.exists() && !QDir().mkpath(Folder)) {
        Result.Error = TranslateText(QStringLiteral("Priečinok %1 sa nedá vytvoriť")).arg(Folder);
        return Result;
    }
    if (!QFileInfo(Folder).isReadable()) {
        Result.Error = TranslateText(QStringLiteral("Priečinok %1 sa nedá prečítať")).arg(Folder);
        return Result;
    }
    // Sub-folders included: a file below one is listed by its path from
    // the folder ("fotky/a.png"). Links to folders are not followed, so a
    // link back up cannot make the listing endless.
    QDirIterator It(Folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    QList<QFileInfo> Entries;
    while (It.hasNext()) {
        It.next();
        Entries << It.fileInfo();
    }
    std::sort(Entries.begin(), Entries.end(), [&](const QFileInfo& A, const QFileInfo& B) {
        return Dir.relativeFilePath(A.filePath()) < Dir.relativeFilePath(B.filePath());
    });
    for (const QFileInfo& Info : Entries) {
        // Our own partial downloads are no files of the folder yet.
        if (Info.fileName().endsWith(QLatin1String(".part~")))
            continue;
        TMyFile File;
        File.FileName = Dir.relativeFilePath(Info.filePath());
        File.Date = Info.lastModified();
        File.DateText = FtpDateText(File.Date);
        Result.Files << File;
    }
    Result.Ok = true;
    return Result;
}

namespace {

QString Escaped(QString Text)
{
    Text.replace(u'&', QLatin1String("&amp;"));
    Text.replace(u'<', QLatin1String("&lt;"));
    Text.replace(u'>', QLatin1String("&gt;"));
    Text.replace(u'"', QLatin1String("&quot;"));
    return Text;
}

QString Unescaped(QString Text)
{
    Text.replace(QLatin1String("&lt;"), QLatin1String("<"));
    Text.replace(QLatin1String("&gt;"), QLatin1String(">"));
    Text.replace(QLatin1String("&quot;"), QLatin1String("\""));
    Text.replace(QLatin1String("&apos;"), QLatin1String("'"));
    Text.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return Text;
}

} // namespace

QByteArray BuildFtpIndex(const QList<TMyFile>& Files)
{
    // The bytes stay windows-1250, as every index before; the declaration
    // names that code page, so standard XML readers take the file.
    QString Text = QStringLiteral("<?xml version=\"1.0\" encoding=\"windows-1250\"?>\r<directory>\r");
    for (const TMyFile& File : Files)
        Text += QStringLiteral("<file n=\"%1\" d=\"%2\"/>\r").arg(Escaped(File.FileName), Escaped(File.DateText));
    Text += QStringLiteral("</directory>");
    return Cp1250Encode(Text);
}

TRemoteIndex ParseFtpIndex(const QByteArray& Bytes)
{
    TRemoteIndex Result;
    // With a declaration the text is in the code page it names (UTF-8, or
    // the windows-1250 we write); without one, as older indexes, windows-1250.
    static const QRegularExpression Declaration(
        QStringLiteral("^\\s*<\\?xml[^>]*encoding\\s*=\\s*[\"']([A-Za-z0-9_.:-]+)[\"']"));
    const QString Head = QString::fromLatin1(Bytes.left(200));
    const QString Encoding = Declaration.match(Head).captured(1).toLower();
    const bool Utf8 = Bytes.startsWith("\xEF\xBB\xBF") || Encoding == u"utf-8" || Encoding == u"utf8";
    const QString Text = Utf8 ? QString::fromUtf8(Bytes.startsWith("\xEF\xBB\xBF") ? Bytes.mid(3) : Bytes)
                              : Cp1250Decode(Bytes);
    if (!Text.trimmed().isEmpty() && !Text.contains(QLatin1String("<directory"))) {
        Result.Error = TranslateText(QStringLiteral("Súbor nie je zoznamom priečinka"));
        return Result;
    }
    // Empty "file" elements; their attributes in any order. Values are read
    // up to the next quote, so the raw "<", ">" and "&" of older indexes
    // stay part of the name (a raw '"' cannot be told from the value's end).
    static const QRegularExpression Element(QStringLiteral("<file(\\s(?:[^\"<>]|\"[^\"]*\")*?)/>"));
    static const QRegularExpression Attribute(QStringLiteral("([A-Za-z_]+)\\s*=\\s*\"([^\"]*)\""));
    auto It = Element.globalMatch(Text);
    while (It.hasNext()) {
        const QRegularExpressionMatch M = It.next();
        QString Name, Date;
        bool HasName = false, HasDate = false;
        auto A = Attribute.globalMatch(M.captured(1));
        while (A.hasNext()) {
            const QRegularExpressionMatch Am = A.next();
            if (Am.captured(1) == QLatin1String("n"))
                Name = Unescaped(Am.captured(2)), HasName = true;
            else if (Am.captured(1) == QLatin1String("d"))
                Date = Unescaped(Am.captured(2)), HasDate = true;
        }
        if (!HasName || !HasDate)
            continue;
        if (Result.Files.size() + Result.Refused.size() >= borvik::limits::FtpIndexEntries) {
            Result.Files.clear();
            Result.Refused.clear();
            Result.Error = TranslateText(QStringLiteral("viac ako %1 súborov")).arg(borvik::limits::FtpIndexEntries);
            return Result;
        }
        if (!IsSafeRemoteName(Name)) {
            Result.Refused << Name;
            continue;
        }
        TMyFile File;
        File.FileName = Name;
        File.DateText = Date;
        File.Date = FtpDateFromText(Date);
        if (!File.Date.isValid())
            File.Date = QDateTime::currentDateTime();
        Result.Files << File;
    }
    Result.Ok = true;
    return Result;
}

bool IsSafeRemoteName(const QString& Name)
{
    // A file of a sub-folder is named by its path with "/". Only the path
    // parts "." and ".." (and an empty one: "/x", "a//b") lead elsewhere:
    // "x..y.png" and "..hidden" are names like any other.
    if (Name.isEmpty() || Name.contains(u'\\') || Name.endsWith(QLatin1String(".part~")))
        return false;
    for (const QStringView Part : QStringView(Name).split(u'/'))
        if (Part.isEmpty() || Part == u"." || Part == u"..")
            return false;
    for (QChar C : Name)
        if (C.unicode() < 0x20)
            return false;
    return true;
}

QList<TMyFile> MissingOn(const QList<TMyFile>& From, const QList<TMyFile>& To)
{
    QSet<QString> Keys;
    for (const TMyFile& F : To)
        Keys.insert(F.Key());
    QList<TMyFile> Result;
    for (TMyFile F : From)
        if (!Keys.contains(F.Key())) {
            F.NeedSync = true;
            Result << F;
        }
    std::stable_sort(Result.begin(), Result.end(), [](const TMyFile& A, const TMyFile& B) { return A.Key() < B.Key(); });
    return Result;
}
