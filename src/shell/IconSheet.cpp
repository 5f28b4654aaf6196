#include "shell/IconSheet.h"

#include <QFile>
#include <QRegularExpression>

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
            break;  // truncated chunk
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
    if (!Png.startsWith(PngSignature) || Png.size() < 33)
        return Png;
    const qsizetype afterIhdr = PngSignature.size() + 12 + qsizetype(readBE32(Png.constData() + 8));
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
    static const QRegularExpression separators(QStringLiteral("[;\\s]+"));
    return Text.split(separators, Qt::SkipEmptyParts);
}

TIconSheet DecodeIconSheet(const QByteArray& Png, int Size)
{
    TIconSheet sheet;
    QImage image;
    if (!image.loadFromData(Png, "PNG")) {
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
    return DecodeIconSheet(file.readAll(), Size);
}
