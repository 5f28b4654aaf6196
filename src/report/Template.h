#pragma once

#include "report/Expression.h"
#include "report/Formats.h"
#include "report/PreparedPage.h"
#include "report/TemplateAttributes.h"
#include "report/TemplateDocument.h"

#include <QByteArray>
#include <QColor>
#include <QMap>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <array>
#include <memory>
#include <vector>

namespace borvik::report {

// The event attributes: each names the template script's procedure the
// event calls (OnBeforePrint="MasterData1OnBeforePrint").
namespace event {
inline constexpr Attribute BeforePrint{"OnBeforePrint", AttributeType::Event};
inline constexpr Attribute AfterPrint{"OnAfterPrint", AttributeType::Event};
inline constexpr Attribute AfterData{"OnAfterData", AttributeType::Event};
inline constexpr Attribute AfterCalcHeight{"OnAfterCalcHeight", AttributeType::Event};
inline constexpr Attribute MasterDetail{"OnMasterDetail", AttributeType::Event};
inline constexpr Attribute StartReport{"OnStartReport", AttributeType::Event};
inline constexpr Attribute StopReport{"OnStopReport", AttributeType::Event};
} // namespace event

// The procedures an element's events call; empty when none.
struct ScriptEvents {
    enum Event { BeforePrint, AfterPrint, AfterData, AfterCalcHeight, MasterDetail, StartReport, StopReport, Count };
    std::array<QString, Count> handlers;
    // Indexes of the resolved handlers in the running script (-1: none);
    // filled when a preparation starts its script.
    std::array<int, Count> bound{-1, -1, -1, -1, -1, -1, -1};
    int sender = -1; // the element's script object, for the handlers' Sender
    bool any() const;
    // The attribute that names the event's handler.
    static const Attribute& attribute(Event event);
};

// A memo's text split into literal runs and [expression] parts.
struct TextPart {
    QString literal;
    std::unique_ptr<Expr> expr; // null: literal run, or an expression that could not be read
    bool unreadable = false;
    // The expression's own format ("[Date #dd.mm.yyyy]"), over the memo's.
    bool hasFormat = false;
    DisplayFormat format{};
};

// The text of one [expression] of a memo with its value: the part's own
// format, else the memo's.
QString partText(const TextPart& part, const DisplayFormat& memoFormat, const Value& value, const QLocale& locale);

// Conditional formatting of a memo: when its condition holds for the
// printed value (named Value in the condition), the memo takes the
// highlight's font, fill and frame, or is hidden.
struct Highlight {
    std::unique_ptr<Expr> condition;
    bool applyFont = true, applyFill = true, applyFrame = false;
    bool visible = true;
    QString fontFamily = QStringLiteral("Arial");
    double fontPixels = 13;
    int fontStyle = 0;
    QColor textColor = Qt::red;
    QColor fill; // invalid: none
    int frameLines = 0;
    double frameWidth = 1;
    QColor frameColor = Qt::black;
};

struct ObjectSpec; // ObjectKind.h
struct DialogPage; // kinds/DialogPage.h

struct ObjectKind; // ObjectKind.h

struct TemplateObject {
    // What the layout does with it beyond drawing it: a memo's text is
    // evaluated, a picture's image loaded, a sub-report or cross-tab laid
    // out; the others are drawn by their kind from what they read.
    enum class Kind { Memo, Picture, Drawn, Subreport, CrossTab };
    Kind kind = Kind::Memo;
    const ObjectKind* kindEntry = nullptr; // the registry's entry it was read by; it draws the object
    const TemplateNode* node = nullptr;    // the element read, in the document the template was read from
    QString name;
    QRectF rect; // relative to the band; x from the left margin
    bool visible = true;
    ScriptEvents events;

    // Memo
    QString rawText; // as written, [expressions] unevaluated (the designer shows it)
    bool allowExpressions = true;
    bool htmlTags = false; // the text carries <b>, <i>, <font color=...> and the like
    std::vector<TextPart> parts;
    bool hasTotalPages = false;
    QString fontFamily = QStringLiteral("Arial");
    double fontPixels = 13;
    int fontStyle = 0;
    QColor textColor = Qt::black;
    HAlign hAlign = HAlign::Left;
    VAlign vAlign = VAlign::Top;
    bool wordWrap = true;
    bool stretch = false;              // grows to its text
    bool stretchToBand = false;        // as tall as the band
    bool autoWidth = false;            // as wide as its text, on one line a paragraph
    bool hideZeros = false;            // a value of zero prints as nothing
    double gapX = kGapX, gapY = kGapY; // the room between its box and its text
    DisplayFormat format;
    std::vector<Highlight> highlights; // the first whose condition holds applies
    QString dataSet, dataField;        // memo / picture bound to a field

