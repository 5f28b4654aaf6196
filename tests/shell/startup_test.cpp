// The program's own start-up fills every hook the lower rooms call: a
// script service, a data-module window or the watch over long scripts left
// empty would make its function do nothing in the client.

#include "api/CrmApi.h"
#include "forms/DataForm.h"
#include "script/StdClasses.h"
#include "script/Supervision.h"
#include "script/host/ScriptDialogs.h"
#include "script/host/ScriptHost.h"
#include "shell/Startup.h"

#include <gtest/gtest.h>

#include <QPointer>

TEST(Startup, FillsEveryHook)
{
    // A clean slate: whatever an earlier test left is gone.
    TScopedScriptServices Clean{TScriptServices{}};
    borvik::script::setScriptWatch({});
    TCrmApi Api;
    ScopedCrmApi Installed(&Api);
    QPointer<TDataForm> Data = new TDataForm();
    DataForm = Data;
    InstallProgramHooks(Data);

    EXPECT_EQ(MissingScriptServices(), QStringList());
    const auto Watch = borvik::script::scriptWatch();
    EXPECT_TRUE(Watch.running && Watch.finished);
    const auto Writes = borvik::script::confinedWrites();
    EXPECT_EQ(Writes.folders.size(), 3);
    EXPECT_TRUE(Writes.refusal);
    const std::pair<const char*, bool> DataHooks[] = {
        {"RunReportById", bool(Data->RunReportById)},
        {"DesignReportById", bool(Data->DesignReportById)},
        {"ShowGridExport", bool(Data->ShowGridExport)},
        {"EditForm", bool(Data->EditForm)},
        {"EditGrid", bool(Data->EditGrid)},
        {"ShowAdvancedFilter", bool(Data->ShowAdvancedFilter)},
        {"EditTags", bool(Data->EditTags)},
        {"EditProductParameters", bool(Data->EditProductParameters)},
    };
    for (const auto& [Name, Set] : DataHooks)
        EXPECT_TRUE(Set) << Name;

    delete Data.data();
    DataForm = nullptr;
}

TEST(Startup, ScriptFileFiltersBecomeDialogFilters)
{
    EXPECT_EQ(FileDialogFilter(QStringLiteral("Any file|*.*|Text file|*.txt|CSV file|*.csv")), QStringLiteral("Any file (*.*);;Text file (*.txt);;CSV file (*.csv)"));
    EXPECT_EQ(FileDialogFilter(QStringLiteral("Obrázky|*.png;*.jpg")), QStringLiteral("Obrázky (*.png *.jpg)"));
}
