#pragma once
// A logged-in session for record-form tests: the server object on a private
// copy of the demo database with the login's languages and grid
// definitions, the data module, a core object with the user's ID, and a
// recorder of every message box (questions get the next queued answer).

#include "core/ServerSession.h"

#include "core/CrmGrid.h"
#include "core/CrmSelector.h"
#include "core/GridWorker.h"
#include "forms/AppForm.h"
#include "forms/DataForm.h"
#include "logic/CrmCore.h"
#include "script/host/ScriptHost.h"
#include "support/MessageRecorder.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QPointer>

#include <gtest/gtest.h>

#include <deque>
#include <ostream>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

inline void Pump(int Ms = 50)
{
    QElapsedTimer t;
    t.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    } while (t.elapsed() < Ms);
}

inline bool WaitLoaded(TCrmGrid* Grid, int Ms = 20000)
{
    QElapsedTimer t;
    t.start();
    while (Grid && Grid->IsLoading() && t.elapsed() < Ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return Grid && !Grid->IsLoading();
}

// Every record form on screen (or waiting to be deleted).
inline QList<TAppForm*> OpenForms()
{
    QList<TAppForm*> r;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<TAppForm*>(w); f && f->isVisible())
            r << f;
    return r;
}

inline void CloseAllForms()
{
    QList<QPointer<TAppForm>> forms;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<TAppForm*>(w))
            forms << f;
    for (const QPointer<TAppForm>& f : forms)
        delete f.data();
}

struct FormSession {
    explicit FormSession(const QString& Login = QStringLiteral("admin")) : S(Login)
    {
        Recorder.Answer = TScriptAnswer::Cancel;
        DataForm = &Data;
        Core.UserID = S.Api.UserID;
        CrmCore = &Core;
        for (const auto& [id, name] : {std::pair{"1", "Slovensky"}, {"5", "Česky"}, {"2", "English"}, {"3", "Deutsch"}})
            S.Api.AddLanguage(QString::fromUtf8(id), QString::fromUtf8(name));
        LoadGrids();
        Data.Selector()->LoadList();
    }
    ~FormSession()
    {
        CloseAllForms();
        WaitForGridWorkers(30000);
        Pump(10);
        CrmCore = nullptr;
        DataForm = nullptr;
    }

    // The grid definitions the user may see, as the navigation loads them.
    void LoadGrids()
    {
        S.Api.ClearGrids();
        const QJsonArray rows = S.Sql(QStringLiteral(
            "SELECT g.id, g.type_id, g.name, IFNULL(base.icon_id, IFNULL(g.icon_id, '')) AS icon, "
            "IFNULL(base.name, '') AS base_name, IFNULL(base.id, '') AS base_id, "
            "IF(base.type_id IS NULL, g.type_id, base.type_id) AS base_type, IFNULL(g.xml_def, '') AS xml_def, "
            "IFNULL(g.sql_def, '') AS sql_def, IFNULL(base.xml_def, '') AS base_xml FROM sys_grids g "
            "LEFT JOIN sys_grids base ON base.id = g.parent_id ORDER BY g.order_id"));
        for (const QJsonValue& v : rows) {
            const QJsonObject o = v.toObject();
            auto* g = new TApiGrid;
            g->ID = o["id"].toString();
            g->GridType = o["type_id"].toString();
            g->Name = o["name"].toString();
            g->Icon = o["icon"].toString();
            g->BaseName = o["base_name"].toString();
            g->BaseID = o["base_id"].toString();
            g->BaseType = o["base_type"].toString();
            g->XML = o["xml_def"].toString();
            g->SQL = o["sql_def"].toString();
            g->BaseButtons = o["base_xml"].toString();
            S.Api.AddGrid(g);
        }
    }

    QJsonObject Row(const QString& Sql) const
    {
        const QJsonArray rows = S.Sql(Sql);
        return rows.isEmpty() ? QJsonObject() : rows.first().toObject();
    }

    // The querysql/ statements since the last ClearLog that contain Fragment.
    int QueriesWith(const QString& Fragment) const
    {
        int n = 0;
        for (const QString& q : S.Queries())
            n += q.contains(Fragment) ? 1 : 0;
        return n;
    }

    ServerSession S;
    TDataForm Data;
    TCrmCore Core;
    TMessageRecorder Recorder;
    QStringList& Messages = Recorder.Messages;
    std::deque<TScriptAnswer>& Answers = Recorder.Answers; // for questions; Cancel when empty
};
