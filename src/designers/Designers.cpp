#include "designers/Designers.h"
#include "gui/Retranslate.h"
#include "api/CrmApi.h"

#include "designers/ActionEditor.h"
#include "designers/FormEditor.h"
#include "designers/GridEditForm.h"
#include "designers/LinkDialogs.h"
#include "designers/SelectDialog.h"
#include "designers/SelectDialogScript.h"
#include "forms/DataForm.h"
#include "script/host/ScriptHost.h"

#include <QApplication>

#include <utility>
#include <QMenu>

void RegisterDesignerScriptClasses()
{
    static bool Registered = false;
    if (Registered)
        return;
    Registered = true;
    AddScriptRegistration(RegisterSelectDialogScriptClass);
}

void InstallDesigners(TDataForm* Data)
{
    RegisterDesignerScriptClasses();
    TScriptServices& Services = ScriptServices();
    Services.RunSelectDialog = [](QWidget* Owner, const QString& Title, const QString& Help, const QStringList& Items,
                                  int& ResultIndex) {
        return RunSelectDialog(Owner ? Owner : QApplication::activeWindow(), Title, Help, Items, ResultIndex);
    };
    Services.MassMailAddContactsByTags = [](const QString& MassMailID) {
        ShowMassMailAddContactsByTags(QApplication::activeWindow(), MassMailID);
    };
    if (!Data)
        return;
    Data->EditTags = ShowEmailTags;
    Data->EditProductParameters = ShowProductParameters;
    Data->EditForm = [](const QString& FormID) { ShowFormEditor(FormID); };
    Data->EditGrid = [](const QString& GridID) { ShowGridEditor(GridID); };
}

QMenu* NewCustomizationMenu(QWidget* Parent, std::function<QString()> ActiveGridID,
                            std::function<void(const QString& BaseType)> ShowGrid)
{
    auto* Menu = new QMenu(Parent);
    QObject::connect(AddTranslatedAction(Menu, QStringLiteral("New Grid")), &QAction::triggered, [] { ShowNewGridEditor(QString()); });
    QObject::connect(AddTranslatedAction(Menu, QStringLiteral("New Form")), &QAction::triggered, [] { ShowFormEditor(QString()); });
    QObject::connect(AddTranslatedAction(Menu, QStringLiteral("Action Editor")), &QAction::triggered, [] { ShowActionEditor(); });
    QAction* EditActive = AddTranslatedAction(Menu, QStringLiteral("Edit active grid"));
    QObject::connect(EditActive, &QAction::triggered, [ActiveGridID] {
        if (const QString ID = ActiveGridID ? ActiveGridID() : QString(); !ID.isEmpty())
            ShowGridEditor(ID);
    });
    QObject::connect(Menu, &QMenu::aboutToShow, [EditActive, ActiveGridID] {
        EditActive->setEnabled(ActiveGridID && !ActiveGridID().isEmpty());
    });
    for (const auto& [Caption, BaseType] : {std::pair{"Show Forms", "sys_forms"}, std::pair{"Show Grids", "sys_grids"}})
        QObject::connect(AddTranslatedAction(Menu, QLatin1String(Caption)), &QAction::triggered,
                         [ShowGrid, Type = QLatin1String(BaseType)] {
                             if (ShowGrid)
                                 ShowGrid(Type);
                         });
    return Menu;
}
