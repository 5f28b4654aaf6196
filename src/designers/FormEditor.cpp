#include "designers/FormEditor.h"

#include "api/Cache.h"
#include "api/CrmApi.h"
#include "api/RequestRunner.h"
#include "core/CrmCheckBox.h"
#include "core/CrmData.h"
#include "core/CrmEdit.h"
#include "designers/CodeBinding.h"
#include "designers/CodeEditor.h"
#include "designers/DesignerWindow.h"
#include "forms/AppForm.h"
#include "forms/DataForm.h"
#include "gui/CrmFlatButton.h"
#include "gui/CrmTheme.h"
#include "gui/RequestWaiting.h"
#include "script/host/ScriptHost.h"

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QCloseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QShortcut>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Name, label and record type take at most 100 characters, as their columns.
TCrmEdit* NewEdit(QWidget* Parent, TCrmData* Data, const QString& Field)
{
    TCrmEdit* Edit = NewDesignerEdit(Parent, Data, Field, 220);
    Edit->SetMaxLength(100);
    return Edit;
}

} // namespace

TFormEditor::TFormEditor(QWidget* Parent) : QWidget(Parent, Qt::Window), FData(std::make_unique<TCrmData>())
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(TranslateText(QStringLiteral("Form editor")));
    resize(1100, 750);
    if (DataForm) {
        const int Icon = ImageIndexByName(QStringLiteral("application"));
        if (Icon >= 0)
            setWindowIcon(DataForm->ImageList.Image(Icon));
    }
    FData->Table = QStringLiteral("sys_forms");
    FData->IDFieldName = QStringLiteral("id");
    FData->UseGuid = true;
    FData->OnShowMessage = [](const QString& Text) { ScriptMessage(TScriptMessageKind::Information, Text); };

    auto* Root = new QVBoxLayout(this);
    Root->setContentsMargins(0, 0, 0, 0);
    Root->setSpacing(0);

    // Tool buttons.
    auto* Menu = new QWidget(this);
    Menu->setFixedHeight(38);
    auto* Bar = new QHBoxLayout(Menu);
    Bar->setContentsMargins(6, 5, 6, 5);
    Bar->setSpacing(2);
    auto Button = [Menu, Bar](const QString& Caption, const QString& Hint) {
        auto* B = new TCrmFlatButton(Menu);
        // A flat button writes in white unless told otherwise; the bar is light.
        B->SetFontColor(QColor(0x26, 0x26, 0x26));
        B->SetCaption(Caption);
        B->setToolTip(Hint);
        B->SetAutoSize(true);
        Bar->addWidget(B);
        return B;
    };
    TCrmFlatButton* SaveClose = Button(TranslateText(QStringLiteral("Save and Close")), QString());
    TCrmFlatButton* SaveButton = Button(TranslateText(QStringLiteral("Save")), QStringLiteral("Ctrl+S"));
    TCrmFlatButton* RunButton = Button(TranslateText(QStringLiteral("Run")), QStringLiteral("F9"));
    TCrmFlatButton* Undo = Button(TranslateText(QStringLiteral("Undo")), QStringLiteral("Ctrl+Z"));
    TCrmFlatButton* Redo = Button(TranslateText(QStringLiteral("Redo")), QStringLiteral("Ctrl+Y"));
    TCrmFlatButton* Cut = Button(TranslateText(QStringLiteral("Cut")), QStringLiteral("Ctrl+X"));
    TCrmFlatButton* Copy = Button(TranslateText(QStringLiteral("Copy")), QStringLiteral("Ctrl+C"));
    TCrmFlatButton* Paste = Button(TranslateText(QStringLiteral("Paste")), QStringLiteral("Ctrl+V"));
    Bar->addStretch();
    Root->addWidget(Menu);

    // The row's fields.
    FTopPanel = new QWidget(this);
    FTopPanel->setAutoFillBackground(true);
    auto* Fields = new QHBoxLayout(FTopPanel);
    Fields->setContentsMargins(10, 6, 10, 6);
    auto* Left = new QFormLayout;
    auto* Right = new QFormLayout;
    FNameEdit = NewEdit(FTopPanel, FData.get(), QStringLiteral("name"));
    FLabelEdit = NewEdit(FTopPanel, FData.get(), QStringLiteral("label"));
    FRecordTypeEdit = NewEdit(FTopPanel, FData.get(), QStringLiteral("record_type"));
    FSystemCheck = new TCrmCheckBox(FTopPanel);
    FSystemCheck->CrmDataField = QStringLiteral("is_system");
    FSystemCheck->SetCaption(TranslateText(QStringLiteral("System grid")));
    FSystemCheck->SetCrmDataSource(FData.get());
    FSystemCheck->setMinimumSize(120, 20);
    Left->addRow(TranslateText(QStringLiteral("Form name:")), FNameEdit);
    Left->addRow(TranslateText(QStringLiteral("Label:")), FLabelEdit);
    Right->addRow(TranslateText(QStringLiteral("Record type:")), FRecordTypeEdit);
    Right->addRow(QString(), FSystemCheck);
    Fields->addLayout(Left);
    Fields->addSpacing(20);
    Fields->addLayout(Right);
    Fields->addStretch();
    Root->addWidget(FTopPanel);

    FPages = new QTabWidget(this);
    FXmlEdit = new TCodeEditor(TCodeLanguage::Xml, 2, FPages);
    FCodeEdit = new TCodeEditor(TCodeLanguage::Pascal, 2, FPages);
    FPages->addTab(FXmlEdit, TranslateText(QStringLiteral("Form Editor")));
    FPages->addTab(FCodeEdit, TranslateText(QStringLiteral("Code Editor")));
    Root->addWidget(FPages, 1);
    FXmlBinding = std::make_unique<TCodeBinding>(FXmlEdit, QStringLiteral("form_xml"), QStringLiteral("XMLDB"));
    FCodeBinding = std::make_unique<TCodeBinding>(FCodeEdit, QStringLiteral("form_code"), QStringLiteral("CodeDB"));
    FXmlBinding->Join(FData.get());
    FCodeBinding->Join(FData.get());

    FRequests = new TRequestRunner(this);
    new TRequestWaiting(this, FRequests);

    connect(SaveClose, &TCrmFlatButton::OnClick, this, &TFormEditor::SaveAndClose);
    connect(SaveButton, &TCrmFlatButton::OnClick, this, [this] { Save(); });
    connect(RunButton, &TCrmFlatButton::OnClick, this, [this] { Run(); });
    connect(FXmlEdit, &TCodeEditor::SaveRequested, this, [this] { Save(); });
    connect(FCodeEdit, &TCodeEditor::SaveRequested, this, [this] { Save(); });
    auto* SaveKey = new QShortcut(QKeySequence::Save, FTopPanel, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(SaveKey, &QShortcut::activated, this, [this] { Save(); });
    auto* RunKey = new QShortcut(QKeySequence(Qt::Key_F9), this);
    connect(RunKey, &QShortcut::activated, this, [this] { Run(); });
    auto OnEditor = [this](void (QsciScintilla::*Op)()) {
        return [this, Op] {
            if (TCodeEditor* E = FocusedEditor())
                (E->Editor()->*Op)();
        };
    };
    connect(Undo, &TCrmFlatButton::OnClick, this, OnEditor(&QsciScintilla::undo));
    connect(Redo, &TCrmFlatButton::OnClick, this, OnEditor(&QsciScintilla::redo));
    connect(Cut, &TCrmFlatButton::OnClick, this, OnEditor(&QsciScintilla::cut));
    connect(Copy, &TCrmFlatButton::OnClick, this, OnEditor(&QsciScintilla::copy));
    connect(Paste, &TCrmFlatButton::OnClick, this, OnEditor(&QsciScintilla::paste));
    connect(FSystemCheck, &TCrmCheckBoxEx::OnClick, this, &TFormEditor::Recolour);
    Recolour();
}

