#pragma once
// The report definition of a "sys_print" row, read without widgets: the
// queries (with master/detail links), the parameters of the left panel and
// their places, the fixed texts, and the SQL filling done at setup and at
// each run.
//
// Query text is kept exactly as written (line breaks included), so a "--"
// comment in a stored query never swallows the rest of it.

#include <QList>
#include <QPair>
#include <QRect>
#include <QString>
#include <QStringList>

// One data source of the report: SQL is the text as prepared at setup
// ("%crm_user_id%" and ":id" filled).
struct TReportQueryDef {
    QString Name;
    QString Master;       // as written
    int MasterIndex = -1; // index of an earlier query named Master; -1 none
    QString LinkedFields; // column of this query
    QString MasterFields; // column of the master query
    QString SQL;
};

// One control of the parameter panel.
struct TReportParameterDef {
    QString Type; // "text", "date", "picklist" or "lookup"
    QString Name; // the field name the queries refer to as @Name
    QString Label;
    bool ShowEmpty = false; // picklist
    QString List;           // picklist: lookup list name
    bool UseText = false;   // picklist, lookup: the text instead of the ID
    QString Grid;           // lookup: lookup grid
    QString RecordType;     // lookup
};

struct TReportDefinition {
    QList<TReportQueryDef> Queries;          // in document order
    QList<TReportParameterDef> Parameters;   // in document order, known types only
    QList<QPair<QString, QString>> Metadata; // docTitle etc.; read, not used
    QString Error;                           // malformed XML: what and where; the parts before it are kept
};

// The row of "sys_print" as the runner reads it, by position.
struct TReportRow {
    QString QueryData;      // 0
    QString FileName;       // 1: template name without folder and extension
    QString Name;           // 2: caption
    QString ParametersData; // 3
    QString IdName;         // 4
    QString Texts;          // 5: texts JSON
    QString Definition() const { return QueryData + ParametersData; }
};

// The query that reads a report's row by its unique name (quoted through
// SafeString).
QString ReportRowSQL(const QString& ReportName);
// The query that reads a report's row by its ID (quoted through SafeString).
QString ReportRowByIdSQL(const QString& ReportID);
// The query for the unique name of the report with that ID.
QString ReportNameByIdSQL(const QString& ReportID);

// Scans the definition XML (query_data + parameters_data). At setup every
// "%crm_user_id%" becomes UserID and, when ID is not empty, every ":id"
// (as a whole name) becomes the ID as a double-quoted SQL literal.
TReportDefinition ParseReportDefinition(const QString& Xml, const QString& UserID, const QString& ID);

// Whether the report prints one record it is given: a query still names
// ":id" (no record was given at setup) and no parameter of the panel fills
// it. Run without its record, such a report has nothing to read.
bool NeedsRecord(const TReportDefinition& Def);

// Replaces every whole placeholder Prefix+name in Sql by its value in one
// pass: at each Prefix the longest name that matches and is not followed by
// a name character wins, so "@name" never eats the start of "@name2", and
// a value that itself holds a placeholder is not filled again. Names are
// compared exactly (case-sensitive).
QString FillPlaceholders(const QString& Sql, QChar Prefix, const QList<QPair<QString, QString>>& Values);

// The same for the parameters of the panel at each run, with Values as
// ParameterSqlLiteral gives them: a placeholder that stands inside a quoted
// text of the query itself (LIKE '%@name%', "%@name%") gets the value
// escaped for that quote instead of a literal of its own, so both ways of
// writing a stored query work. Comments are not taken for quoted text.
QString FillParameters(const QString& Sql, QChar Prefix, const QList<QPair<QString, QString>>& Values);

// The SQL literal of a parameter control's report value (ICrmEditControl::
// GetSQLValue: single-quoted text, a bare number, or nothing): text in
// single quotes with quotes and backslashes escaped, an empty value as ''
// (so stored queries test it with @p=''), numbers bare.
QString ParameterSqlLiteral(const QString& ControlSqlValue);

// The report variables of a texts JSON: for each {"name","value"} of the
// array under "sk", the name and a quoted text expression of the value
// (inner single quotes doubled). Anything unreadable gives nothing.
QList<QPair<QString, QString>> ReportTextVariables(const QString& Json);

// A text as a quoted text expression of the report engine ('it''s').
QString QuotedReportText(const QString& Text);

// ---- the parameter panel's geometry ----
inline constexpr int ReportPanelWidth = 193;
// The n-th (from 0) parameter control of the given type on a panel Width wide.
QRect ParameterControlRect(int Index, const QString& Type, int PanelWidth = ReportPanelWidth);
// "Zobraziť" and "Edit" after Count controls.
QRect ViewButtonRect(int Count, int PanelWidth = ReportPanelWidth);
QRect EditButtonRect(int Count, int PanelWidth = ReportPanelWidth);
