#pragma once

// Completing a grid's stored SQL into the statement that is sent, and the
// pager arithmetic. Pure functions of their inputs; any thread.

#include "logic/GridDefinition.h"

#include <QString>

// Everything the completion reads, taken from the grid at the moment of
// opening. Values that come from the user or a record (search, parent ID)
// must already be SQL-safe where they are conditions; ParentID is a bare
// value and is made safe here.
struct TGridQueryInput {
    QString SQL; // the stored SQL with markers
    const TCrmReplaceList* ReplaceList = nullptr;
    QString SearchSQL;       // conditions of the search binding, " AND "-joined
    QString TreeCondition;   // see GridTreeCondition; empty when none
    QString FilterInnerPart; // advanced filter: text before WHERE (joins)
    QString FilterWherePart; // advanced filter: a condition
    QString ParentID;
    QString UserID;
    QString OrderString; // "3 ASC"; empty for the query's own order
    bool OrderAppend = false;
};

// The statement to send. Markers: "[%crm_where%]" (a whole WHERE clause with
// the filter's joins before it), "%crm_where%" (continues the query's own
// WHERE: "AND (...)"), "%crm_parent_id%", "%crm_user_id%".
QString PrepareGridQuery(const TGridQueryInput& in);

// "((lft>=L) AND (lft<R))": the rows whose category lies in the subtree.
QString GridTreeCondition(int lft, int rgt);

// Header-click order: replaces (or, with append, extends) the last line that
// starts with "ORDER BY ", or adds one; every line ends with CR LF. Text is
// unchanged when orderString is empty.
QString ApplyHeaderOrder(const QString& text, const QString& orderString, bool append);

inline constexpr int GridPageSize = 100;

// Paging state after a page of a result with rowsCount rows was read.
struct TGridPager {
    int Page = 0;
    int PageStart = 0; // Page * 100
    int PageEnd = 0;
    int LastPage = 0;
    int RowsCount = 0;
    QString FooterText; // "  101 - 200 z 250"
    bool FirstEnabled = false, PriorEnabled = false, NextEnabled = false, LastEnabled = false;

    static TGridPager Compute(int page, int rowsCount);
};

// ---- row order -----------------------------------------------------------------

struct TGridOrderRow {
    QString ID;
    QString RowType;
    QString ParentID;
};

// The statements that store the rows' order (order_id 1, 2, 3 ... in the
// given order) and, with withParents, their parents, in orderTable. Rows
// count when their type (or defaultRowType) and ID are non-empty. Nothing
// when no row counts or orderTable is empty. Lines end with CR.
QStringList BuildOrderStatements(const QList<TGridOrderRow>& rows, const QString& orderTable,
                                 const QString& defaultRowType, bool withParents);
