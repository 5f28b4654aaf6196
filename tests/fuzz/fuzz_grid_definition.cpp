// A grid definition XML (columns, styles, placeholders, filter controls, tree
// SQL) read twice into one definition, as views are; then its buttons XML
// and the views of a server object holding it.

#include "logic/GridDefinition.h"
#include "logic/GridQuery.h"

#include "FuzzInput.h"

namespace {

class FormData : public IGridFormData {
public:
    QString GetActualID() const override { return QStringLiteral("12\"; --"); }
    QString GetValue(const QString& name) const override { return name + QStringLiteral("'\\"); }
    QString GetDataValue(const QString& name) const override { return name; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const FormData form;
    const QString xml = FuzzText(data, size);
    TGridReadContext ctx;
    ctx.ImageName = [](const QString& name) { return int(name.size()) - 3; };
    ctx.HasAccess = [](const QString& right) { return right.size() % 2 == 0; };
    ctx.Translate = [](const QString& s) { return s; };
    ctx.FormData = &form;
    TGridDefinition def;
    ReadGridXML(def, xml, ctx);
    ReadGridXML(def, xml, ctx);
    // The stored SQL completed into the statement, as the grid opens it.
    TGridQueryInput in;
    in.SQL = def.SQL;
    in.ReplaceList = &def.ReplaceList;
    in.SearchSQL = QStringLiteral(" name LIKE \"%a%\"");
    in.ParentID = QStringLiteral("7\"");
    in.UserID = QStringLiteral("1");
    in.OrderString = QStringLiteral("2 DESC");
    const QString sql = PrepareGridQuery(in);
    (void)TrimSqlLines(def.TreeSQL);
    for (bool order : {false, true})
        (void)ReadGridButtonsXML(xml, order, !order, ctx);
    const TGridViewSet views = TakeGridViews({{QStringLiteral("1"), QStringLiteral("a"), QStringLiteral("t"), QString(),
                                               QString(), xml, sql, xml}},
                                             QStringLiteral("t"));
    (void)views.Views.size();
    return 0;
}
