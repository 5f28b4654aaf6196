#include "admin/AdminMenu.h"
#include "api/CrmApi.h"

#include "admin/MainListEditorForm.h"
#include "admin/UMMainForm.h"
#include "gui/Retranslate.h"

#include <QMenu>
#include <QPointer>

void AddCustomizationWindows(QMenu* Menu, QWidget* Main)
{
    QPointer<QWidget> Owner(Main);
    QObject::connect(AddTranslatedAction(Menu, QStringLiteral("User Management")), &QAction::triggered, Menu, [Owner] {
        auto* Window = new TUMMainForm(Owner);
        Window->show();
    });
    QObject::connect(AddTranslatedAction(Menu, QStringLiteral("List Management")), &QAction::triggered, Menu, [] {
        auto* Window = new TMainListEditorForm;
        Window->show();
    });
}
