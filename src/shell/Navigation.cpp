#include "shell/Navigation.h"

#include "api/ApiRoutines.h"
#include "api/CrmApi.h"
#include "api/CrmDataSet.h"
#include "api/OffGuiThread.h"
#include "forms/DataForm.h"
#include "logic/CrmCore.h"

QString NavigationSQL(const QString& UserID)
{
    // The text is the stored statement of the original client, tab and
    // missing blanks included; only the user ID is quoted now.
    QString sql = QStringLiteral(
        "SELECT g.id, g.type_id, g.name, IF(base.icon_id is NULL, g.icon_id, base.icon_id) as \"icon_id\", "
        "base.name as \"base_name\", base.id as \"base_id\", IF(base.type_id is NULL, g.type_id, base.type_id) "
        "as \"base_type\",\tg.xml_def, g.sql_def, base.xml_def as \"base_xml\",g.XML_filter FROM sys_grids g "
        "INNER JOIN sys_acl acl ON ((acl.user_id = \"%s\") OR (acl.user_id= \"26C6BE4D-FCD1-49EB-8216-945341911C9F\") "
        "OR (acl.user_id in (SELECT my.group_id FROM crm_user_groups my WHERE my.user_id=\"%s\")))AND "
        "(acl.guid = g.id) LEFT JOIN sys_grids base ON (base.id = g.parent_id) GROUP BY g.id ORDER by g.order_id");
    return sql.replace(QStringLiteral("%s"), SafeString(UserID));
}

std::vector<std::unique_ptr<TApiGrid>> BuiltInGrids()
{
    std::vector<std::unique_ptr<TApiGrid>> grids;

    auto forms = std::make_unique<TApiGrid>();
    forms->Name = QStringLiteral("Forms");
    forms->GridType = QStringLiteral("sys_forms");
    forms->BaseType = QStringLiteral("sys_forms");
    forms->BaseName = QStringLiteral("Forms");
    forms->XML = QStringLiteral(
        "<columnset><column field=\"name\" width=\"200\" icon=\"application\">Name</column>"
        "<column field=\"is_system\" width=\"130\">System form</column><column field=\"id\" width=\"260\">ID</column></columnset>"
        "<buttons><button icon=\"application--pencil\" action=\"SYS_EDITFORM\" default=\"yes\">Edit</button>"
        "<button icon=\"application--plus\" action=\"SYS_NEWFORM\">New</button></buttons>"
        "<select>SELECT * FROM sys_forms\t[%crm_where%]</select><filter field=\"name\"></filter>");
    forms->BaseButtons = forms->XML;
    forms->IconIndex = ImageIndexByName(QStringLiteral("form"));
    // The navigation draws an entry with the icon its grid names.
    forms->Icon = QStringLiteral("form");
    grids.push_back(std::move(forms));

    // Named like "Forms": without a name the tab and the view button of
    // the stored grids' list were blank.
    auto list = std::make_unique<TApiGrid>();
    list->Name = QStringLiteral("Grids");
    list->GridType = QStringLiteral("sys_grids");
    list->BaseType = QStringLiteral("sys_grids");
    list->BaseName = QStringLiteral("Grids");
    list->XML = QStringLiteral(
        "<form>sys_view</form><columnset rowid=\"id\"><column field=\"name\" width=\"200\" icon=\"table\">Name</column>"
        "<column field=\"type_id\" width=\"200\">System name</column>"
        "<column field=\"priv\" width=\"200\">Users and groups</column></columnset>"
        "<buttons><button icon=\"table--plus\" action=\"NewForm\">New</button>"
        "<button icon=\"table--pencil\" action=\"sys_open\" default=\"yes\">Edit</button></buttons>"
        "<filter field=\"CONCAT_WS(' ', g.name, g.type_id)\"></filter>");
    list->BaseButtons = list->XML;
    list->SQL = QStringLiteral(
        "SELECT g.id, g.name, g.type_id, GROUP_CONCAT(u.full_name ORDER BY u.full_name SEPARATOR \",\") as \"priv\" "
        "FROM sys_grids g LEFT JOIN sys_acl a ON (a.guid = g.id) LEFT JOIN crm_user u ON (u.id = a.user_id)\r"
        "[%crm_where%]\r"
        "GROUP BY g.id");
    list->IconIndex = 0;
    list->Icon = QStringLiteral("table");
    grids.push_back(std::move(list));
    return grids;
}

bool LoadNavigation(THttpClient* CustomHTTP)
{
    TCrmDataSet data;
    if (CustomHTTP)
        data.SetCustomHTTP(CustomHTTP);
    const QString sql = NavigationSQL(CrmCore ? CrmCore->UserID : QString());
    // The wait for the server runs off the GUI thread; the grids are swapped here.
    RunOffGuiThread([&data, &sql] { data.Query(sql); });
    if (data.Failed()) {
        if (CrmApi->GridCount() == 0)
            for (auto& grid : BuiltInGrids())
                CrmApi->AddGrid(grid.release());
        return false;
    }

    // Built aside, swapped in whole.
    std::vector<std::unique_ptr<TApiGrid>> grids;
    while (data.Step()) {
        auto grid = std::make_unique<TApiGrid>();
        grid->ID = data.AsString(0);
        grid->GridType = data.AsString(1);
        grid->Name = TranslateText(data.AsString(2));
        grid->Icon = data.AsString(3);
        grid->BaseName = TranslateText(data.AsString(4));
        if (grid->BaseName.isEmpty())
            grid->BaseName = grid->Name;
        grid->BaseID = data.AsString(5);
        if (grid->BaseID.isEmpty())
            grid->BaseID = grid->ID;
        grid->BaseType = data.AsString(6);
        grid->XML = data.AsString(7);
        grid->SQL = data.AsString(8);
        grid->BaseButtons = data.AsString(9);
        grid->XMLFilter = data.AsString(10);
        grids.push_back(std::move(grid));
    }
    for (auto& grid : BuiltInGrids())
        grids.push_back(std::move(grid));
    CrmApi->ClearGrids();
    for (auto& grid : grids)
        CrmApi->AddGrid(grid.release());
    return true;
}
