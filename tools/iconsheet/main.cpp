// borvik_iconsheet <names file> <font file> <output folder>
//
// Writes <output>/ICONS/icons.png (16 px cells) and <output>/ICONS/BIG/icons.png
// (32 px cells): one cell per line of the names file, the names in a "tEXt"
// chunk "icons". A line of the names file: "<name> <glyph code, hex> [#rrggbb]";
// "#" at the start of a line begins a comment.

#include "shell/IconSheet.h"

#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTextStream>

#include <cstdio>

namespace {

struct Glyph {
    QString name;
    char32_t code = 0;
    QColor colour;
};

bool readNames(const QString& path, QList<Glyph>& glyphs, QString& error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        error = QStringLiteral("can't read %1").arg(path);
        return false;
    }
    int lineNo = 0;
    QTextStream in(&file);
    while (!in.atEnd()) {
        ++lineNo;
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const QStringList parts = line.split(u' ', Qt::SkipEmptyParts);
        bool ok = false;
        Glyph g;
        g.name = parts.value(0);
        g.code = char32_t(parts.value(1).toUInt(&ok, 16));
        g.colour = QColor(parts.value(2, QStringLiteral("#555555")));
        if (parts.size() < 2 || !ok || !g.colour.isValid() || g.name.contains(u';')) {
            error = QStringLiteral("%1:%2: expected \"<name> <hex code> [#rrggbb]\"").arg(path).arg(lineNo);
            return false;
        }
        glyphs.append(g);
    }
    return true;
}

bool writeSheet(const QList<Glyph>& glyphs, const QString& family, int size, const QString& file, QString& error)
{
    QImage sheet(size * int(glyphs.size()), size, QImage::Format_ARGB32);
    sheet.fill(Qt::transparent);
    QPainter p(&sheet);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QFont font(family);
    font.setPixelSize(size * 7 / 8);
    p.setFont(font);
    QStringList names;
    for (int i = 0; i < glyphs.size(); ++i) {
        p.setPen(glyphs[i].colour);
        p.drawText(QRect(i * size, 0, size, size), Qt::AlignCenter, QString::fromUcs4(&glyphs[i].code, 1));
        names.append(glyphs[i].name);
    }
    p.end();

    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!sheet.save(&buffer, "PNG")) {
        error = QStringLiteral("can't encode the %1 px sheet").arg(size);
        return false;
    }
    png = AddPngTextChunk(png, "icons", names.join(u';').toLatin1());

    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(png) != png.size()) {
        error = QStringLiteral("can't write %1").arg(file);
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: borvik_iconsheet <names file> <font file> <output folder>\n");
        return 2;
    }
    QString error;
    QList<Glyph> glyphs;
    if (!readNames(args[1], glyphs, error)) {
        std::fprintf(stderr, "borvik_iconsheet: %s\n", qPrintable(error));
        return 1;
    }
    const int fontId = QFontDatabase::addApplicationFont(args[2]);
    const QStringList families = QFontDatabase::applicationFontFamilies(fontId);
    if (fontId < 0 || families.isEmpty()) {
        std::fprintf(stderr, "borvik_iconsheet: can't load the font %s\n", qPrintable(args[2]));
        return 1;
    }
    const QString out = args[3];
    if (!writeSheet(glyphs, families.first(), 16, out + QStringLiteral("/ICONS/icons.png"), error)
        || !writeSheet(glyphs, families.first(), 32, out + QStringLiteral("/ICONS/BIG/icons.png"), error)) {
        std::fprintf(stderr, "borvik_iconsheet: %s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