TFormEditor::~TFormEditor() = default;

TCodeEditor* TFormEditor::FocusedEditor() const
{
    return FPages->currentIndex() == 0 ? FXmlEdit : FCodeEdit;
}

void TFormEditor::Recolour()
{
    const QColor Colour = FSystemCheck->Checked() ? QColor(0xFF, 0xD8, 0x00) : QColor(0xF5, 0xF6, 0xF7);
    QPalette P = FTopPanel->palette();
    P.setColor(QPalette::Window, Colour);
    FTopPanel->setPalette(P);
    QPalette W = palette();
    W.setColor(QPalette::Window, Colour);
    setPalette(W);
}

void TFormEditor::showEvent(QShowEvent* Event)
{
    QWidget::showEvent(Event);
    if (!IsAdministrator())
        QTimer::singleShot(0, this, [this] {
            FClosing = true;
            close();
        });
}

void TFormEditor::Open(const QString& ID)
{
    FData->SetActualID(ID);
    FData->OpenWith(TCrmData::OnRunner(FRequests, false), [this] {
        FLoadedName = FNameEdit->Text();
        setWindowTitle(FNameEdit->Text() + QStringLiteral(" [") + (CrmApi ? CrmApi->Database() : QString()) + u']');
        Recolour();
    });
}

