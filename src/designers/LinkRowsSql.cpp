#include "designers/LinkRowsSql.h"

#include "api/ApiRoutines.h"

#include <QHash>
#include <QSet>

QList<TCheckGroup> GroupCheckRows(const QList<TCheckRow>& Rows)
{
    QList<TCheckGroup> Groups;
    QHash<QString, qsizetype> ByName; // upper-cased name -> position
    for (const TCheckRow& Row : Rows) {
        const QString Key = Row.Group.toUpper();
        auto It = ByName.constFind(Key);
        if (It == ByName.constEnd()) {
            It = ByName.insert(Key, Groups.size());
            Groups.append(TCheckGroup{Row.Group, {}});
        }
        Groups[*It].Rows.append(Row);
    }
    return Groups;
}

QString TagDescriptionText(const QString& Description)
{
    return Description.isEmpty() ? QString() : u'(' + Description + u')';
}

QString TagsQuery(const QString& ParentObjectID)
{
    return QStringLiteral("SELECT t.id, t.name,\tl.value AS \"group_name\", t.description,  (SELECT IF(tt.parent_id IS "
                          "NOT NULL, 1, 0) FROM crm_tag_link tt WHERE (tt.tag_id = t.id) AND (tt.parent_id = \"")
           + SafeString(ParentObjectID)
           + QStringLiteral("\")) AS \"is_checked\"  FROM crm_tag t  LEFT JOIN crm_list l ON l.id = t.group_id ORDER BY "
                            "l.order_id, t.order_id ");
}

QString TagsDelete(const QString& ParentObjectID)
{
    return QStringLiteral("DELETE FROM crm_tag_link WHERE parent_id = \"") + SafeString(ParentObjectID) + u'"';
}

QString ProductTypeQuery(const QString& ProductID)
{
    return QStringLiteral("SELECT type_id FROM crm_product WHERE id= \"") + SafeString(ProductID) + u'"';
}

QString ProductParametersQuery(const QString& ProductID, const QString& ProductType)
{
    return QStringLiteral("SELECT\tp.id,\tpdesc.name as \"parameter_name\", pgdesc.name as \"group_name\", (SELECT IF "
                          "(pp.parameter_id is not NULL, 1, 0) FROM crm_product_parameters pp WHERE (pp.parameter_id = "
                          "p.id) AND (pp.product_id = \"")
           + SafeString(ProductID)
           + QStringLiteral(
               "\")) as \"is_checked\"FROM crm_product_parameter p  INNER JOIN crm_product_parameter_group pg ON "
               "pg.id = p.group_id  INNER JOIN crm_product_type pt ON pt.id = pg.product_type_id  INNER JOIN "
               "crm_product_parameter_group_description pgdesc ON (pgdesc.id = pg.id) AND (pgdesc.language_id = 1)  "
               "INNER JOIN crm_product_parameter_description pdesc ON (pdesc.id = p.id) AND (pdesc.language_id =1)  "
               "WHERE pt.id = \"")
           + SafeString(ProductType) + u'"';
}

QString ProductParametersDelete(const QString& ProductID)
{
    return QStringLiteral("DELETE FROM crm_product_parameters WHERE product_id = \"") + SafeString(ProductID) + u'"';
}

QString LinkRowValues(const QString& OwnerID, int ItemID)
{
    return QStringLiteral("(\"%1\", %2)").arg(SafeString(OwnerID)).arg(ItemID);
}

QString MultiRowInsert(const QString& Head, const QStringList& Rows)
{
    return Rows.isEmpty() ? QString() : Head + Rows.join(u',');
}

QString MassMailTagsQuery()
{
    return QStringLiteral("SELECT t.id, t.name,\tl.value AS \"group_name\", t.description FROM crm_tag t LEFT JOIN "
                          "crm_list l ON l.id = t.group_id ORDER BY l.order_id, t.order_id");
}

QString MassMailTagJoins(const QList<int>& TagIDs)
{
    QString Joins;
    for (qsizetype i = 0; i < TagIDs.size(); ++i) {
        const QString Alias = QStringLiteral("t%1").arg(i + 1, 3, 10, QLatin1Char('0'));
        Joins += QStringLiteral("INNER JOIN crm_tag_link %1 ON (%1.tag_id = %2) AND (%1.parent_id = c.id) \r")
                     .arg(Alias)
                     .arg(TagIDs[i]);
    }
    return Joins;
}

QString MassMailCountQuery(const QString& Joins)
{
    return QStringLiteral("SELECT COUNT(c.id) AS \"emails\" FROM crm_email_contact c ") + Joins
           + QStringLiteral(" WHERE c.email IS NOT NULL");
}

QString MassMailInsert(const QString& MassMailID, const QString& Joins)
{
    return QStringLiteral("INSERT INTO crm_mass_mail_email (email_contact_id, mass_mail_id, email) SELECT DISTINCT "
                          "c.id, \"")
           + SafeString(MassMailID) + QStringLiteral("\", c.email FROM crm_email_contact c ") + Joins
           + QStringLiteral("WHERE c.email IS NOT NULL  ON DUPLICATE KEY UPDATE email_contact_id = email_contact_id , "
                            "mass_mail_id = mass_mail_id");
}

TLinkWriteResult RewriteLinkRows(const QString& Delete, const QString& InsertHead, const QStringList& NewRows,
                                 const QStringList& LoadedRows,
                                 const std::function<QString(const QString&)>& Exec)
{
    TLinkWriteResult R;
    if (QSet<QString>(NewRows.begin(), NewRows.end()) == QSet<QString>(LoadedRows.begin(), LoadedRows.end())
        && NewRows.size() == LoadedRows.size())
        return R;
    R.Sent = true;
    if (Exec(Delete) != u"OK") {
        R.Ok = false;
        return R;
    }
    if (NewRows.isEmpty())
        return R;
    if (Exec(MultiRowInsert(InsertHead, NewRows)) == u"OK")
        return R;
    R.Ok = false;
    R.Restored = LoadedRows.isEmpty() || Exec(MultiRowInsert(InsertHead, LoadedRows)) == u"OK";
    return R;
}
