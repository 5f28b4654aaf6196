#include "admin/AdminMenu.h"

#include "admin/MainListEditorForm.h"
#include "admin/UMMainForm.h"

#include <QMenu>
#include <QPointer>

void AddCustomizationWindows(QMenu* Menu, QWidget* Main)
{
    QPointer<QWidget> Owner(Main);
    QObject::connect(Menu->addAction(QStringLiteral("User Management")), &QAction::triggered, Menu, [Owner] {
        auto* Window = new TUMMainForm(Owner);
        Window->show();
    });
    QObject::connect(Menu->addAction(QStringLiteral("List Management")), &QAction::triggered, Menu, [] {
        auto* Window = new TMainListEditorForm;
        Window->show();
    });
}
