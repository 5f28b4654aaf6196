#pragma once
// What the expressions of a template read while it is laid out: the fields
// of the data sources (from a snapshot of the row a footer shows, where its
// rows moved on), the report's variables and the format's own names
// (Page#, Line#, TotalPages#, Date, Time), the functions and objects of
// the template's script, and the aggregates. A name the report does not
// have is told to the layout once.

#include "report/Aggregates.h"
#include "report/DataSource.h"
#include "report/Expression.h"
#include "report/LayoutInput.h"
#include "report/MissingName.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <map>
#include <memory>
#include <utility>

namespace borvik::report {

// The fields of a source's row as they were, by upper-case name: value and
// displayed text.
struct LayoutSnapshot {
    QHash<QString, std::pair<Value, QString>> fields;
};

class LayoutContext : public ExprContext {
public:
    // What the context reads of the layout it serves.
    class Site {
    public:
        virtual ~Site() = default;
        virtual int pageNo() const = 0;
        virtual int line() const = 0;
        // The band being printed; null between bands.
        virtual const TemplateBand* printing() const = 0;
        // Said once each.
        virtual void missing(const MissingName& name) = 0;
        virtual void warn(const QString& line) = 0;
    };

    // Stands for the page count until the pages are counted.
    static const QString& totalPagesMark();

    LayoutContext(const LayoutInput& in, Site& site, Aggregates& aggregates);
    // A sub-report's: the data sources of the report it prints in.
    LayoutContext(const LayoutContext& parent, Site& site, Aggregates& aggregates);

    Value field(const QString& source, const QString& field) override;
    Value name(const QString& name) override;
    Value aggregate(const Expr& e) override;
    void unknownFunction(const QString& name) override;
    Value call(const QString& name, const std::vector<Value>& args) override;
    Value member(const QString& path) override;

    // The field's text as its data source shows it.
    QString displayText(const QString& source, const QString& field);
    // The data source of that name; null when the report has none.
    DataSource* source(const QString& name) const;

    // While a footer prints, its source reads as the row the snapshot
    // holds; null: as its live row.
    const LayoutSnapshot* snapshotOf(const DataSource* source) const;
    void setSnapshot(const DataSource* source, const LayoutSnapshot* snapshot);
    // A source walked past its last row reads as that row (a summary shows
    // the last row's fields), until it is walked again; a walk that found
    // no row leaves nothing to read.
    void setLastRow(const DataSource* source, LayoutSnapshot row);
    void forgetLastRow(const DataSource* source);

    // Whether an expression read TotalPages# since the flag was cleared.
    bool usedTotalPages() const { return m_usedTotalPages; }
    void clearTotalPages() { m_usedTotalPages = false; }
    // What a highlight's condition reads as Value (null: none).
    void setHighlightValue(const Value* value) { m_highlightValue = value; }

private:
    template <class Result, class FromSnapshot, class FromSource>
    Result read(const QString& source, const QString& field, FromSnapshot fromSnapshot, FromSource fromSource);
    void checkField(DataSource* s, const QString& field);
    bool hasVariable(const QString& up, const QString& name) const;

    const LayoutInput& m_in;
    Site& m_site;
    Aggregates& m_aggregates;
    ReportScript* m_script;
    QHash<QString, DataSource*> m_sources; // upper-case name
    QHash<const DataSource*, const LayoutSnapshot*> m_snapshots;
    // Shared with the sub-reports' contexts: a source walked in either
    // reads so in both.
    std::shared_ptr<QHash<const DataSource*, LayoutSnapshot>> m_lastRows;
    QHash<const DataSource*, QSet<QString>> m_fieldNames; // upper case, of the sources a field was missed in
    std::map<QString, std::unique_ptr<Expr>> m_variableExprs;
    int m_depth = 0; // variables evaluated inside each other
    bool m_usedTotalPages = false;
    const Value* m_highlightValue = nullptr;
};

} // namespace borvik::report
