#include "report/designer/DesignerUi.h"

#include "api/CrmApi.h"

#include <QColorDialog>
#include <QComboBox>
#include <QFontDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace {

TReportDesignerUi DefaultUi()
{
    TReportDesignerUi ui;
    ui.ChooseItem = [](QWidget* Parent, const QString& Title, const QString& Label, const QStringList& Items,
                       bool Editable) -> std::optional<QString> {
        QInputDialog dialog(Parent);
        dialog.setWindowTitle(Title);
        dialog.setLabelText(Label);
        dialog.setComboBoxItems(Items);
        dialog.setComboBoxEditable(Editable);
        dialog.setOkButtonText(TranslateText(QStringLiteral("OK")));
        dialog.setCancelButtonText(TranslateText(QStringLiteral("Zrušiť")));
        // Wide enough for its title and a field expression: the dialog's
        // layout fixes its size from its widgets, not from the dialog's.
        if (auto* combo = dialog.findChild<QComboBox*>())
            combo->setMinimumWidth(340);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return dialog.textValue();
    };
    ui.ChooseColor = [](QWidget* Parent, const QColor& Current) {
        return QColorDialog::getColor(Current.isValid() ? Current : QColor(Qt::white), Parent);
    };
    ui.ChooseFont = [](QWidget* Parent, const QFont& Current) -> std::optional<QFont> {
        bool ok = false;
        const QFont f = QFontDialog::getFont(&ok, Current, Parent);
        if (!ok)
            return std::nullopt;
        return f;
    };
    ui.ShowMessage = [](QWidget* Parent, const QString& Text) {
        QMessageBox::information(Parent, QStringLiteral("CRM Borvik"), Text);
    };
    return ui;
}

} // namespace

TReportDesignerUi& ReportDesignerUi()
{
    static TReportDesignerUi ui = DefaultUi();
    return ui;
}

TScopedReportDesignerUi::TScopedReportDesignerUi(TReportDesignerUi Ui)
    : FPrevious(ReportDesignerUi())
{
    TReportDesignerUi& current = ReportDesignerUi();
    // Hooks left empty keep the previous ones.
    if (Ui.ChooseItem)
        current.ChooseItem = std::move(Ui.ChooseItem);
    if (Ui.ChooseColor)
        current.ChooseColor = std::move(Ui.ChooseColor);
    if (Ui.ChooseFont)
        current.ChooseFont = std::move(Ui.ChooseFont);
    if (Ui.ShowMessage)
        current.ShowMessage = std::move(Ui.ShowMessage);
}

TScopedReportDesignerUi::~TScopedReportDesignerUi()
{
    ReportDesignerUi() = FPrevious;
}