    QColor fill;
    int frameLines = 0;
    double frameWidth = 1;
    QColor frameColor = Qt::black;
    Qt::PenStyle frameStyle = Qt::SolidLine; // of the frame, or of a line

    // Picture
    QString fileLink; // as written
    std::unique_ptr<Expr> fileExpr;
    QString fileLiteral;
    bool keepAspect = true;

    // Line and shape
    bool diagonal = false;
    bool ellipse = false;

    // The kinds drawn by their own code (barcodes, check boxes, gradients,
    // rich text, charts, sub-reports, cross-tabs): what they read.
    std::shared_ptr<const ObjectSpec> spec;
};

struct TemplateBand {
    enum class Kind {
        ReportTitle, ReportSummary, PageHeader, PageFooter, ColumnHeader, ColumnFooter,
        MasterData, DetailData, SubdetailData, Header, Footer, GroupHeader, GroupFooter, Child, Overlay,
        // Not an element of its own: the objects placed on the page itself,
        // outside any band, printed on every page where they stand.
        PageObjects
    };
    Kind kind = Kind::MasterData;
    const TemplateNode* node = nullptr;
    QString name;
    double top = 0;
    double height = 0;
    bool stretched = false;
    bool startNewPage = false;
    bool printOnFirstPage = true;
    bool printOnLastPage = true;
    bool reprintOnNewPage = false;
    bool keepTogether = false;
    bool printIfDetailEmpty = false; // a master row whose details are all empty is left out
    bool visible = true;
    ScriptEvents events;
    QString dataSet;  // data bands
    int rowCount = 0; // data bands without a data set
    QString childName;
    // Data bands: rows printed side by side, left to right, columns to a line.
    int columns = 1;
    double columnWidth = 0, columnGap = 0;
    bool printOnTop = false;           // overlay: over the page's content instead of under it
    std::unique_ptr<Expr> condition;   // group header
    std::unique_ptr<Expr> outlineText; // an outline entry for each print of the band
    std::vector<TemplateObject> objects;
    bool usesTotalPages = false;
};

struct TemplatePage {
    const TemplateNode* node = nullptr;
    QString name;
    // Set by the reader (the page's paper, turned where it is landscape).
    double widthMm = 0, heightMm = 0;
    double leftMm = 0, topMm = 0, rightMm = 0, bottomMm = 0;
    bool landscape = false;
    bool titleBeforeHeader = true; // on the first page, the report title above the page header
    bool visible = true;
    ScriptEvents events;
    // Columns of the page: the bands below the page header flow down one
    // column, then the next, then onto a new page.
    int columns = 1;
    double columnWidthMm = 0;
    double columnGapMm = 0;
    // The page's own frame, around its margins on every page.
    int frameLines = 0;
    double frameWidth = 1;
    QColor frameColor = Qt::black;
    Qt::PenStyle frameStyle = Qt::SolidLine;
    // Named by a sub-report: printed only inside it.
    bool isSubreport = false;
    std::vector<TemplateBand> bands;
};

struct TemplateVariable {
    QString name;
    QString expression;
};

struct Template {
    std::vector<TemplatePage> pages;
    std::vector<TemplateVariable> variables;
    // Shown before each preparation; they keep the person's values while
    // the template is loaded.
    std::vector<std::shared_ptr<DialogPage>> dialogs;
    QStringList warnings;
    // The template script (ScriptText) and the report's own events.
    QString scriptText;
    QString scriptLanguage;
    ScriptEvents events;
    bool doublePass = false; // EngineOptions.DoublePass
    // The script has something to run, an event names a handler, or an
    // expression calls a function or reads an object's member: the
    // preparation then starts the script (see ReportScript.h).
    bool needsScript = false;
    // Aggregates the script's code calls (SUM(<DS."x">, MasterData1)...),
    // numbered after the memos' own (aggregateCount of them); set when the
    // script is compiled. A null entry is a call that could not be read.
    int aggregateCount = 0;
    std::vector<std::unique_ptr<Expr>> scriptAggregates;
};

// Splits memo text into literal runs and [expressions].
std::vector<TextPart> parseMemoText(const QString& text, QStringList* warnings);

// A memo's text (its parts follow, unless the memo allows no expressions)
// and a picture's file link, as the reader sets them and scripts change
// them.
void setMemoText(TemplateObject& memo, const QString& text, QStringList* warnings);
void setFileLink(TemplateObject& picture, const QString& link);

} // namespace borvik::report
