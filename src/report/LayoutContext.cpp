#include "report/LayoutContext.h"
#include "report/EngineText.h"

#include "report/ReportScript.h"

#include <QDateTime>
#include <QSet>

namespace borvik::report {

const QString& LayoutContext::totalPagesMark()
{
    static const QString mark = QStringLiteral("\xE000TOTALPAGES\xE000");
    return mark;
}

LayoutContext::LayoutContext(const LayoutInput& in, Site& site, Aggregates& aggregates)
    : m_in(in), m_site(site), m_aggregates(aggregates), m_script(in.script),
      m_lastRows(std::make_shared<QHash<const DataSource*, LayoutSnapshot>>())
{
    for (DataSource* s : *in.sources)
        m_sources.insert(s->name().toUpper(), s);
}

LayoutContext::LayoutContext(const LayoutContext& parent, Site& site, Aggregates& aggregates)
    : m_in(parent.m_in), m_site(site), m_aggregates(aggregates), m_script(parent.m_script),
      m_sources(parent.m_sources), m_lastRows(parent.m_lastRows), m_depth(parent.m_depth)
{
}

// A field of a source: from its snapshot when one stands for the source
// (a footer printed after the rows moved on), else from the live row, or
// past the last row from that row.
template <class Result, class FromSnapshot, class FromSource>
Result LayoutContext::read(const QString& source, const QString& field, FromSnapshot fromSnapshot, FromSource fromSource)
{
    DataSource* s = m_sources.value(source.toUpper());
    if (!s) {
        m_site.missing({MissingName::Kind::Source, source, {}});
        return {};
    }
    const LayoutSnapshot* snap = m_snapshots.value(s);
    if (!snap && s->eof()) {
        const auto last = m_lastRows->constFind(s);
        if (last == m_lastRows->constEnd())
            return {};
        snap = &*last;
    }
    if (snap) {
        const auto it = snap->fields.constFind(field.toUpper());
        if (it == snap->fields.constEnd())
            checkField(s, field);
        return it == snap->fields.constEnd() ? Result() : fromSnapshot(*it);
    }
    Result r = fromSource(s);
    if (r == Result())
        checkField(s, field);
    return r;
}

Value LayoutContext::field(const QString& source, const QString& field)
{
    return read<Value>(source, field, [](const auto& cell) { return cell.first; },
                       [&field](DataSource* s) { return s->value(field); });
}

QString LayoutContext::displayText(const QString& source, const QString& field)
{
    return read<QString>(source, field, [](const auto& cell) { return cell.second; },
                         [&field](DataSource* s) { return s->displayText(field); });
}

// A field read as nothing: said once when its source has no such field.
void LayoutContext::checkField(DataSource* s, const QString& field)
{
    auto it = m_fieldNames.find(s);
    if (it == m_fieldNames.end()) {
        QSet<QString> names;
        for (const QString& f : s->fieldNames())
            names.insert(f.toUpper());
        it = m_fieldNames.insert(s, names);
    }
    if (!it->contains(field.toUpper()))
        m_site.missing({MissingName::Kind::Field, field, s->name()});
}

Value LayoutContext::name(const QString& name)
{
    QString up = name.toUpper();
    // The format's own names read without '#' as well ([Page], [Line],
    // [Now]) unless the report or its script has a variable of that name.
    static const QSet<QString> bare{QStringLiteral("PAGE"), QStringLiteral("LINE"), QStringLiteral("TOTALPAGES"),
                                    QStringLiteral("NOW")};
    if (bare.contains(up) && !hasVariable(up, name)) {
        Value own;
        if (m_script && m_script->scriptVariable(name, own))
            return own;
        if (up == QLatin1String("NOW"))
            return Value(QDateTime::currentDateTime());
        up += QLatin1Char('#');
    }
    if (m_highlightValue && up == QLatin1String("VALUE"))
        return *m_highlightValue;
    if (up == QLatin1String("PAGE#"))
        return Value(qint64(m_site.pageNo()));
    if (up == QLatin1String("TOTALPAGES#")) {
        if (m_in.knownTotalPages >= 0)
            return Value(qint64(m_in.knownTotalPages));
        m_usedTotalPages = true;
        return Value(totalPagesMark());
    }
    if (up == QLatin1String("LINE#"))
        return Value(qint64(m_site.line()));
    if (up == QLatin1String("DATE"))
        return Value(QDate::currentDate());
    if (up == QLatin1String("TIME"))
        return Value(QTime::currentTime().toString(QStringLiteral("H:mm:ss")));
    QString expr;
    bool found = false;
    if (m_in.variables->contains(up)) {
        expr = m_in.variables->value(up);
        found = true;
    } else {
        for (const TemplateVariable& v : m_in.tmpl->variables) {
            if (v.name.compare(name, Qt::CaseInsensitive) == 0) {
                expr = v.expression;
                found = true;
                break;
            }
        }
    }
    if (!found) {
        Value v;
        if (m_script && m_script->name(name, v))
            return v;
        m_site.missing({MissingName::Kind::Name, name, {}});
        return {};
    }
    if (m_depth > 16)
        return {};
    auto it = m_variableExprs.find(expr);
    if (it == m_variableExprs.end()) {
        QString err;
        auto e = parseExpression(expr, &err);
        if (!e && !expr.trimmed().isEmpty())
            m_site.warn(engineText(QStringLiteral("Premenná %1 nie je čitateľný výraz: %2")).arg(name, err));
        it = m_variableExprs.emplace(expr, std::move(e)).first;
    }
    if (!it->second)
        return {};
    ++m_depth;
    Value v = evaluate(*it->second, *this);
    --m_depth;
    return v;
}

bool LayoutContext::hasVariable(const QString& up, const QString& name) const
{
    if (m_in.variables->contains(up))
        return true;
    for (const TemplateVariable& v : m_in.tmpl->variables)
        if (v.name.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

Value LayoutContext::aggregate(const Expr& e) { return m_aggregates.value(e, m_site.printing()); }

void LayoutContext::unknownFunction(const QString& name)
{
    m_site.missing({MissingName::Kind::Function, name, {}});
}

Value LayoutContext::call(const QString& name, const std::vector<Value>& args)
{
    Value v;
    if (m_script && m_script->call(name, args, v))
        return v;
    unknownFunction(name);
    return {};
}

Value LayoutContext::member(const QString& path)
{
    Value v;
    if (m_script && m_script->member(path, v))
        return v;
    unknownFunction(path);
    return {};
}

DataSource* LayoutContext::source(const QString& name) const { return m_sources.value(name.toUpper()); }

const LayoutSnapshot* LayoutContext::snapshotOf(const DataSource* source) const { return m_snapshots.value(source); }

void LayoutContext::setSnapshot(const DataSource* source, const LayoutSnapshot* snapshot)
{
    if (snapshot)
        m_snapshots.insert(source, snapshot);
    else
        m_snapshots.remove(source);
}

void LayoutContext::setLastRow(const DataSource* source, LayoutSnapshot row) { m_lastRows->insert(source, std::move(row)); }

void LayoutContext::forgetLastRow(const DataSource* source) { m_lastRows->remove(source); }

} // namespace borvik::report
