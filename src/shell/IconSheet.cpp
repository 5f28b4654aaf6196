#include "shell/IconSheet.h"

#include "platform/BoundedRead.h"
#include "platform/Limits.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

#include <array>

namespace {

const QByteArray PngSignature("\x89PNG\r\n\x1a\n", 8);

quint32 readBE32(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return (quint32(u[0]) << 24) | (quint32(u[1]) << 16) | (quint32(u[2]) << 8) | quint32(u[3]);
}

void appendBE32(QByteArray& out, quint32 v)
{
    out.append(char((v >> 24) & 0xff));
    out.append(char((v >> 16) & 0xff));
    out.append(char((v >> 8) & 0xff));
    out.append(char(v & 0xff));
}

quint32 crc32(const QByteArray& data)
{
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    quint32 c = 0xffffffffu;
    for (char ch : data)
        c = table[(c ^ quint8(ch)) & 0xff] ^ (c >> 8);
    return c ^ 0xffffffffu;
}

// A sheet is a row of small icons: this many pixels is far beyond any real
// one, and still a bounded decode for a hostile file.
constexpr qint64 kMaxSheetPixels = borvik::limits::IconSheetPixels;
constexpr qint64 kMaxSheetBytes = borvik::limits::IconSheetBytes;

// The PNG decoder trusts a chunk's length and allocates for it before it
// notices the file is short. The chunks are walked here first: each one must
// lie inside the file, the header must be a plain IHDR of this sheet's height
// and a bounded width, and the image must end with IEND.
QString pngStructureError(const QByteArray& Png, int Size)
{
    const QString notPng = QStringLiteral("The icon sheet is not a readable PNG image.");
    if (!Png.startsWith(PngSignature) || Png.size() < 8 + 25 || Png.size() > kMaxSheetBytes)
        return notPng;
    if (readBE32(Png.constData() + 8) != 13 || Png.mid(12, 4) != "IHDR")
        return notPng;
    const quint32 width = readBE32(Png.constData() + 16), height = readBE32(Png.constData() + 20);
    if (width == 0 || height == 0 || width > 0x7fffffffu || height > 0x7fffffffu)
        return notPng;
    if (qint64(height) != Size)
        return QStringLiteral("The icon sheet is %1 pixels high, %2 expected.").arg(height).arg(Size);
    if (qint64(width) * qint64(height) > kMaxSheetPixels)
        return QStringLiteral("The icon sheet is %1 pixels wide, too wide to load.").arg(width);
    qsizetype pos = PngSignature.size();
    while (pos + 12 <= Png.size()) {
        const quint32 length = readBE32(Png.constData() + pos);
        if (qint64(length) > Png.size() - pos - 12)
            return notPng; // a chunk claims more than the file holds
        if (Png.mid(pos + 4, 4) == "IEND")
            return QString();
        pos += 12 + qsizetype(length);
    }
    return notPng; // cut short before IEND
}

} // namespace

QList<QPair<QByteArray, QByteArray>> PngTextChunks(const QByteArray& Png)
{
    QList<QPair<QByteArray, QByteArray>> result;
    if (!Png.startsWith(PngSignature))
        return result;
    qsizetype pos = PngSignature.size();
    while (pos + 12 <= Png.size()) {
        const quint32 length = readBE32(Png.constData() + pos);
        const QByteArray type = Png.mid(pos + 4, 4);
        if (qint64(length) > Png.size() - pos - 12)
            break; // truncated chunk
        if (type == "tEXt") {
            const QByteArray body = Png.mid(pos + 8, length);
            const qsizetype zero = body.indexOf('\0');
            if (zero > 0)
                result.append({body.left(zero), body.mid(zero + 1)});
        }
        if (type == "IEND")
            break;
        pos += 12 + qsizetype(length);
    }
    return result;
}

