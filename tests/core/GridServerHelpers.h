/*
 * Provides two helpers for grid tests against the server. waitLoaded blocks until a grid has
 * finished its asynchronous load by pumping the event loop. gridSources reads every grid
 * definition from sys_grids through the shared session, in order_id order, each joined to its
 * parent definition, and turns the rows into TGridSource values.
 */
#pragma once
// Grids against the test server: waiting for a grid's rows, and the grid
// definitions of the database as the navigation loader lists them.

#include "ServerSession.h"

#include "core/CrmGrid.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>

// Events are processed in 20 ms slices until IsLoading is false or ms have passed. A false return
// means the load was still running at the timeout.
inline bool waitLoaded(TCrmGrid& grid, int ms = 20000)
{
    QElapsedTimer t;
    t.start();
    while (grid.IsLoading() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return !grid.IsLoading();
}

inline QList<TGridSource> gridSources(const ServerSession& s)
{
    QList<TGridSource> out;
    // A grid with a parent takes the parent's type, and its base fields come from that parent.
    // IFNULL turns each missing text into '', so toString never sees a JSON null.
    const QJsonArray rows = s.Sql(QStringLiteral(
        "SELECT g.id, g.name, IF(base.type_id IS NULL, g.type_id, base.type_id) AS base_type, "
        "IFNULL(base.id, '') AS base_id, IFNULL(base.xml_def, '') AS base_xml, IFNULL(g.xml_def, '') AS xml_def, "
        "IFNULL(g.sql_def, '') AS sql_def, IFNULL(g.XML_filter, '') AS xml_filter FROM sys_grids g "
        "LEFT JOIN sys_grids base ON base.id = g.parent_id ORDER BY g.order_id"));
    for (const QJsonValue& v : rows) {
        const QJsonObject o = v.toObject();
        // The values follow the order of TGridSource's members: id, name, base type, base id, base
        // XML, XML, SQL, filter.
        out.append({o["id"].toString(), o["name"].toString(), o["base_type"].toString(), o["base_id"].toString(),
                    o["base_xml"].toString(), o["xml_def"].toString(), o["sql_def"].toString(),
                    o["xml_filter"].toString()});
    }
    return out;
}
