#pragma once
// Icon sheets: one PNG per icon size, the icons side by side in one row
// (icon i is the square cell whose left edge is at i * height), the icon
// names in a "tEXt" chunk with the keyword "icons" (any case), separated by
// ";", blanks or line breaks.
//
// Everything here works on QImage and bytes only, so it may run on any thread.

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

struct TIconSheet {
    QList<QImage> Icons; // ARGB32 (colour and alpha as stored), Size x Size each
    QStringList Names;   // one per icon, same order
    QString Error;       // why (part of) the sheet was not loaded; empty when all is well
};

// The "tEXt" chunks of a PNG in file order: (keyword, text), Latin-1 bytes.
// A truncated or foreign file gives the chunks read before the damage.
QList<QPair<QByteArray, QByteArray>> PngTextChunks(const QByteArray& Png);

// Png with one more "tEXt" chunk placed right after IHDR; the input unchanged
// when it is not a PNG. Keyword: 1..79 Latin-1 characters.
QByteArray AddPngTextChunk(const QByteArray& Png, const QByteArray& Keyword, const QByteArray& Text);

// Splits the names of an "icons" chunk.
QStringList SplitIconNames(const QString& Text);

// Cuts a sheet of icons Size pixels high. A sheet of another height, one
// without an "icons" chunk or one that is no PNG gives no icons. Names beyond
// the last cell are not loaded (Error says so); the cells that exist are.
TIconSheet DecodeIconSheet(const QByteArray& Png, int Size);

// Reads Folder + "/icons.png"; a missing file gives an empty sheet without error.
TIconSheet LoadIconSheet(const QString& Folder, int Size);
