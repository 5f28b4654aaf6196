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
// COUNT over a data band.
struct Expr {
    enum class Kind { Literal, Field, Name, Unary, Binary, Iif, Aggregate, Unknown };
    Kind kind = Kind::Literal;
    Value literal;
    QString source;    // Field: data source name; Aggregate: band name
    QString name;      // Field: field; Name: identifier; Unary/Binary: operator; Aggregate: function; Unknown: function
    std::vector<std::unique_ptr<Expr>> args;
    int aggregateId = -1; // index into the report's aggregate table
};

// What an expression reads while it is evaluated.
class ExprContext {
public:
    virtual ~ExprContext() = default;
    virtual Value field(const QString& source, const QString& field) = 0;
    // Variables and the built-in names; Null for an unknown name.
    virtual Value name(const QString& name) = 0;
    virtual Value aggregate(const Expr& e) = 0;
    virtual void unknownFunction(const QString& name) = 0;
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
