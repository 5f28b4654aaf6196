#pragma once

// What a grid definition says, read into plain values: columns, options, row
// styles and rules, SQL placeholders, filter controls, buttons and views.
// Nothing here knows a widget; the grid (CrmGrid.h) builds its parts from
// these values. All functions are pure and may run on any thread.

#include <QColor>
#include <QKeySequence>
#include <QList>
#include <QString>

#include <functional>

enum TGridColumnType {
    ctText,
    ctCurrency,
    ctPercentage,
    ctNumber,
    ctFloat,
    ctCheck,
    ctDate,
    ctDateTime,
    ctTime,
    ctPicture,
    ctColorValue,
    ctFrameColorValue,
    ctBlendColorValue
};

enum TGridGroupType { gtNone, gtColumn, gtParent };

enum TFieldOperator { foEqual, foNotEqual, foGreather, foGreatherEqual, foSmaller, foSmallerEqual, foIn };

struct TGridFontStyle {
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;

    bool IsEmpty() const { return !Bold && !Italic && !Underline && !StrikeOut; }
    bool operator==(const TGridFontStyle&) const = default;
    // The lower-case words "bold", "italic", "underline", "strikeout" anywhere
    // in the text, any combination and separator.
    static TGridFontStyle FromText(const QString& text);
};

// One data column. The header shows data column i at header index i + 1
// (header index 0 is the lead column).
struct TGridColumn {
    TGridColumnType ColType = ctText;
    QString Caption;    // translated; "_" in the XML stands for empty
    QString Field;      // row-set column shown
    QString ColorField; // kept, not used
    QString IconField;  // row-set column naming each cell's icon
    int IconIndex = -1; // from the "icon" attribute
    Qt::Alignment Align = Qt::AlignLeft;
    bool Fixed = false; // stays at the left when scrolling sideways
    int Width = 75;
    TGridFontStyle FontStyle;
    QColor Color;           // invalid: theme text colour
    QColor BackgroundColor; // invalid: none
};

struct TGridRule {
    TFieldOperator FieldOperator = foEqual;
    QString Field;
    QString TargetValue;
};

struct TGridRowStyle {
    QString Name;
    QList<TGridRule> Rules;
    int FontSize = 0; // 0: unchanged
    TGridFontStyle FontStyle;
    QColor FontColor; // invalid: none (clears a colorfield colour)
    void AddRule(const QString& field, TFieldOperator op, const QString& target)
    {
        Rules.append({op, field, target});
    }
};

// Placeholders of a grid's SQL ("{name}" -> value), applied in list order,
// case-sensitive, each on the result of the previous one.
class TCrmReplaceList {
public:
    struct Item {
        QString OldValue;
        QString NewValue;
    };
    void Add(const QString& oldValue, const QString& newValue) { FItems.append({oldValue, newValue}); }
    void Clear() { FItems.clear(); }
    int Count() const { return int(FItems.size()); }
    const QList<Item>& Items() const { return FItems; }
    void ReplaceInString(QString& target) const;

private:
    QList<Item> FItems;
};

// One control of the filter strip, as the XML describes it.
struct TGridFilterControl {
    enum Kind { WeekCalendar, MonthWeekCalendar, MonthCalendar, DateEdit, PickList };
    Kind kind = DateEdit;
    QString Field;
    QString Operator;
    QString Label; // without the ":"
    int Width = 0; // characters (date 9, picklist 12 by default)
    QString List;  // lookup list name of a picklist
};

// Values a host record form offers to the placeholders of a grid inside it.
class IGridFormData {
public:
    virtual ~IGridFormData() = default;
    virtual QString GetActualID() const = 0;
    virtual QString GetValue(const QString& name) const = 0;
    virtual QString GetDataValue(const QString& name) const = 0;
};

// Services the reader asks of its host; each may be empty.
struct TGridReadContext {
    std::function<int(const QString&)> ImageName;     // icon name -> image index; none: -1
    std::function<bool(const QString&)> HasAccess;    // right name -> granted; none: denied
    std::function<QString(const QString&)> Translate; // caption translation; none: unchanged
    const IGridFormData* FormData = nullptr;          // none: placeholders are skipped
};

