/*
 * Turns a grid's stored SQL into the statement that is sent, and holds the grid's paging and
 * row-order arithmetic. PrepareGridQuery applies the replace list, expands whichever where marker
 * the text holds from the search, tree and filter parts, and fills the parent and user
 * placeholders. It then hands the result to ApplyHeaderOrder, so a header order is applied after
 * every substitution. TGridPager::Compute derives footer text and button states from a page number
 * and a row count, and BuildOrderStatements writes the UPDATE statements that store row order and
 * parents.
 */
#include "logic/GridQuery.h"
#include "logic/SqlPlaceholders.h"

#include "api/ApiRoutines.h"
#include "api/CrmApi.h"

#include <QRegularExpression>

namespace {

// Skips empty parts so no dangling AND appears: joining "", "a", "" and "b" in turn gives "a AND
// b".
void joinAnd(QString& condition, const QString& part)
{
    if (part.isEmpty())
        return;
    condition = condition.isEmpty() ? part : condition + QStringLiteral(" AND ") + part;
}

} // namespace

QString GridTreeCondition(int lft, int rgt)
{
    // Half-open nested-set range: lft 4 and rgt 9 match rows with lft 4 through 8, so the node
    // itself is included and rgt is not.
    return QStringLiteral("((lft>=%1) AND (lft<%2))").arg(lft).arg(rgt);
}

QString PrepareGridQuery(const TGridQueryInput& in)
{
    QString text = in.SQL;
    // The replace list runs first, so any marker or placeholder it writes is still expanded below.
    if (in.ReplaceList)
        in.ReplaceList->ReplaceInString(text);

    static const QString blockMarker = QStringLiteral("[%crm_where%]");
    static const QString andMarker = QStringLiteral("%crm_where%");
    // The block marker is tested first because it contains the plain marker; testing "%crm_where%"
    // first would match inside the brackets and leave "[" and "]" in the SQL.
    if (text.contains(blockMarker)) {
        QString condition = in.SearchSQL;
        joinAnd(condition, in.TreeCondition);
        joinAnd(condition, in.FilterWherePart);
        QString insert;
        // The filter's joins always go in; WHERE is added only when a condition exists: joins J
        // and condition C give "J WHERE C".
        if (!in.FilterInnerPart.isEmpty())
            insert = condition.isEmpty() ? in.FilterInnerPart : in.FilterInnerPart + QStringLiteral(" WHERE ") + condition;
        else if (!condition.isEmpty())
            insert = QStringLiteral(" WHERE ") + condition;
        text.replace(blockMarker, insert);
    } else if (text.contains(andMarker)) {
        QString condition = in.SearchSQL;
        joinAnd(condition, in.TreeCondition);
        // Each line that begins with "where " in any case gets the filter's joins placed before
        // it, so the joins land between the query's FROM part and its own WHERE.
        if (!in.FilterInnerPart.isEmpty()) {
            static const QRegularExpression whereLine(QStringLiteral("^where\\s"),
                                                      QRegularExpression::CaseInsensitiveOption |
                                                          QRegularExpression::MultilineOption);
            // The inner part is literal text: no back references.
            const QString replacement = in.FilterInnerPart + QStringLiteral("\r\nWHERE ");
            QString out;
            qsizetype last = 0;
            // Copies the text between matches unchanged and puts the replacement where each
            // "where" and the one white-space character after it stood.
            for (auto it = whereLine.globalMatch(text); it.hasNext();) {
                const QRegularExpressionMatch m = it.next();
                out += QStringView(text).mid(last, m.capturedStart() - last);
                out += replacement;
                last = m.capturedEnd();
            }
            out += QStringView(text).mid(last);
            text = out;
        }
        // The filter condition joins the other conditions after the join rewrite: search "a=1",
        // tree T and filter "b=2" give "AND (a=1 AND T AND b=2)".
        joinAnd(condition, in.FilterWherePart);
        if (!condition.isEmpty())
            condition = QStringLiteral("AND (") + condition + QStringLiteral(")");
        text.replace(andMarker, condition);
    }

    // Only parent and user are set; RecordID stays unset, so record-ID names remain as written,
    // and CurrentDate keeps its default.
    TSqlPlaceholders values;
    values.ParentID = in.ParentID;
    values.UserID = in.UserID;
    text = ReplaceSqlPlaceholders(text, values);
    return ApplyHeaderOrder(text, in.OrderString, in.OrderAppend);
}

