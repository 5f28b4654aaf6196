#include "exchange/FtpIndex.h"

#include "api/Cp1250.h"
#include "platform/Limits.h"

#include <QDir>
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
        Result.Error = QStringLiteral("Cannot create folder %1").arg(Folder);
        return Result;
    }
    if (!QFileInfo(Folder).isReadable()) {
        Result.Error = QStringLiteral("Cannot read folder %1").arg(Folder);
        return Result;
    }
    const QFileInfoList Entries = Dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& Info : Entries) {
        // Our own partial downloads are no files of the folder yet.
        if (Info.fileName().endsWith(QLatin1String(".part~")))
            continue;
        TMyFile File;
        File.FileName = Info.fileName();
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
    QString Text = QStringLiteral("<directory>\r");
    for (const TMyFile& File : Files)
        Text += QStringLiteral("<file n=\"%1\" d=\"%2\"/>\r").arg(Escaped(File.FileName), Escaped(File.DateText));
    Text += QStringLiteral("</directory>");
    return Cp1250Encode(Text);
}

TRemoteIndex ParseFtpIndex(const QByteArray& Bytes)
{
    TRemoteIndex Result;
    const QString Text = Cp1250Decode(Bytes);
    if (!Text.trimmed().isEmpty() && !Text.contains(QLatin1String("<directory"))) {
        Result.Error = QStringLiteral("The index is not a folder index");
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
            Result.Error = QStringLiteral("viac ako %1 súborov").arg(borvik::limits::FtpIndexEntries);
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
    // Only the path parts "." and ".." lead elsewhere: "x..y.png" and
    // "..hidden" are names like any other.
    if (Name.isEmpty() || Name == QLatin1String(".") || Name == QLatin1String("..") || Name.contains(u'/') ||
        Name.contains(u'\\') || Name.endsWith(QLatin1String(".part~")))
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