// Everything one reading of a grid XML sets. Options of `columnset` and the
// form name keep their values when a later XML does not set them (a view
// without `columnset` keeps the previous options), so a grid keeps one
// definition and reads each view's XML into it.
struct TGridDefinition {
    // options
    bool Pagging = true;
    QString RowIDField;
    QString ColorField;
    QString DefaultRowType;
    QString RowTypeField;
    QString DropAction;
    QString OrderTable;
    bool AllowChangeOrder = false;
    bool AllowTree = false;
    bool CanExport = false;
    // The record type whose ".export" right the grid names
    // (`exportAclRecordType`); empty when it names none. The export itself
    // tests it, whatever starts it.
    QString ExportAclRecordType;
    bool ShowSummaryRow = false;
    bool OrderAppend = false;
    bool LeadColumnVisible = true;
    TGridGroupType GroupType = gtNone;
    int GroupColumnIndex = -1; // header index (data column + 1)
    int SortColumnIndex = -1;  // header index with the sort glyph; -1 none
    QString FormName;
    QString SearchField; // `filter` element's field: the quick search compares it
    // SQL; text of `select` and `tree` keeps its line breaks
    QString SQL;
    QString TreeSQL;
    bool TreeShowRoot = false;
    QString TreeRootCaption;

    QList<TGridColumn> Columns;
    QList<TGridRowStyle> RowStyles;
    TCrmReplaceList ReplaceList;
    QList<TGridFilterControl> Filters;

    QString Error; // the scanner's complaint about malformed XML; empty when fine
};

// Reads a grid XML into Def (see TGridDefinition for what is kept). Columns,
// styles, placeholders, filters, row ID/colour/type fields and the tree SQL
// are emptied first. Malformed XML: what was read before the fault stays and
// Def.Error tells where.
void ReadGridXML(TGridDefinition& def, const QString& xml, const TGridReadContext& ctx);

// A text column from a caption ("_" is empty; translated), an align text
// (2+ characters: first letter C/L/R, other text left-aligns and, containing
// "fixed" in any case, freezes the column) and a width (75 when unreadable).
TGridColumn MakeGridColumn(const QString& caption, const QString& align, const QString& width,
                           const TGridReadContext& ctx);

// ---- buttons ----------------------------------------------------------------

struct TGridButtonDef {
    enum Kind { Button, Separator, SaveOrder };
    Kind kind = Button;
    QString Caption;
    QString Action; // as written; the grid upper-cases it when it runs
    QString Icon;
    int ImageIndex = -1;
};

struct TGridShortcut {
    QKeySequence Key;
    QString Action;
};

struct TGridButtons {
    QList<TGridButtonDef> Items;
    QString OnClickActionName; // the `default` button's action
    QList<TGridShortcut> Shortcuts;
    QString Error;
};

// The toolbar of a buttons XML (only parts inside `buttons` count), followed
// by the save-order button (allowChangeOrder), the refresh button and the
// export button (canExport).
TGridButtons ReadGridButtonsXML(const QString& xml, bool allowChangeOrder, bool canExport,
                                const TGridReadContext& ctx);

// ---- views ------------------------------------------------------------------

// A grid definition as the server-client object lists it.
struct TGridSource {
    QString ID, Name, BaseType, BaseID, BaseButtons, XML, SQL, XMLFilter;
};

struct TCrmGridView {
    int ImageIndex = 0;
    QString ID, XML, XMLFilter, Buttons, SQL, Caption;
};

struct TGridViewSet {
    QList<TCrmGridView> Views;
    QString Caption;                       // the first matching definition's name
    QString BaseType, BaseID, BaseButtons; // the last matching definition's
};

// Every definition whose base type equals baseType exactly, in order. A
// definition without base buttons gives its own XML as buttons XML.
TGridViewSet TakeGridViews(const QList<TGridSource>& grids, const QString& baseType);

// Removes the leading white space of every line and the blank lines around
// the text, keeping its line breaks, so that "ORDER BY" and "WHERE" lines of
// SQL written indented inside XML start their lines.
QString TrimSqlLines(const QString& text);
