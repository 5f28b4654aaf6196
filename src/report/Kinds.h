#pragma once
// The kinds of elements a template holds, each declared once: its element
// (tag), what the engine reads it as, how it draws, how the designer inserts
// it and lists its properties, and which class the script sees. The reader,
// the drawing, the designer's catalogue and the script's classes all take
// their kinds from here, so a kind added later is one entry (and its reader,
// drawing and property list next to the others').

#include "report/DialogPage.h"
#include "report/Template.h"

#include <QList>
#include <QSizeF>
#include <QString>
#include <QStringView>

#include <memory>

#include <utility>

namespace borvik::report {

// What a band goes with on its page.
enum class BandRole {
    Page,        // stands alone where its rank puts it (titles, page and column headers and footers, ...)
    Data,        // prints the rows of its data source; its dataLevel tells master, detail, sub-detail
    Header,      // once above the data band below it
    GroupHeader, // above the data band below it, opening a group on its Condition
    GroupFooter, // closes the innermost group still open of the data band above it
    Footer,      // once below the data band above it
    Child,       // prints after the band naming it as its Child
};

// Options a band kind offers beside the ones every band has (its
// attribute in quotes).
enum BandOption : unsigned {
    ReprintsOnNewPage = 1u << 0, // "ReprintOnNewPage": repeats on each page its data goes on to
    SkipsFirstPage = 1u << 1,    // "PrintOnFirstPage"
    SkipsLastPage = 1u << 2,     // "PrintOnLastPage"
    StartsNewPage = 1u << 3,     // "StartNewPage"
    KeepsTogether = 1u << 4,     // "KeepTogether"
    Stretches = 1u << 5,         // "Stretched", and it may name a "Child" band
};

struct BandKind {
    const char* tag; // element, also the script's class
    TemplateBand::Kind kind;
    const char* caption;    // the designer's, Slovak (UTF-8)
    const char* namePrefix; // new bands are named prefix + number
    double height;          // a new band's, template pixels
    int dataLevel;          // master 0, detail 1, sub-detail 2; -1 for a band of no data source
    bool singleton;         // one per page
    int rank;               // where it stands on the page (see DesignModel::bands)
    BandRole role;
    unsigned options; // BandOption bits

    QString tagName() const { return QString::fromLatin1(tag); }
    QString captionText() const { return QString::fromUtf8(caption); }
    // Asks for its data source; the script's TfrxDataBand.
    bool dataBand() const { return dataLevel >= 0; }
    bool offers(BandOption option) const { return (options & option) != 0; }
    // Stands among the data bands rather than at a place of the page of its
    // own: data bands, their headers and footers, and child bands.
    bool withData() const { return role != BandRole::Page; }
    // The class the script derives this band's class from.
    QString scriptParent() const;
};

// In the order the designer offers them.
const QList<BandKind>& bandKinds();
// The kind of a band element; null for an element that is no band.
const BandKind* bandKind(QStringView tag);
// The entry of a band the engine read; null for the objects on the page itself.
const BandKind* bandKind(TemplateBand::Kind kind);
// Whether the element is a band printing the rows of a data source.
bool isDataBand(QStringView tag);

// A page of bands and objects: the report page, or the dot-matrix page
// whose objects print in a text printer's character cells.
bool isReportPageTag(QStringView tag);

using AttributeList = QList<std::pair<QString, QString>>;

struct ObjectContent; // ObjectPrimitives.h
struct Primitive;     // PreparedPage.h
struct PropertyDef;   // DesignCatalog.h

// The designer's inspector rows of a kind beside its name and position
// (DesignCatalog.cpp).
using KindProperties = void (*)(QList<PropertyDef>& out);

// How the script sees an object of a kind.
enum class ScriptShape {
    View,    // what every view has: visibility, geometry, fill, frame
    Memo,    // and text, font, alignment
    Picture, // and the picture
    CrossTab // and the values added by the script (ObjectScript.cpp)
};

// Reads what an object of the kind holds beyond the common attributes
// (name, geometry, frame, fill, events, data), which are read before.
using ObjectKindReader = void (*)(const TemplateNode& node, TemplateObject& object, QStringList& warnings);

// Draws an object of the kind with what it shows (ObjectPrimitives.h): box
// is the object where it is placed, with the frame and fill the template
// gives it; what draws it is appended to out (box itself for the kinds that
// are one primitive), nothing when it shows nothing.
using ObjectKindDraw = void (*)(const TemplateObject& object, const ObjectContent& content, Primitive& box,
                                QList<Primitive>& out);

struct ObjectKind {
    const char* tag; // element, also the script's class
    TemplateObject::Kind kind;
    ObjectKindReader read;
    ObjectKindDraw draw;
    KindProperties properties; // also for the kinds the designer only moves
    ScriptShape script;
    const char* scriptParent;
    // The designer's tool bar entry; no caption for a kind it reads but
    // does not insert.
    const char* caption = nullptr; // Slovak (UTF-8)
    char16_t glyph = 0;            // its FontAwesome 4.7 icon
    const char* namePrefix = nullptr;
    QSizeF size{};
    AttributeList (*attributes)() = nullptr; // a new object's, beside Name and geometry
    QList<std::pair<QString, AttributeList>> (*children)() = nullptr; // elements a new object holds
    // Drawn from end to end: either side may be zero, a new one runs along
    // the longer side dragged.
    bool line = false;