QString ApplyHeaderOrder(const QString& text, const QString& orderString, bool append)
{
    if (orderString.isEmpty())
        return text;
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
    // CR LF is listed first so one CR LF counts as one break, not two.
    QStringList lines = text.split(lineBreak);
    // A text ending with a line break has no further line after it.
    if (!lines.isEmpty() && lines.last().isEmpty() && !text.isEmpty())
        lines.removeLast();
    qsizetype found = -1;
    // Searches from the bottom, so only the last ORDER BY line is touched and earlier ones stay.
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        if (lines.at(i).startsWith(QLatin1String("ORDER BY "))) {
            found = i;
            break;
        }
    }
    const QString order = QStringLiteral(" ") + orderString;
    // Without append the old line is dropped and the new one goes at the end: "ORDER BY 2" becomes
    // "ORDER BY 3 ASC". With append it becomes "ORDER BY 2, 3 ASC".
    if (!append) {
        if (found >= 0)
            lines.removeAt(found);
        lines.append(QStringLiteral("ORDER BY") + order);
    } else if (found >= 0) {
        lines[found] += QStringLiteral(",") + order;
    } else {
        lines.append(QStringLiteral("ORDER BY") + order);
    }
    // Every line, the last one included, gets CR LF.
    QString out;
    for (const QString& l : lines)
        out += l + QStringLiteral("\r\n");
    return out;
}

TGridPager TGridPager::Compute(int page, int rowsCount)
{
    TGridPager p;
    p.Page = page;
    p.RowsCount = rowsCount;
    p.PageStart = page * GridPageSize;
    // With 250 rows, page 1 gives start 100 and end 200, and page 2 gives end 250 because 250 is
    // not above 300.
    p.PageEnd = rowsCount > page * GridPageSize + GridPageSize ? p.PageStart + GridPageSize : rowsCount;
    // (250 - 1) / 100 gives 2; zero rows give last page 0 and a footer of "1 - 0 z 0".
    p.LastPage = rowsCount > 0 ? (rowsCount - 1) / GridPageSize : 0;
    p.FooterText = QStringLiteral("  ") + TranslateText(QStringLiteral("%1 - %2 z %3")).arg(p.PageStart + 1).arg(p.PageEnd).arg(rowsCount);
    // First is enabled only from page 2 on; on page 1, Prior already reaches page 0.
    p.FirstEnabled = page > 1;
    p.PriorEnabled = page > 0;
    p.NextEnabled = page < p.LastPage;
    p.LastEnabled = page < p.LastPage;
    return p;
}

QStringList BuildOrderStatements(const QList<TGridOrderRow>& rows, const QString& orderTable,
                                 const QString& defaultRowType, bool withParents)
{
    QStringList out;
    if (orderTable.isEmpty())
        return out;
    // Holds pointers into rows, so rows must outlive this call.
    QList<const TGridOrderRow*> counted;
    for (const TGridOrderRow& r : rows) {
        // A row without its own type takes defaultRowType; rows left without a type or an ID are
        // skipped.
        const QString type = r.RowType.isEmpty() ? defaultRowType : r.RowType;
        if (!type.isEmpty() && !r.ID.isEmpty())
            counted.append(&r);
    }
    if (counted.isEmpty())
        return out;
    QStringList quotedIds;
    for (const TGridOrderRow* r : counted)
        quotedIds.append(u'"' + SafeString(r->ID) + u'"');
    const QString whereLine = QStringLiteral("WHERE id IN (") + quotedIds.join(u',') + u')';

    // IDs A and B give "WHEN "A" THEN 1" and "WHEN "B" THEN 2", limited by WHERE id IN ("A","B").
    QString order = QStringLiteral("UPDATE ") + orderTable + QStringLiteral(" SET order_id = CASE id \r");
    for (qsizetype i = 0; i < counted.size(); ++i)
        order += QStringLiteral("WHEN \"%1\" THEN %2\r").arg(SafeString(counted[i]->ID), QString::number(i + 1));
    order += QStringLiteral("END\r") + whereLine;
    out.append(order);

    if (withParents) {
        QString parents = QStringLiteral("UPDATE ") + orderTable + QStringLiteral(" SET parent_id = CASE id \r");
        for (const TGridOrderRow* r : counted) {
            // An empty parent ID is stored as NULL, not as empty text.
            const QString value = r->ParentID.isEmpty() ? QStringLiteral("NULL") : u'"' + SafeString(r->ParentID) + u'"';
            parents += QStringLiteral("WHEN \"%1\" THEN %2\r").arg(SafeString(r->ID), value);
        }
        parents += QStringLiteral("END\r") + whereLine;
        out.append(parents);
    }
    return out;
}