void TFormEditor::New()
{
    FData->SetActualID(QString());
    FData->New();
    FData->EditMode = emNew; // the binding's New leaves the mode to its owner
    FXmlEdit->SetText(QString());
    FCodeEdit->SetText(QString());
    FLoadedName.clear();
    Recolour();
}

void TFormEditor::Save(const std::function<void(bool)>& Done)
{
    if (!DesignerMayWrite(kFormsRecordType, FData->EditMode == emNew)) {
        if (Done)
            Done(false);
        return;
    }
    FData->SaveWith(TCrmData::OnRunner(FRequests, true), [this, Done](bool Saved) {
        // Dropped also after a failure: the next opening reads what the
        // server holds. A renamed form's old entry goes too, or record forms
        // of the old name would keep showing the cached definition.
        if (DataForm && DataForm->FormCache()) {
            DataForm->FormCache()->Delete(FNameEdit->Text());
            if (!FLoadedName.isEmpty())
                DataForm->FormCache()->Delete(FLoadedName);
            DataForm->FormCache()->Sort();
        }
        if (Saved)
            FLoadedName = FNameEdit->Text();
        if (Done)
            Done(Saved);
    });
}

void TFormEditor::SaveAndClose()
{
    Save([this](bool Saved) {
        if (Saved) {
            FClosing = true;
            close();
        }
    });
}

TAppForm* TFormEditor::Run()
{
    // The test run shows the stored form of that name: a form without a
    // name has nothing to show.
    if (FNameEdit->Text().trimmed().isEmpty()) {
        ScriptMessage(TScriptMessageKind::Information,
                      TranslateText(QStringLiteral("Formulár nemá názov. Zadajte názov formulára a uložte ho.")));
        return nullptr;
    }
    auto* Form = new TAppForm(FNameEdit->Text());
    if (!Form->Setup()) {
        delete Form;
        return nullptr;
    }
    Form->show();
    return Form;
}

void TFormEditor::closeEvent(QCloseEvent* Event)
{
    CloseDesignerEvent(Event, FClosing, FData->IsChanged(), [this] { SaveAndClose(); });
}

TFormEditor* ShowFormEditor(const QString& ID)
{
    if (!IsAdministrator())
        return nullptr;
    auto* Editor = new TFormEditor;
    Editor->show();
    if (ID.isEmpty())
        Editor->New();
    else
        Editor->Open(ID);
    return Editor;
}
