#pragma once
// SQL of the tag, product-parameter and mass-mail dialogs, and the rewrite
// of a link table (one DELETE of the owner's rows, one multi-row INSERT),
// without widgets. Every ID goes into the text through SafeString.

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// ---- the check-box tree's rows ------------------------------------------

// One result row of a dialog's query.
struct TCheckRow {
    int ItemID = 0;
    QString Caption;
    QString Group;       // the group's name as the row gives it
    QString Description; // shown after the caption: "(VIP)", or empty
    bool Checked = false;
};

struct TCheckGroup {
    QString Caption; // the first spelling met
    QList<TCheckRow> Rows;
};

// Rows under their groups, groups in the order first met, group names
// compared upper-cased; rows without a group go under one group with an
// empty caption.
QList<TCheckGroup> GroupCheckRows(const QList<TCheckRow>& Rows);

// The static text of a tag: its description in parentheses, or empty.
QString TagDescriptionText(const QString& Description);

// ---- tags of one record ("crm_tag_link") ----------------------------------
QString TagsQuery(const QString& ParentObjectID);
QString TagsDelete(const QString& ParentObjectID);
inline const QString TagsInsertHead = QStringLiteral("INSERT INTO crm_tag_link (parent_id, tag_id) VALUES ");

// ---- parameters of one product ("crm_product_parameters") -----------------
QString ProductTypeQuery(const QString& ProductID);
QString ProductParametersQuery(const QString& ProductID, const QString& ProductType);
QString ProductParametersDelete(const QString& ProductID);
inline const QString ProductParametersInsertHead =
    QStringLiteral("INSERT INTO crm_product_parameters (product_id, parameter_id) VALUES ");

// The values of one link row: ("<owner>", <item>).
QString LinkRowValues(const QString& OwnerID, int ItemID);
// Head followed by the rows joined with commas; empty for no rows.
QString MultiRowInsert(const QString& Head, const QStringList& Rows);

// ---- contacts of a mass mailing by tags -----------------------------------
QString MassMailTagsQuery();
// One INNER JOIN per chosen tag, aliases t001, t002, ... in order, each
// clause ending in a carriage return. Empty for no tags.
QString MassMailTagJoins(const QList<int>& TagIDs);
QString MassMailCountQuery(const QString& Joins);
QString MassMailInsert(const QString& MassMailID, const QString& Joins);

// ---- the rewrite ------------------------------------------------------------

// The outcome of rewriting one owner's link rows.
struct TLinkWriteResult {
    bool Sent = false;     // anything was sent
    bool Ok = true;        // the new rows are stored
    bool Restored = false; // after a failed INSERT the loaded rows were written back
};

// Runs `Exec` (answers the write status, "OK" on success) for the DELETE
// and the INSERT of NewRows. Nothing is sent when NewRows equals
// LoadedRows as a set. When the DELETE fails nothing more is sent; when the
// INSERT after it fails, LoadedRows are inserted again so that a failure
// never leaves the owner without its rows.
TLinkWriteResult RewriteLinkRows(const QString& Delete, const QString& InsertHead, const QStringList& NewRows,
                                 const QStringList& LoadedRows,
                                 const std::function<QString(const QString&)>& Exec);
