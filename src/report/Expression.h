#pragma once

#include "report/ReportValue.h"

#include <QString>
#include <memory>
#include <vector>

namespace borvik::report {

// Template expressions: literals ('text', 12, 1.5), references
// (<DS."field">, [DS."field"], DS."field", variables, Page#, TotalPages#,
// Date, Time, Line#), + - * / with concatenation of texts, comparisons,
// and/or/not, IIF(cond, a, b) and the aggregates SUM, AVG, MIN, MAX and
// COUNT over a data band. Other function calls and members of the report's
// objects (Memo1.Text, Edit1.Checked) are left to the context, which asks
// the template script.
struct Expr {
    enum class Kind { Literal, Field, Name, Unary, Binary, Iif, Aggregate, Unknown, Member };
    Kind kind = Kind::Literal;
    Value literal;
    QString source; // Field: data source name; Aggregate: band name
    // Field: field; Name: identifier; Unary/Binary: operator; Aggregate and
    // Unknown: function; Member: the dotted path ("Memo1.Font.Size").
    QString name;
    std::vector<std::unique_ptr<Expr>> args;
    int aggregateId = -1; // index into the report's aggregate table
    // Aggregate: its third argument (COUNT's second), bits of AggregateFlag.
    int aggregateFlags = 0;
};

// What an aggregate's flags ask for: the rows of its band also where the
// band is not printed (hidden), and a total that runs on over the whole
// report instead of starting again after each band that prints it.
enum AggregateFlag { AggregateHiddenRows = 1, AggregateRunning = 2 };

// What an expression reads while it is evaluated.
class ExprContext {
public:
    virtual ~ExprContext() = default;
    virtual Value field(const QString& source, const QString& field) = 0;
    // Variables and the built-in names; Null for an unknown name.
    virtual Value name(const QString& name) = 0;
    virtual Value aggregate(const Expr& e) = 0;
    virtual void unknownFunction(const QString& name) = 0;
    // A function call the expression language does not know itself (with
    // its arguments evaluated) and a member path; by default unknown.
    virtual Value call(const QString& name, const std::vector<Value>& args);
    virtual Value member(const QString& path);
};

// Parses one expression; null and an error text when it cannot be read.
std::unique_ptr<Expr> parseExpression(const QString& text, QString* error = nullptr);

Value evaluate(const Expr& e, ExprContext& ctx);

// Calls visit(e) for e and every expression below it.
template <class F>
void forEachExpr(Expr& e, F&& visit)
{
    visit(e);
    for (auto& a : e.args)
        if (a)
            forEachExpr(*a, visit);
}

} // namespace borvik::report
