#pragma once
// The user's workplace: the navigation entries and settings the server sends
// with the user information, read into a plain model that the main window's
// tree shows. No widgets here.
//
// Workplace XML (element names compared exactly):
//   <settings><decimalPlaces>3</decimalPlaces></settings>
//   <workplace>
//     <section label="Obchod" icon="\uf0b1">
//       <grid>crm_company</grid> <dashboard/> <calendar grid="crm_task"/>
//     </section>
//   </workplace>
// A section is a start tag anywhere; grid, dashboard and calendar count inside
// workplace only (grid with content or empty, the other two only as empty
// elements); decimalPlaces counts inside settings.

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class TApiGrid;

// One node of the navigation tree.
struct TNavigationData {
    bool IsCalendar = false;
    bool IsDashboard = false;
    bool IsSection = false;
    QString CalendarGrid; // calendar entries: base type of the side grid
    QString IconText;     // sections: the decoded glyph
    QString BaseType;     // grid entries
    QString Caption;
    int ImageIndex = -1; // small icon list; -1 when none
};

struct TNavigationNode {
    TNavigationData Data;
    QList<TNavigationData> Children;
    bool Hidden = false;   // a top-level node without children
    bool Expanded = false; // the first node with children
};

struct TWorkplace {
    QList<TNavigationNode> Nodes;
    // The content of decimalPlaces when the text has one: a whole number of
    // 0 or more, else 2.
    std::optional<int> Decimals;
    // Problems met on the way (a bad icon escape, malformed XML); the parts
    // before and after them are kept where the text allows.
    QStringList Errors;

    // The first entry in tree order that opens something, hidden or not:
    // (top-level index, child index or -1 for a top-level entry); nullopt
    // when there is none.
    std::optional<std::pair<int, int>> FirstEntry() const;
};

// What the reader needs of the session; each member has to be set.
struct TWorkplaceContext {
    // The first grid definition (in list order) whose BaseType equals the
    // text exactly; null when there is none.
    std::function<const TApiGrid*(const QString& BaseType)> FindGrid;
    std::function<int(const QString& IconName)> ImageIndexByName;
    std::function<QString(const QString& Text)> Translate;
};

TWorkplace ParseWorkplace(const QString& Xml, const TWorkplaceContext& Context);

// The context of the running session: CrmApi's grid list, the data module's
// icon registry and the translation lookup.
TWorkplaceContext SessionWorkplaceContext();

// Decodes the escape form of a glyph: "\uXXXX" (four hexadecimal digits) is
// that character, "\\" one backslash, any other character stays. On a bad
// escape answers false and sets Error: "Unexpected end of string" for a
// trailing backslash, "Invalid code at position N" (N the 1-based position of
// the backslash) otherwise.
bool DecodeUnicodeEscapes(const QString& Text, QString& Result, QString& Error);