QByteArray AddPngTextChunk(const QByteArray& Png, const QByteArray& Keyword, const QByteArray& Text)
{
    // The chunk goes after IHDR, whose length is fixed: a header claiming
    // another length is no PNG to extend (it would place the chunk anywhere,
    // padding the output up to gigabytes).
    if (!Png.startsWith(PngSignature) || Png.size() < 33 || readBE32(Png.constData() + 8) != 13
        || Png.mid(12, 4) != "IHDR")
        return Png;
    const qsizetype afterIhdr = PngSignature.size() + 12 + 13;
    QByteArray typeAndBody = "tEXt" + Keyword + '\0' + Text;
    QByteArray chunk;
    appendBE32(chunk, quint32(typeAndBody.size() - 4));
    chunk += typeAndBody;
    appendBE32(chunk, crc32(typeAndBody));
    QByteArray out = Png;
    out.insert(afterIhdr, chunk);
    return out;
}

QStringList SplitIconNames(const QString& Text)
{
    // By hand: a regular expression here was the only one before the login
    // window painted, and its engine's start cost memory of its own.
    QStringList names;
    qsizetype start = -1;
    for (qsizetype i = 0; i <= Text.size(); ++i) {
        const bool separator = i == Text.size() || Text[i] == u';' || Text[i].isSpace();
        if (separator && start >= 0) {
            names.append(Text.mid(start, i - start));
            start = -1;
        } else if (!separator && start < 0) {
            start = i;
        }
    }
    return names;
}

TIconSheet DecodeIconSheet(const QByteArray& Png, int Size)
{
    TIconSheet sheet;
    sheet.Error = pngStructureError(Png, Size);
    if (!sheet.Error.isEmpty())
        return sheet;
    // PNG only: a reader left to guess asks every image plugin installed
    // (SVG, JPEG, ...) first, loading each with its libraries.
    QByteArray bytes = Png;
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer, "PNG");
    reader.setAutoDetectImageFormat(false);
    QImage image;
    if (!reader.read(&image)) {
        sheet.Error = QStringLiteral("The icon sheet is not a readable PNG image.");
        return sheet;
    }
    if (image.height() != Size) {
        sheet.Error = QStringLiteral("The icon sheet is %1 pixels high, %2 expected.").arg(image.height()).arg(Size);
        return sheet;
    }
    image = image.convertToFormat(QImage::Format_ARGB32);
    const int cells = image.width() / Size;
    bool found = false;
    for (const auto& [keyword, text] : PngTextChunks(Png)) {
        if (QString::fromLatin1(keyword).compare(QLatin1String("icons"), Qt::CaseInsensitive) != 0)
            continue;
        found = true;
        const QStringList names = SplitIconNames(QString::fromLatin1(text));
        // Each chunk names the sheet's cells from the first one on.
        for (int i = 0; i < names.size(); ++i) {
            const QString& name = names[i];
            if (i >= cells) {
                sheet.Error = QStringLiteral("The icon sheet names more icons than its %1 cells; \"%2\" and later names skipped.")
                                  .arg(cells)
                                  .arg(name);
                return sheet;
            }
            sheet.Icons.append(image.copy(i * Size, 0, Size, Size));
            sheet.Names.append(name);
        }
    }
    if (!found)
        sheet.Error = QStringLiteral("The icon sheet has no \"icons\" text chunk.");
    return sheet;
}

TIconSheet LoadIconSheet(const QString& Folder, int Size)
{
    QFile file(Folder + QStringLiteral("/icons.png"));
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly)) {
        TIconSheet sheet;
        sheet.Error = QStringLiteral("Can't read %1.").arg(file.fileName());
        return sheet;
    }
    if (file.size() > kMaxSheetBytes) {
        TIconSheet sheet;
        sheet.Error = QStringLiteral("The icon sheet is not a readable PNG image.");
        return sheet;
    }
    return DecodeIconSheet(borvik::ReadAtMost(file, kMaxSheetBytes), Size);
}
