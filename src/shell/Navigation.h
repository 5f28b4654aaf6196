#pragma once
// The list of grid definitions the user may see (CrmApi's grid list), which
// every data grid takes its views from, and the two built-in definitions
// "Forms" and "Grids" that list the stored forms and grids.

#include <QString>

#include <memory>
#include <vector>

class TApiGrid;
class THttpClient;

// The query of the grid definitions the user may see: a sys_acl row of the
// grid names the user, the all-users principal or one of the user's groups.
QString NavigationSQL(const QString& UserID);

// "Forms" then "Grids"; the "Forms" icon index from the icon registry.
std::vector<std::unique_ptr<TApiGrid>> BuiltInGrids();

// Reads the grid definitions of the user CrmCore->UserID (over CustomHTTP when
// given) and replaces CrmApi's grid list with them followed by the built-ins.
// A failed request changes nothing, except that an empty list gets the
// built-ins, and answers false; open grids and the tree keep working.
bool LoadNavigation(THttpClient* CustomHTTP = nullptr);
