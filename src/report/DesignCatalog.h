#pragma once
// What the report designer knows of the template format: the object and
// band kinds it inserts (element, caption, name, size and the attributes a
// new one starts with), the properties its inspector edits per element, and
// how numbers, colours, fonts and frames are written into attributes.
// Captions are the Slovak source texts; the windows translate them.
// A new object kind of the engine joins the designer by its entry in
// reportObjectKinds() (Kinds.cpp), which names its property list here.

#include "report/Kinds.h"
#include "report/Template.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

namespace borvik::report {

struct ObjectKindInfo {
    QString tag;        // element, e.g. "TfrxMemoView"
    QString caption;    // Slovak
    QString namePrefix; // new objects are named prefix + number
    QSizeF size;        // template pixels
    AttributeList attributes; // a new object's attributes beside Name and geometry
    QList<std::pair<QString, AttributeList>> children; // elements a new object holds
    char16_t glyph = 0; // its FontAwesome 4.7 icon
};

// Every object kind the engine prints, in the order of the tool bar.
const QList<ObjectKindInfo>& objectKinds();
// The controls of dialog pages.
const QList<ObjectKindInfo>& dialogControlKinds();
// Either list's kind of that element; null when none.
const ObjectKindInfo* objectKind(QStringView tag);

// Properties the inspector edits.
struct PropertyDef {
    enum class Type {
        Number,     // a number of pixels or millimetres
        Integer,
        Text,       // one line
        Memo,       // the memo's text (opens the text editor)
        Expression, // an [expression] without brackets
        Bool,
        Choice,     // one of choices (stored values) shown as choiceCaptions
        Color,
        Font,       // Font.Name, Font.Height, Font.Style as one value
        Frame,      // Frame.Typ bits
        DataSet,    // a data source name
        DataField,  // a field of the element's data source
        BandName,   // the name of a band of the page (child bands)
        PageName,
        Event,      // the name of a script procedure
        Lines,      // a list kept one entry a line, edited as "a; b; c"
        RichText,   // RTF (opens the rich text editor)
    };
    QString key;     // the attribute
    QString caption; // Slovak
    Type type = Type::Text;
    QString group;   // Slovak section caption
    QStringList choices;
    QStringList choiceCaptions;
    QString fallback; // what a missing attribute means
    // The child element the attribute lives in (a chart's series item);
    // empty: the element itself.
    QString child;
    // An attribute that stands for key where the element has it.
    QString alias{};
};

// The properties of an element (report, page, band or object), grouped in
// the order the inspector shows them.
QList<PropertyDef> propertiesOf(const TemplateNode& node);
// The property the designer's text editors edit (a Memo or a RichText
// one); none for an element without such text.
std::optional<PropertyDef> textProperty(const TemplateNode& node);

// The value an attribute has for the inspector: the attribute, or the
// property's fallback when it is missing. Fonts read as
// "Name|pixels|style bits"; the fill reads the fill colour wherever the
// element keeps it.
QString propertyValue(const TemplateNode& node, const PropertyDef& def);
// The attributes to write for a new value of a property (a font writes
// three, the fill whichever attribute the element uses). A null value
// removes the attribute.
AttributeList propertyAttributes(const TemplateNode& node, const PropertyDef& def, const QString& value);

// Numbers as templates write them: at most 5 decimals, no trailing zeros,
// the decimal comma when like (the value being replaced) had one.
QString templateNumberText(double value, const QString& like = {});
// Colours as templates write them (BGR integers; "none" for invalid).
QString templateColorText(const QColor& color);
// A font value "Name|pixels|style" and back.
QString fontValue(const QString& family, double pixels, int style);
QFont fontOfValue(const QString& value);
QString fontValueOf(const QFont& font);

// The event attributes of an element, e.g. "OnBeforePrint".
QStringList eventsOf(const TemplateNode& node);
// The skeleton of a handler procedure named name for event.
QString eventHandlerSkeleton(const TemplateNode& node, const QString& event, const QString& name);

// The Slovak caption of an element's kind ("Hlavné údaje", "Text"...);
// the tag itself for elements the designer does not know.
QString kindCaption(const TemplateNode& node);

// The Slovak captions of the series kinds of charts, by class.
const QList<std::pair<QString, QString>>& chartSeriesKinds();

// Standard paper sizes: PaperSize code, caption, width and height in mm.
struct PaperInfo {
    int code;
    QString caption;
    double widthMm, heightMm;
};
const QList<PaperInfo>& paperSizes();

} // namespace borvik::report
