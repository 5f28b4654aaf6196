#pragma once
// The attributes of template elements, each declared once: its name, what
// it means where an element lacks it, and how the designer's inspector
// shows it (type, caption, group, choices). The engine's readers, the
// inspector and the designer's new objects all go through the one
// declaration, so a default such as WordWrap="True" or a paper width of
// 210 mm is written in one place, and a value such as Checked="1" or
// Font.Style="[fsBold,fsItalic]" means the same wherever it is read.
//
// Each kind declares its own attributes (src/report/kinds); the ones every
// element shares are declared here (namespace common).

#include "report/PreparedPage.h"
#include "report/TemplateDocument.h"

#include <QColor>
#include <QList>
#include <QString>

#include <span>
#include <utility>

namespace borvik::report {

// Attribute values as templates write them.
using AttributeList = QList<std::pair<QString, QString>>;

// How the inspector shows and edits an attribute.
enum class AttributeType {
    Number, // a number of pixels or millimetres
    Integer,
    Text,       // one line
    Memo,       // the memo's text (opens the text editor)
    Expression, // an [expression] without brackets
    Bool,
    Choice, // one of the declared choices
    Color,
    Font,      // Font.Name, Font.Height, Font.Style as one value
    Frame,     // Frame.Typ bits
    DataSet,   // a data source name
    DataField, // a field of the element's data source
    BandName,  // the name of a band of the page (child bands)
    PageName,
    Event,    // the name of a script procedure
    Lines,    // a list kept one entry a line, edited as "a; b; c"
    RichText, // RTF (opens the rich text editor)
};

// One value of a choice: as stored, and the inspector's caption (Slovak, UTF-8).
struct AttributeChoice {
    const char* value;
    const char* caption;
};

// The inspector's groups (Slovak, UTF-8).
namespace group {
inline constexpr const char* General = "Všeobecné";
inline constexpr const char* Position = "Poloha a veľkosť";
inline constexpr const char* Frame = "Rámik a výplň";
inline constexpr const char* Text = "Text";
inline constexpr const char* Data = "Údaje";
inline constexpr const char* Band = "Pásmo";
inline constexpr const char* Paper = "Papier";
} // namespace group

struct Attribute {
    const char* key;
    AttributeType type = AttributeType::Text;
    // What the attribute means where the element lacks it (also the
    // inspector's value then).
    const char* fallback = "";
    // The inspector's row (Slovak, UTF-8); none for an attribute only the
    // engine reads.
    const char* caption = nullptr;
    const char* group = nullptr;
    std::span<const AttributeChoice> choices{};
    // Another attribute that stands for this one where the element has it
    // (a line keeps its colour as Frame.Color in some templates).
    const char* alias = nullptr;
    // The name older templates give it, read where the element lacks this
    // one (Color for Fill.BackColor).
    const char* older = nullptr;
    // The child element that holds it (a chart's series item); none: the
    // element itself.
    const char* child = nullptr;
    // An attribute that stands for a value stored otherwise (a chart's kind
    // inside its stream, the paper size as width and height): how the
    // inspector reads it and which attributes a new value writes.
    QString (*readValue)(const TemplateNode& node, const Attribute& self) = nullptr;
    AttributeList (*writeValue)(const TemplateNode& node, const Attribute& self, const QString& value) = nullptr;

