#pragma once
// What the report designer knows of the template format: the objects and
// controls its tool bar inserts (element, caption, name, size and what a
// new one holds), the properties its inspector edits per element, and how
// numbers, colours, fonts and frames are written into attributes. All of it
// comes from the kinds' entries in the registry (Kinds.h) and the attribute
// declarations they list; captions are the Slovak source texts, which the
// windows translate.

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

// An entry of the designer's tool bar: an object of report pages or a
// control of dialog pages, with what a new one starts with.
struct DesignerTool {
    QString tag;              // element, e.g. "TfrxMemoView"
    QString caption;          // Slovak
    QString namePrefix;       // new objects are named prefix + number
    QSizeF size;              // template pixels
    AttributeList attributes; // a new object's attributes beside Name and geometry
    NewChildren children;     // elements a new object holds
    char16_t glyph = 0;       // its FontAwesome 4.7 icon
    bool control = false;     // a control of dialog pages
};

// The objects, then the controls, in the order of the tool bar.
const QList<DesignerTool>& designerTools();
// The tool that inserts an element; for a kind the designer reads but does
// not insert, the tool of the kind it extends. Null when none.
const DesignerTool* designerTool(QStringView tag);

// A property the inspector edits: an attribute's declaration, or an event.
struct PropertyDef {
    using Type = AttributeType;
    QString key;     // the attribute
    QString caption; // Slovak
    Type type = Type::Text;
    QString group;              // Slovak section caption
    QStringList choices;        // stored values ...
    QStringList choiceCaptions; // ... and how the inspector shows them
    QString fallback;           // what a missing attribute means
    // The child element the attribute lives in (a chart's series item);
    // empty: the element itself.
    QString child;
    // The declaration it was made of; null for an event.
    const Attribute* attribute = nullptr;

    static PropertyDef of(const Attribute& attribute);
    // The key within its element: the attribute, with the child element
    // before it where it lives in one ("TfrxHighlight.Condition").
    QString id() const { return child.isEmpty() ? key : child + QLatin1Char('.') + key; }
};

// The properties of an element (report, page, band, object or control),
// grouped in the order the inspector shows them.
QList<PropertyDef> propertiesOf(const TemplateNode& node);
// The property the designer's text editors edit (a Memo or a RichText
// one); none for an element without such text.
std::optional<PropertyDef> textProperty(const TemplateNode& node);

// The element a property of a child element lives in: the first child of
// its tag, also one inside a collection element of node (a memo's
// highlights); null when node has none.
TemplateNode* propertyElement(const TemplateNode& node, const PropertyDef& def);

// The value an attribute has for the inspector: the attribute, or the
// property's fallback when it is missing. Fonts read as
// "Name|pixels|style bits"; the fill reads the fill colour wherever the
// element keeps it.
QString propertyValue(const TemplateNode& node, const PropertyDef& def);
// The attributes to write for a new value of a property (a font writes
// three, the fill whichever attribute the element uses). A null value
// removes the attribute.
AttributeList propertyAttributes(const TemplateNode& node, const PropertyDef& def, const QString& value);

// A font value "Name|pixels|style" and back.
QString fontValue(const QString& family, double pixels, int style);
QFont fontOfValue(const QString& value);
QString fontValueOf(const QFont& font);
// The pixels of a font value.
double fontPixelsOfValue(const QString& value);
// Templates keep a font's size in whole pixels at 96 dpi, authors choose
// points: a size chosen in whole or half points reads back as chosen, and
// any other stored size as its nearest whole point.
double fontPointsOfPixels(double pixels);
double fontPixelsOfPoints(double points);

// The event attributes of an element, e.g. "OnBeforePrint".
QStringList eventsOf(const TemplateNode& node);
// The skeleton of a handler procedure named name for event.
QString eventHandlerSkeleton(const TemplateNode& node, const QString& event, const QString& name);

// The Slovak caption of an element's kind ("Hlavné údaje", "Text"...);
// the tag itself for elements the designer does not know.
QString kindCaption(const TemplateNode& node);

} // namespace borvik::report
