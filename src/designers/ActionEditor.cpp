#include "designers/ActionEditor.h"

#include "api/CrmApi.h"
#include "api/CrmDataSet.h"
#include "core/CrmMain.h"
#include "designers/CodeEditor.h"
#include "designers/DesignerWindow.h"
#include "forms/DataForm.h"
#include "gui/CrmFlatButton.h"
#include "gui/CrmTheme.h"
#include "script/host/ScriptHost.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int ItemRole = Qt::UserRole + 1;
constexpr int MaxNameLength = 1024;

// The in-place editor of a name: at most 1024 characters; Enter ends the
// editing, Esc cancels it, Up and Down end it and move in the tree.
class TNameDelegate : public QStyledItemDelegate {
public:
    TNameDelegate(QTreeWidget* Tree) : QStyledItemDelegate(Tree), FTree(Tree) {}
    QWidget* createEditor(QWidget* Parent, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override
    {
        auto* Edit = new QLineEdit(Parent);
        Edit->setMaxLength(MaxNameLength);
        Edit->setFrame(false);
        return Edit;
    }

protected:
    bool eventFilter(QObject* Object, QEvent* Event) override
    {
        if (Event->type() == QEvent::KeyPress) {
            auto* Key = static_cast<QKeyEvent*>(Event);
            if ((Key->key() == Qt::Key_Up || Key->key() == Qt::Key_Down) && Key->modifiers() == Qt::NoModifier) {
                auto* Editor = static_cast<QWidget*>(Object);
                emit commitData(Editor);
                emit closeEditor(Editor, QAbstractItemDelegate::NoHint);
                QKeyEvent Copy(QEvent::KeyPress, Key->key(), Qt::NoModifier);
                QCoreApplication::sendEvent(FTree, &Copy);
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(Object, Event);
    }

private:
    QTreeWidget* FTree;
};

} // namespace

TActionEditor::TActionEditor(QWidget* Parent) : QWidget(Parent, Qt::Window)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Action Editor [") + (CrmApi ? CrmApi->Database() : QString()) + u']');
    resize(1000, 650);
    FMyIcon = ImageIndexByName(QStringLiteral("actionscript"));
    if (DataForm && FMyIcon >= 0)
        setWindowIcon(DataForm->ImageList.Image(FMyIcon));

    auto* Root = new QVBoxLayout(this);
    Root->setContentsMargins(0, 0, 0, 0);
    Root->setSpacing(0);

    auto* Top = new QWidget(this);
    Top->setFixedHeight(40);
    auto* Bar = new QHBoxLayout(Top);
    Bar->setContentsMargins(6, 6, 6, 6);
    auto Button = [Top, Bar](const QString& Caption) {
        auto* B = new TCrmFlatButton(Top);
        // A flat button writes in white unless told otherwise; the bar is light.
        B->SetFontColor(QColor(0x26, 0x26, 0x26));
        B->SetCaption(Caption);
        B->setFixedSize(96, 27);
        Bar->addWidget(B);
        return B;
    };
    TCrmFlatButton* Save = Button(QStringLiteral("SAVE"));
    TCrmFlatButton* Run = Button(QStringLiteral("RUN"));
    TCrmFlatButton* Compile = Button(QStringLiteral("COMPILE"));
    Button(QStringLiteral("ADD ACTION"));  // creating an action row is not defined
    Bar->addStretch();
    Root->addWidget(Top);

    auto* Split = new QSplitter(this);
    Split->setHandleWidth(4);
    Split->setStyleSheet(QStringLiteral("QSplitter::handle { background: %1; }").arg(CrmColorFace.name()));
    FTree = new QTreeWidget(Split);
    FTree->setColumnCount(1);
    FTree->header()->hide();
    FTree->setRootIsDecorated(false);
    FTree->setFont(QFont(CrmFontName, 9));
    FTree->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    FTree->setItemDelegate(new TNameDelegate(FTree));
    FScriptEdit = new TCodeEditor(TCodeLanguage::Pascal, 2, Split);
    FScriptEdit->SetText(SampleScript());
    Split->addWidget(FTree);
    Split->addWidget(FScriptEdit);
    Split->setSizes({250, 750});
    Root->addWidget(Split, 1);

    connect(Save, &TCrmFlatButton::OnClick, this, [this] { SaveButtonClick(); });
    connect(Run, &TCrmFlatButton::OnClick, this, [this] { RunButtonClick(); });
    connect(Compile, &TCrmFlatButton::OnClick, this, [this] { CompileButtonClick(); });
    connect(FScriptEdit, &TCodeEditor::SaveRequested, this, [this] { SaveButtonClick(); });
    connect(FTree, &QTreeWidget::itemDoubleClicked, this, [this] { TreeDblClick(); });
    connect(FTree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* Node) {
        if (!FRenaming)
            RenameAction(Node, Node->text(0));
    });
}

TActionEditor::~TActionEditor()
{
    ClearActions();
}

QString TActionEditor::SampleScript()
{
    return QStringLiteral(
        "var\n"
        "  ds: TCrmDataSet;\n"
        "  names: String;\n"
        "begin\n"
        "  ds := TCrmDataSet.Create;\n"
        "  ds.Query('SELECT name, surname FROM crm_contact');\n"
        "  while ds.Step do\n"
        "    names := names + ds.AsString(0) + ' ' + ds.AsString(1) + #13#10;\n"
        "  ds.Free;\n"
        "end.\n");
}

void TActionEditor::showEvent(QShowEvent* Event)
{
    QWidget::showEvent(Event);
    if (!IsAdministrator()) {
        QTimer::singleShot(0, this, &QWidget::close);
        return;
    }
    LoadActions();
}

void TActionEditor::closeEvent(QCloseEvent* Event)
{
    if (!IsAdministrator() || MayCloseDesigner(IsChanged(), [this] { return SaveButtonClick(); }))
        Event->accept();
    else
        Event->ignore();
}

void TActionEditor::ClearActions()
{
    FActiveAction = nullptr;
    FTree->clear();
    FItems.clear();
}

void TActionEditor::LoadActions()
{
    FRenaming = true;
    FTree->setUpdatesEnabled(false);
    ClearActions();
    TCrmDataSet Data;
    Data.Query(QStringLiteral("SELECT id, name, script FROM sys_actions ORDER BY name DESC"));
    while (Data.Step()) {
        auto Item = std::make_unique<TActionItem>();
        Item->ID = Data.AsString(0);
        Item->Name = Data.AsString(1);
        Item->Script = Data.AsString(2);
        auto* Node = new QTreeWidgetItem(FTree, QStringList{Item->Name});
        Node->setFlags(Node->flags() | Qt::ItemIsEditable);
        Node->setData(0, ItemRole, QVariant::fromValue(static_cast<void*>(Item.get())));
        if (DataForm && FMyIcon >= 0)
            Node->setIcon(0, DataForm->ImageList.Image(FMyIcon));
        FItems.push_back(std::move(Item));
    }
    FTree->setUpdatesEnabled(true);
    FRenaming = false;
}

TActionItem* TActionEditor::ItemOf(QTreeWidgetItem* Node) const
{
    return Node ? static_cast<TActionItem*>(Node->data(0, ItemRole).value<void*>()) : nullptr;
}

bool TActionEditor::IsChanged() const
{
    return FActiveAction && FScriptEdit->Text() != FActiveAction->Script;
}

void TActionEditor::TreeDblClick()
{
    const QList<QTreeWidgetItem*> Selected = FTree->selectedItems();
    TActionItem* Item = ItemOf(Selected.isEmpty() ? nullptr : Selected.first());
    if (!Item || Item == FActiveAction)
        return;
    // The edited script of the action shown is not thrown away unasked.
    if (!MayCloseDesigner(IsChanged(), [this] { return SaveButtonClick(); }))
        return;
    FScriptEdit->SetText(Item->Script);
    FActiveAction = Item;
    setWindowTitle(Item->Name + QStringLiteral("- Action Editor"));
}

bool TActionEditor::SaveButtonClick()
{
    if (!FActiveAction || !DesignerMayWrite(kActionsRecordType, false))
        return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QString Text = FScriptEdit->Text();
    const QString Status = ExecSQL(QStringLiteral("UPDATE sys_actions SET script = \"%1\" WHERE id = \"%2\"")
                                       .arg(SafeString(Text), SafeString(FActiveAction->ID)));
    QApplication::restoreOverrideCursor();
    if (Status != u"OK") {
        ScriptMessage(TScriptMessageKind::Information, QStringLiteral("Can't save action!"));
        return false;
    }
    FActiveAction->Script = Text;
    FScriptEdit->SetModified(false);
    return true;
}

bool TActionEditor::CompileButtonClick()
{
    TCompiler Host;
    Host.Code = FScriptEdit->Text();
    return Host.CompileCode();
}

bool TActionEditor::RunButtonClick()
{
    // No record, grid or form: scripts reading them get none.
    TCompiler Host;
    Host.Code = FScriptEdit->Text();
    if (!Host.CompileCode())
        return false;
    return Host.RunCode();
}

bool TActionEditor::RenameAction(QTreeWidgetItem* Node, const QString& NewName)
{
    TActionItem* Item = ItemOf(Node);
    if (!Item)
        return false;
    const QString Name = NewName.left(MaxNameLength);
    if (Name == Item->Name)
        return false;
    if (!DesignerMayWrite(kActionsRecordType, false)) {
        FRenaming = true;
        Node->setText(0, Item->Name);
        FRenaming = false;
        return false;
    }
    const QString Status = ExecSQL(QStringLiteral("UPDATE sys_actions SET name = \"%1\" WHERE id = \"%2\"")
                                       .arg(SafeString(Name), SafeString(Item->ID)));
    FRenaming = true;
    if (Status == u"OK") {
        Item->Name = Name;
        Node->setText(0, Name);
    } else {
        // The tree shows what the server holds, and the user learns why.
        Node->setText(0, Item->Name);
        ScriptMessage(TScriptMessageKind::Information, TranslateText(QStringLiteral("Akciu sa nepodarilo premenovať")));
    }
    FRenaming = false;
    FTree->setFocus();
    return Status == u"OK";
}

TActionEditor* ShowActionEditor()
{
    if (!IsAdministrator())
        return nullptr;
    auto* Editor = new TActionEditor;
    Editor->show();
    return Editor;
}