    QString name() const { return QString::fromLatin1(key); }
    // Whether the element has it (or its alias or older name).
    bool in(const TemplateNode& node) const;
    // As the engine reads it: the alias where it is not empty, else the
    // attribute, else the older name; empty when the element has none.
    QString text(const TemplateNode& node) const;
    // As the inspector shows it: the alias, the attribute or the older name
    // the element has, else the fallback.
    QString value(const TemplateNode& node) const;
    // A number written with '.' or ',' as decimal separator; the fallback
    // (the declared one, or the one given) when there is none or it does
    // not read.
    double number(const TemplateNode& node) const;
    double number(const TemplateNode& node, double fallback) const;
    // "True" (any case) or "1"; the declared fallback when missing or blank.
    bool flag(const TemplateNode& node) const;
    // A colour (see templateColor); fallback when it does not read.
    QColor color(const TemplateNode& node, const QColor& fallback) const;
    // The attribute with a value to write, and with its fallback.
    std::pair<QString, QString> operator()(const QString& value) const { return {name(), value}; }
    std::pair<QString, QString> initial() const { return {name(), QString::fromUtf8(fallback)}; }
};

// The inspector rows a kind lists, in the order it shows them.
using AttributeRows = std::span<const Attribute* const>;

// The font of an object's own texts.
struct ObjectFont {
    QString family = QStringLiteral("Arial");
    double pixels = 13;
    int style = 0;
    QColor color = Qt::black;
};

// Numbers of a template, written with '.' or ',' as decimal separator.
double templateNumber(const QString& text, double fallback = 0);
// Numbers as templates write them: at most 5 decimals, no trailing zeros,
// the decimal comma when like (the value being replaced) had one.
QString templateNumberText(double value, const QString& like = {});
// A colour as templates store it (a BGR integer, negative for the system
// colours); invalid for "none".
QColor templateColor(const QString& text, const QColor& fallback);
// Colours as templates write them (BGR integers; "none" for invalid).
QString templateColorText(const QColor& color);
// "True" (any case) or "1"; fallback when the text is blank.
bool templateFlag(const QString& text, bool fallback);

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

// The attributes every element may have.
namespace common {
inline constexpr Attribute Name{"Name", AttributeType::Text, "", "Názov", group::General};
inline constexpr Attribute Left{"Left", AttributeType::Number, "0", "Vľavo", group::Position};
inline constexpr Attribute Top{"Top", AttributeType::Number, "0", "Hore", group::Position};
inline constexpr Attribute Width{"Width", AttributeType::Number, "0", "Šírka", group::Position};
inline constexpr Attribute Height{"Height", AttributeType::Number, "0", "Výška", group::Position};
inline constexpr Attribute Visible{"Visible", AttributeType::Bool, "True", "Zobraziť", group::General};
inline constexpr Attribute Child{"Child", AttributeType::BandName};

inline constexpr Attribute FrameLines{"Frame.Typ", AttributeType::Frame, "0", "Rámik", group::Frame};
inline constexpr Attribute FrameWidth{"Frame.Width", AttributeType::Number, "1", "Hrúbka rámika", group::Frame};
inline constexpr Attribute FrameColor{"Frame.Color", AttributeType::Color, "0", "Farba rámika", group::Frame};
inline constexpr Attribute FrameStyle{"Frame.Style", AttributeType::Text};
// "none": no fill.
inline constexpr Attribute Fill{.key = "Fill.BackColor",
                                .type = AttributeType::Color,
                                .fallback = "536870911",
                                .caption = "Výplň",
                                .group = group::Frame,
                                .older = "Color"};

// The data source an element names: DataSetName, else the older DataSet.
inline constexpr Attribute DataSet{
    .key = "DataSet", .type = AttributeType::DataSet, .caption = "Zdroj údajov", .group = group::Data, .alias = "DataSetName"};
inline constexpr Attribute DataField{"DataField", AttributeType::DataField, "", "Pole", group::Data};

// The font as one value ("Name|pixels|style bits"), and its parts.
inline constexpr Attribute Font{"Font", AttributeType::Font, "", "Písmo", group::Text};
inline constexpr Attribute FontColor{"Font.Color", AttributeType::Color, "0", "Farba písma", group::Text};
inline constexpr Attribute FontName{"Font.Name", AttributeType::Text, "Arial"};
inline constexpr Attribute FontHeight{"Font.Height", AttributeType::Number, "-13"};
inline constexpr Attribute FontStyle{"Font.Style", AttributeType::Integer, "0"};
inline constexpr Attribute FontCharset{"Font.Charset", AttributeType::Integer, "1"};
// What templates of older versions of the format keep in binary form (see
// ComponentStream.h).
inline constexpr Attribute PropData{"PropData"};

// A memo that took its band's font keeps the one chosen for it.
inline constexpr Attribute ParentFont{"ParentFont", AttributeType::Bool, "True"};
} // namespace common

// The Font.* attributes of an element (prefix "Highlight." reads a
// highlight's); the ones it lacks leave what font held.
void readTemplateFont(const TemplateNode& node, const char* prefix, QString& family, double& pixels, int& style,
                      QColor& color);
void readTemplateFont(const TemplateNode& node, ObjectFont& font, const char* prefix = "");
// The Frame.* attributes of an element: its lines (none where its colour
// is none), width, colour and pen.
void readTemplateFrame(const TemplateNode& node, int& lines, double& width, QColor& color, Qt::PenStyle& style);
// The attributes of a new element's font: Arial of that pixel height.
AttributeList fontAttributes(int pixels);
// The data source written as both the names templates read it by.
AttributeList dataSetAttributes(const QString& dataSet);

} // namespace borvik::report
