#include "report/runner/ReportDialog.h"
#include "api/CrmApi.h"

#include "report/runner/ReportUi.h"
#include "gui/WindowBusy.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include <cmath>
#include <map>
#include <memory>

using namespace borvik::report;

namespace {

using Kind = DialogControl::Kind;

QWidget* MakeControl(QDialog* d, const DialogControl& c, std::map<int, QButtonGroup*>& groups)
{
    QWidget* w = nullptr;
    switch (c.kind) {
    case Kind::Label: {
        auto* l = new QLabel(TranslateText(c.caption), d);
        // Wrapped within its width, as the designer draws it.
        l->setWordWrap(true);
        l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        w = l;
        break;
    }
    case Kind::Edit: {
        auto* e = new QLineEdit(c.text, d);
        w = e;
        break;
    }
    case Kind::Memo: {
        auto* m = new QPlainTextEdit(d);
        m->setPlainText(c.text);
        w = m;
        break;
    }
    case Kind::CheckBox: {
        auto* b = new QCheckBox(TranslateText(c.caption), d);
        b->setChecked(c.checked);
        w = b;
        break;
    }
    case Kind::RadioButton: {
        auto* r = new QRadioButton(c.caption, d);
        r->setChecked(c.checked);
        // Radio buttons of one group index exclude each other.
        QButtonGroup*& g = groups[c.groupIndex];
        if (!g)
            g = new QButtonGroup(d);
        g->addButton(r);
        w = r;
        break;
    }
    case Kind::ComboBox: {
        auto* cb = new QComboBox(d);
        cb->addItems(c.items);
        cb->setCurrentIndex(c.itemIndex);
        if (c.itemIndex < 0 && !c.text.isEmpty()) {
            cb->setEditable(true);
            cb->setEditText(c.text);
        }
        w = cb;
        break;
    }
    case Kind::ListBox: {
        auto* l = new QListWidget(d);
        l->addItems(c.items);
        if (c.itemIndex >= 0)
            l->setCurrentRow(c.itemIndex);
        w = l;
        break;
    }
    case Kind::DateEdit: {
        auto* e = new QDateEdit(c.date.isValid() ? c.date : QDate::currentDate(), d);
        e->setDisplayFormat(QStringLiteral("d.M.yyyy"));
        e->setCalendarPopup(true);
        w = e;
        break;
    }
    case Kind::Button: {
        auto* b = new QPushButton(TranslateText(c.caption), d);
        b->setDefault(c.isDefault);
        b->setAutoDefault(c.isDefault);
        const int result = c.modalResult;
        // A button with a handler closes once its handler ran (ShowReportDialog).
        if (result != mrNone && c.onClick.isEmpty())
            QObject::connect(b, &QPushButton::clicked, d, [d, result] { d->done(result); });
        w = b;
        break;
    }
    }
    // The control's own font, as the designer draws it: the platform's
    // would set the texts wider than the template's places for them.
    QFont f(c.font.family);
    f.setPixelSize(std::max(6, int(std::lround(c.font.pixels))));
    f.setBold(c.font.style & FontBold);
    w->setFont(f);
    w->setObjectName(c.name);
    QRect r = c.rect.toRect();
    if (c.kind == Kind::Label) {
        // A caption wrapped onto more lines than the label is high keeps
        // its middle, as the designer centres it.
        const int needed = w->heightForWidth(r.width());
        if (needed > r.height()) {
            r.setTop(r.center().y() - needed / 2);
            r.setHeight(needed);
        }
    }
    w->setGeometry(r);
    w->setVisible(c.visible);
    w->setEnabled(c.enabled);
    return w;
}

} // namespace

QDialog* MakeReportDialog(QWidget* Parent, const DialogPage& Page)
{
    auto* d = new QDialog(Parent);
    d->setObjectName(Page.name);
    d->setWindowTitle(TranslateText(Page.caption.isEmpty() ? Page.name : Page.caption));
    d->setFixedSize(Page.size.toSize());
    std::map<int, QButtonGroup*> groups;
    for (const DialogControl& c : Page.controls)
        MakeControl(d, c, groups);
    // A window closed without a button has cancelled.
    d->setResult(mrCancel);
    return d;
}

