#pragma once
// Reading the attributes of template elements. Every reader of the format
// (layout, objects, dialogs, cross-tabs, designer) goes through these, so
// a value such as Checked="1" or Font.Style="[fsBold,fsItalic]" means the
// same wherever it is read.

#include "report/PreparedPage.h"
#include "report/TemplateDocument.h"

#include <QColor>
#include <QString>

namespace borvik::report {

struct ObjectFont;

// Empty when the attribute is missing.
QString attrText(const TemplateNode& node, const char* name);
// A number written with '.' or ',' as decimal separator.
double attrNumber(const TemplateNode& node, const char* name, double fallback = 0);
// "True" (any case) or "1"; fallback when the attribute is missing or blank.
bool attrFlag(const TemplateNode& node, const char* name, bool fallback);
bool templateFlag(const QString& text, bool fallback);
// The data source an element names: DataSetName, else the older DataSet.
QString attrDataSet(const TemplateNode& node);
// The background colour's text: Fill.BackColor, else the older Color
// (prefix "Highlight." reads a highlight's).
QString attrFillText(const TemplateNode& node, const char* prefix = "");
// A colour (see templateColor); fallback when it does not read.
QColor attrColor(const TemplateNode& node, const char* name, const QColor& fallback);

// A font's height as stored: negative the character height in pixels,
// positive the cell height, which is a little larger. Fallback when there
// is none or it is not positive.
double templateFontPixels(const QString& height, double fallback);
double fontPixelsOfHeight(double height);
// Font.Style: a number or a Delphi set ("[fsBold,fsItalic]"), as FontStyle bits.
int templateFontStyle(const QString& text);
// Frame.Typ: a number or a set ("[ftLeft,ftTop]"), as FrameLine bits.
int templateFrameLines(const QString& text);
// Frame.Style ("fsDot", "fsDash"...) as the pen that draws it; solid for
// the rest (a double frame is drawn single).
Qt::PenStyle templateFrameStyle(const QString& text);

// HAlign / VAlign ("haRight", "vaCenter"...); fallback for any other text.
HAlign templateHAlign(const QString& text, HAlign fallback);
VAlign templateVAlign(const QString& text, VAlign fallback);

// The Font.* attributes of an element (prefix "Highlight." reads a
// highlight's); the ones it lacks leave what font held.
void readTemplateFont(const TemplateNode& node, const char* prefix, QString& family, double& pixels, int& style,
                      QColor& color);
void readTemplateFont(const TemplateNode& node, ObjectFont& font, const char* prefix = "");

} // namespace borvik::report