    QString tagName() const { return QString::fromLatin1(tag); }
};

// In the order of the designer's tool bar; the kinds it does not insert last.
const QList<ObjectKind>& reportObjectKinds();
// The kind of an object element; null for an element that is no object the engine prints.
const ObjectKind* reportObjectKind(QStringView tag);
// The entry an object was read by; for an object made otherwise, the
// first of its TemplateObject::Kind.
const ObjectKind& objectKindOf(const TemplateObject& object);

// The controls of dialog pages; the script's class is the element, derived
// from TfrxDialogControl with the members of its DialogControl::Kind.
struct DialogControlKind {
    const char* tag;
    DialogControl::Kind kind;
    KindProperties properties; // beside what every control has
    const char* caption = nullptr; // the designer's tool bar entry, Slovak (UTF-8); none: not inserted
    char16_t glyph = 0;            // its FontAwesome 4.7 icon
    const char* namePrefix = nullptr;
    QSizeF size{};
    AttributeList (*attributes)() = nullptr; // beside the designer's default font

    QString tagName() const { return QString::fromLatin1(tag); }
};

const QList<DialogControlKind>& dialogControlKindTable();
const DialogControlKind* dialogControlKind(QStringView tag);

// The readers of the engine's own kinds (TemplateReader.cpp); the others
// read a spec (ReportObjects.h, Chart.h, CrossTab.h).
void readMemoObject(const TemplateNode& node, TemplateObject& object, QStringList& warnings);
void readPictureObject(const TemplateNode& node, TemplateObject& object, QStringList& warnings);
void readLineObject(const TemplateNode& node, TemplateObject& object, QStringList& warnings);
void readShapeObject(const TemplateNode& node, TemplateObject& object, QStringList& warnings);
void readDotMatrixMemo(const TemplateNode& node, TemplateObject& object, QStringList& warnings);

// The drawing of the kinds that are one primitive (ObjectPrimitives.cpp);
// the others draw by their own code (ReportObjects.h).
void drawMemo(const TemplateObject& o, const ObjectContent& c, Primitive& box, QList<Primitive>& out);
void drawPicture(const TemplateObject& o, const ObjectContent& c, Primitive& box, QList<Primitive>& out);
void drawLine(const TemplateObject& o, const ObjectContent& c, Primitive& box, QList<Primitive>& out);
void drawShape(const TemplateObject& o, const ObjectContent& c, Primitive& box, QList<Primitive>& out);

// The inspector rows of the object kinds ...
void memoProperties(QList<PropertyDef>& out);
void pictureProperties(QList<PropertyDef>& out);
void lineProperties(QList<PropertyDef>& out);
void shapeProperties(QList<PropertyDef>& out);
void barcodeProperties(QList<PropertyDef>& out);
void barcode2DProperties(QList<PropertyDef>& out);
void chartProperties(QList<PropertyDef>& out);
void checkBoxProperties(QList<PropertyDef>& out);
void richTextProperties(QList<PropertyDef>& out);
void dataCrossTabProperties(QList<PropertyDef>& out);
void crossTabProperties(QList<PropertyDef>& out);
void gradientProperties(QList<PropertyDef>& out);
void subreportProperties(QList<PropertyDef>& out);
// ... and of the dialog controls (DesignCatalog.cpp).
void labelControlProperties(QList<PropertyDef>& out);
void editControlProperties(QList<PropertyDef>& out);
void checkBoxControlProperties(QList<PropertyDef>& out);
void radioButtonControlProperties(QList<PropertyDef>& out);
void comboBoxControlProperties(QList<PropertyDef>& out);
void listBoxControlProperties(QList<PropertyDef>& out);
void dateEditControlProperties(QList<PropertyDef>& out);
void buttonControlProperties(QList<PropertyDef>& out);

} // namespace borvik::report
