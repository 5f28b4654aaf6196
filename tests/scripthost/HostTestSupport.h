#pragma once
// What the script-host tests share: a recorder of the host's message boxes
// (with the answer to give), a fake record form and a fake grid.

#include "script/host/ScriptHost.h"
#include "support/MessageRecorder.h"
#include "support/QtTestMain.h" // readable QStrings in failure messages

#include <QMap>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

class TFakeRecordForm : public QWidget, public ICrmScriptForm {
public:
    QMap<QString, QString> Values, DataValues;
    QStringList Called;
    QString RecordID = QStringLiteral("F1");
    QString Parent, ParentKind = QStringLiteral("company");

    std::vector<std::thread::id> ValueThreads; // the thread of each GetValue/SetValue
    QString ScriptGetValue(const QString& Name) override
    {
        ValueThreads.push_back(std::this_thread::get_id());
        return Values.value(Name);
    }
    void ScriptSetValue(const QString& Name, const QString& V) override
    {
        ValueThreads.push_back(std::this_thread::get_id());
        Values[Name] = V;
    }
    QString ScriptGetDataValue(const QString& Name) override { return DataValues.value(Name); }
    void ScriptSetDataValue(const QString& Name, const QString& V) override { DataValues[Name] = V; }
    void ScriptCallScript(const QString& Name) override { Called << Name; }
    QString ScriptCaption() override { return windowTitle(); }
    void ScriptSetCaption(const QString& C) override { setWindowTitle(C); }
    QString ScriptID() override { return RecordID; }
    QString ScriptParentID() override { return Parent; }
    void ScriptSetParentID(const QString& P) override { Parent = P; }
    QString ScriptParentType() override { return ParentKind; }
};

struct TFakeGrid : ICrmScriptGrid {
    QStringList Selected;
    int Refreshes = 0;
    QString ScriptSelectedID() override { return Selected.value(0); }
    QString ScriptSelectedIDs() override { return Selected.join(u'|'); }
    QString ScriptSelectedIDsList() override
    {
        QStringList Quoted;
        for (const QString& ID : Selected)
            Quoted << u'"' + ID + u'"';
        return Quoted.join(u',');
    }
    void ScriptRefresh() override { ++Refreshes; }
    QString ScriptDropData() override { return QStringLiteral("dropped"); }
    QString ScriptDragTargetID() override { return QStringLiteral("T1"); }
    void ScriptFocusSearch() override {}
};
