#pragma once
// The aggregates of a report (SUM, COUNT, AVG, MIN, MAX) while it is laid
// out: the ones the memos of a page's bands print and the ones the
// template's script calls, which band's rows each reads, which band prints
// it, and their running values.

#include "report/Expression.h"
#include "report/MissingName.h"
#include "report/Template.h"

#include <QHash>

#include <functional>
#include <utility>
#include <vector>

namespace borvik::report {

// Gives every aggregate of the template's memos its own accumulator index.
void numberAggregates(Template& t);

class Aggregates {
    struct Aggregate {
        const Expr* expr = nullptr;
        const TemplateBand* host = nullptr; // band that prints it
        const TemplateBand* data = nullptr; // band whose rows it reads
        // Called from the script's code: it starts again after the band
        // whose event last read it.
        bool script = false;
        double sum = 0, min = 0, max = 0;
        qint64 count = 0;
    };

public:
    // An aggregate a data band prints over its own rows is a running total
    // that includes the row being printed: it counts the row before the
    // band's texts are made. Every other one counts the row where it is
    // placed (a page footer's total takes the row on the page it lands on).
    enum class Rows { OfItself, OfOthers };

    // The data band each band other than a data band goes with (headers,
    // group headers and footers, footers).
    using Owners = QHash<const TemplateBand*, const TemplateBand*>;

    // Sets up the aggregates of a page: each reads the rows of the band it
    // names, or else of the data band its band goes with, or else of the
    // page's first master band. A band it names that the page does not
    // have goes to missing, and the aggregate reads nothing.
    void build(const TemplatePage& page, const Template& tmpl, const Owners& owners, const TemplateBand* firstMaster,
               const std::function<void(const MissingName&)>& missing);

    // The value of an aggregate; printing is the band being printed (the
    // script's aggregates start again after the band whose event last read
    // them). Over a band the report does not have: nothing, never a zero.
    Value value(const Expr& e, const TemplateBand* printing);

    // Counts the current row of a data band, evaluating the aggregates'
    // arguments in context.
    void accumulate(const TemplateBand* dataBand, Rows which, ExprContext& context);
    // Counts the current row of a data band that is not printed (hidden)
    // in the aggregates whose flags ask for such rows.
    void accumulateHidden(const TemplateBand* dataBand, ExprContext& context);

    // What a data row's own totals were before it counted itself, to be
    // put back when the row is not printed after all.
    class Saved {
        friend class Aggregates;
        std::vector<std::pair<int, Aggregate>> m_totals;
    };
    Saved ownTotals(const TemplateBand* dataBand) const;
    void restore(const Saved& saved);

    // The aggregates a band prints start again after it (footers), unless
    // their flags make them running totals.
    void restartAfter(const TemplateBand* band);

private:
    bool countsOwnRow(const Aggregate& a, const TemplateBand* dataBand) const;
    static void add(Aggregate& a, ExprContext& context);

    std::vector<Aggregate> m_aggregates;
    QHash<const TemplateBand*, std::vector<int>> m_bandAggregates;
};

} // namespace borvik::report
