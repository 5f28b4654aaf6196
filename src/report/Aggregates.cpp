#include "report/Aggregates.h"

#include <algorithm>

namespace borvik::report {

void numberAggregates(Template& t)
{
    int next = 0;
    for (TemplatePage& p : t.pages)
        for (TemplateBand& b : p.bands)
            for (TemplateObject& o : b.objects)
                for (TextPart& part : o.parts)
                    if (part.expr)
                        forEachExpr(*part.expr, [&](Expr& e) {
                            if (e.kind == Expr::Kind::Aggregate)
                                e.aggregateId = next++;
                        });
    t.aggregateCount = next;
}

void Aggregates::build(const TemplatePage& page, const Template& tmpl, const Owners& owners,
                       const TemplateBand* firstMaster, const std::function<void(const MissingName&)>& missing)
{
    m_aggregates.clear();
    m_bandAggregates.clear();
    QHash<QString, const TemplateBand*> byName;
    for (const TemplateBand& b : page.bands)
        byName.insert(b.name.toUpper(), &b);
    for (const TemplateBand& b : page.bands) {
        for (const TemplateObject& o : b.objects) {
            for (const TextPart& p : o.parts) {
                if (!p.expr)
                    continue;
                forEachExpr(const_cast<Expr&>(*p.expr), [&](Expr& e) {
                    if (e.kind != Expr::Kind::Aggregate || e.aggregateId < 0)
                        return;
                    if (int(m_aggregates.size()) <= e.aggregateId)
                        m_aggregates.resize(e.aggregateId + 1);
                    Aggregate& a = m_aggregates[e.aggregateId];
                    a.expr = &e;
                    a.host = &b;
                    a.data = e.source.isEmpty() ? owners.value(&b, firstMaster) : byName.value(e.source.toUpper());
                    if (!a.data)
                        missing({MissingName::Kind::Band, e.source, {}});
                    else
                        m_bandAggregates[a.data].push_back(e.aggregateId);
                });
            }
        }
    }
    // The script's aggregates whose band is on this page.
    for (const auto& e : tmpl.scriptAggregates) {
        if (!e || e->aggregateId < 0)
            continue;
        const TemplateBand* data = e->source.isEmpty() ? firstMaster : byName.value(e->source.toUpper());
        if (!data)
            continue;
        if (int(m_aggregates.size()) <= e->aggregateId)
            m_aggregates.resize(e->aggregateId + 1);
        m_aggregates[e->aggregateId] = Aggregate{e.get(), nullptr, data};
        m_aggregates[e->aggregateId].script = true;
        m_bandAggregates[data].push_back(e->aggregateId);
    }
}

Value Aggregates::value(const Expr& e, const TemplateBand* printing)
{
    if (e.aggregateId < 0 || e.aggregateId >= int(m_aggregates.size()))
        return {};
    Aggregate& a = m_aggregates[e.aggregateId];
    if (!a.data)
        return {};
    if (a.script)
        a.host = printing;
    if (e.name == QLatin1String("COUNT"))
        return Value(a.count);
    if (e.name == QLatin1String("SUM"))
        return Value(a.sum);
    if (a.count == 0)
        return Value(0.0);
    if (e.name == QLatin1String("AVG"))
        return Value(a.sum / double(a.count));
    if (e.name == QLatin1String("MIN"))
        return Value(a.min);
    return Value(a.max);
}

bool Aggregates::countsOwnRow(const Aggregate& a, const TemplateBand* dataBand) const
{
    return !a.script && a.host == dataBand && a.data == dataBand;
}

void Aggregates::accumulate(const TemplateBand* dataBand, Rows which, ExprContext& context)
{
    const auto it = m_bandAggregates.constFind(dataBand);
    if (it == m_bandAggregates.constEnd())
        return;
    for (int id : *it) {
        Aggregate& a = m_aggregates[id];
        if (countsOwnRow(a, dataBand) == (which == Rows::OfItself))
            add(a, context);
    }
}

void Aggregates::accumulateHidden(const TemplateBand* dataBand, ExprContext& context)
{
    const auto it = m_bandAggregates.constFind(dataBand);
    if (it == m_bandAggregates.constEnd())
        return;
    for (int id : *it) {
        Aggregate& a = m_aggregates[id];
        if (a.expr->aggregateFlags & AggregateHiddenRows)
            add(a, context);
    }
}

void Aggregates::add(Aggregate& a, ExprContext& context)
{
    if (a.expr->name == QLatin1String("COUNT") || a.expr->args.empty()) {
        ++a.count;
        return;
    }
    const Value v = evaluate(*a.expr->args[0], context);
    if (v.isNull())
        return;
    const double d = v.toDouble();
    if (a.count == 0) {
        a.min = a.max = d;
    } else {
        a.min = std::min(a.min, d);
        a.max = std::max(a.max, d);
    }
    a.sum += d;
    ++a.count;
}

Aggregates::Saved Aggregates::ownTotals(const TemplateBand* dataBand) const
{
    Saved saved;
    for (int id : m_bandAggregates.value(dataBand))
        if (countsOwnRow(m_aggregates[id], dataBand))
            saved.m_totals.emplace_back(id, m_aggregates[id]);
    return saved;
}

void Aggregates::restore(const Saved& saved)
{
    for (const auto& [id, before] : saved.m_totals)
        m_aggregates[id] = before;
}

void Aggregates::restartAfter(const TemplateBand* band)
{
    for (Aggregate& a : m_aggregates) {
        if (a.host == band && a.expr && !(a.expr->aggregateFlags & AggregateRunning)) {
            a.sum = a.min = a.max = 0;
            a.count = 0;
        }
    }
}

} // namespace borvik::report