void ReadReportDialog(const QDialog& Dialog, DialogPage& Page)
{
    for (DialogControl& c : Page.controls) {
        QWidget* w = Dialog.findChild<QWidget*>(c.name, Qt::FindDirectChildrenOnly);
        if (!w)
            continue;
        switch (c.kind) {
        case Kind::Edit: c.text = static_cast<QLineEdit*>(w)->text(); break;
        case Kind::Memo: c.text = static_cast<QPlainTextEdit*>(w)->toPlainText(); break;
        case Kind::CheckBox:
        case Kind::RadioButton: c.checked = static_cast<QAbstractButton*>(w)->isChecked(); break;
        case Kind::ComboBox: {
            auto* cb = static_cast<QComboBox*>(w);
            c.itemIndex = cb->currentIndex();
            c.text = cb->currentText();
            break;
        }
        case Kind::ListBox: c.itemIndex = static_cast<QListWidget*>(w)->currentRow(); break;
        case Kind::DateEdit: c.date = static_cast<QDateEdit*>(w)->date(); break;
        case Kind::Label:
        case Kind::Button: break;
        }
    }
}

void ApplyReportDialog(QDialog& Dialog, const DialogPage& Page)
{
    for (const DialogControl& c : Page.controls) {
        QWidget* w = Dialog.findChild<QWidget*>(c.name, Qt::FindDirectChildrenOnly);
        if (!w)
            continue;
        switch (c.kind) {
        case Kind::Label: static_cast<QLabel*>(w)->setText(TranslateText(c.caption)); break;
        case Kind::Edit: static_cast<QLineEdit*>(w)->setText(c.text); break;
        case Kind::Memo:
            if (static_cast<QPlainTextEdit*>(w)->toPlainText() != c.text)
                static_cast<QPlainTextEdit*>(w)->setPlainText(c.text);
            break;
        case Kind::CheckBox:
        case Kind::RadioButton:
        case Kind::Button: {
            auto* b = static_cast<QAbstractButton*>(w);
            b->setText(TranslateText(c.caption));
            if (c.kind != Kind::Button)
                b->setChecked(c.checked);
            break;
        }
        case Kind::ComboBox: {
            auto* cb = static_cast<QComboBox*>(w);
            if (c.itemIndex >= 0 && c.itemIndex < cb->count())
                cb->setCurrentIndex(c.itemIndex);
            else if (cb->isEditable())
                cb->setEditText(c.text);
            break;
        }
        case Kind::ListBox: static_cast<QListWidget*>(w)->setCurrentRow(c.itemIndex); break;
        case Kind::DateEdit:
            if (c.date.isValid())
                static_cast<QDateEdit*>(w)->setDate(c.date);
            break;
        }
        w->setVisible(c.visible);
        w->setEnabled(c.enabled);
    }
}

bool ShowReportDialog(QWidget* Parent, DialogPage& Page)
{
    std::unique_ptr<QDialog> d(MakeReportDialog(Parent, Page));
    // A click runs the control's handler in the template's script on what
    // the person entered so far; the page then shows what the script set.
    for (DialogControl& c : Page.controls) {
        auto* b = d->findChild<QAbstractButton*>(c.name, Qt::FindDirectChildrenOnly);
        if (!b || c.onClick.isEmpty())
            continue;
        QDialog* dialog = d.get();
        QObject::connect(b, &QAbstractButton::clicked, dialog, [dialog, &Page, &c] {
            int result;
            bool closing;
            {
                // Closing the page while the handler runs stops the handler
                // and closes the page once it has unwound, as cancelled.
                const TWindowBusy busy(dialog);
                ReadReportDialog(*dialog, Page);
                result = clickDialogControl(Page, c);
                ApplyReportDialog(*dialog, Page);
                closing = WindowCloseWaits(dialog);
            }
            if (result != mrNone && !closing)
                dialog->done(result);
        });
    }
    if (const auto& run = ReportUi().RunModal)
        run(d.get());
    else
        d->exec();
    Page.modalResult = d->result() == QDialog::Rejected ? int(mrCancel) : d->result();
    const bool go = Page.modalResult == mrOk || Page.modalResult == mrYes;
    // The values are kept also when the person cancelled: the next run
    // shows them again, as the window would.
    ReadReportDialog(*d, Page);
    return go;
}
