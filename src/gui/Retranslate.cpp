#include "gui/Retranslate.h"

#include "api/CrmApi.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>

namespace {

constexpr const char *SourceText = "borvikSourceText";
constexpr const char *SourceToolTip = "borvikSourceToolTip";

void retranslateMenu(QMenu *Menu)
{
    for (QAction *Action : Menu->actions()) {
        const QVariant Source = Action->property(SourceText);
        if (Source.isValid())
            Action->setText(TranslateText(Source.toString()));
        if (Action->menu())
            retranslateMenu(Action->menu());
    }
}

} // namespace

QAction *AddTranslatedAction(QMenu *Menu, const QString &Source)
{
    QAction *Action = Menu->addAction(TranslateText(Source));
    Action->setProperty(SourceText, Source);
    return Action;
}

void SetTranslatedToolTip(QWidget *Widget, const QString &Source)
{
    Widget->setToolTip(TranslateText(Source));
    Widget->setProperty(SourceToolTip, Source);
}

void RetranslateTexts(QWidget *Root)
{
    QList<QWidget *> Widgets = Root->findChildren<QWidget *>();
    Widgets.prepend(Root);
    for (QWidget *W : Widgets) {
        const QVariant Tip = W->property(SourceToolTip);
        if (Tip.isValid())
            W->setToolTip(TranslateText(Tip.toString()));
        if (auto *Menu = qobject_cast<QMenu *>(W))
            retranslateMenu(Menu);
        else if (auto *Button = qobject_cast<QToolButton *>(W); Button && Button->menu())
            retranslateMenu(Button->menu());
    }
}
