/*
 * Keeps the script actions of the sys_actions table in a window: a list of their names beside a
 * Pascal code editor, with buttons to save, run, compile and add. LoadActions reads every row into
 * TActionItem objects owned by FItems. Each tree node carries a raw pointer to its item under
 * ItemRole, so ClearActions empties the tree and FItems together. FActiveAction points at the item
 * the editor shows, and IsChanged compares the editor's text with that item's Script. Each change
 * to the server goes through FRequests->Write: a statement built on the GUI thread, then a
 * callback that updates the items and the tree from the status. FRenaming is set whenever code
 * changes nodes, so that only the user's edits of a name reach RenameAction.
 */
#include "designers/ActionEditor.h"

#include "api/CrmApi.h"
#include "api/CrmDataSet.h"
#include "api/RequestRunner.h"
#include "designers/CodeEditor.h"
#include "designers/DesignerWindow.h"
#include "forms/DataForm.h"
#include "gui/CrmFlatButton.h"
#include "gui/CrmTheme.h"
#include "gui/RequestWaiting.h"
#include "logic/CrmMain.h"
#include "script/host/ScriptHost.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QLabel>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The node data role that holds the pointer to the node's TActionItem as void*; ItemOf reads it
// back.
constexpr int ItemRole = Qt::UserRole + 1;
// One limit for the in-place editor, AddButtonClick and RenameAction, so a name typed anywhere is
// cut to the same length.
constexpr int MaxNameLength = 1024;

// The in-place editor of a name: at most 1024 characters; Enter ends the
// editing, Esc cancels it, Up and Down end it and move in the tree.
class TNameDelegate : public QStyledItemDelegate {
public:
    // Parented to the tree, so it goes with the tree; FTree is where the arrow keys are sent on
    // once editing ends.
    TNameDelegate(QTreeWidget* Tree) : QStyledItemDelegate(Tree), FTree(Tree) {}
    // Option and Index are not used: every name gets the same frameless line edit.
    QWidget* createEditor(QWidget* Parent, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override
    {
        auto* Edit = new QLineEdit(Parent);
        Edit->setMaxLength(MaxNameLength);
        Edit->setFrame(false);
        return Edit;
    }

protected:
    // Up or Down with no modifier commits the typed name (itemChanged then reaches RenameAction)
    // and closes the editor. A fresh key press then goes to the tree, so the current row moves as
    // if no editor had been open. Returning true keeps the line edit from handling the key;
    // Shift+Up and the like take the default path.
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

// The window deletes itself when closed (WA_DeleteOnClose), so a pointer to it is good only until
// then. The title carries the database name in brackets, or "[]" without a CrmApi.
TActionEditor::TActionEditor(QWidget* Parent) : QWidget(Parent, Qt::Window)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(TranslateText(QStringLiteral("Action Editor")) + QStringLiteral(" [") + (CrmApi ? CrmApi->Database() : QString()) + u']');
    resize(1000, 650);
    FMyIcon = ImageIndexByName(QStringLiteral("actionscript"));
    // The icon is set only when DataForm exists and the image name was found (index 0 or more).
    if (DataForm && FMyIcon >= 0)
        setWindowIcon(DataForm->ImageList.Image(FMyIcon));

    auto* Root = new QVBoxLayout(this);
    Root->setContentsMargins(0, 0, 0, 0);
    Root->setSpacing(0);

    auto* Top = new QWidget(this);
    Top->setFixedHeight(40);
    auto* Bar = new QHBoxLayout(Top);
    Bar->setContentsMargins(6, 6, 6, 6);
    // Every toolbar button gets the same fixed 96x27 size, dark text and place in the bar, in the
    // order created.
    auto Button = [Top, Bar](const QString& Caption) {
        auto* B = new TCrmFlatButton(Top);
        // A flat button writes in white unless told otherwise; the bar is light.
        B->SetFontColor(QColor(0x26, 0x26, 0x26));
        B->SetCaption(Caption);
        B->setFixedSize(96, 27);
        Bar->addWidget(B);
        return B;
    };
    TCrmFlatButton* Save = Button(TranslateText(QStringLiteral("SAVE")));
    TCrmFlatButton* Run = Button(TranslateText(QStringLiteral("RUN")));
    TCrmFlatButton* Compile = Button(TranslateText(QStringLiteral("COMPILE")));
    TCrmFlatButton* Add = Button(TranslateText(QStringLiteral("ADD ACTION")));
    FCompileStatus = new QLabel(Top);
    FCompileStatus->setObjectName(QStringLiteral("CompileStatus"));
    Bar->addSpacing(12);
    Bar->addWidget(FCompileStatus);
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
    // Renaming starts with the edit key or a click on the row already selected; a double click
    // only opens the script.
    FTree->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    FTree->setItemDelegate(new TNameDelegate(FTree));
    FScriptEdit = new TCodeEditor(TCodeLanguage::Pascal, 2, Split);
    // Until an action is chosen FActiveAction is null, so IsChanged answers false and SAVE does
    // nothing for the sample.
    FScriptEdit->SetText(SampleScript());
    Split->addWidget(FTree);
    Split->addWidget(FScriptEdit);
    Split->setSizes({250, 750});
    Root->addWidget(Split, 1);

    FRequests = new TRequestRunner(this);
    new TRequestWaiting(this, FRequests);

    connect(Save, &TCrmFlatButton::OnClick, this, [this] { SaveButtonClick(); });
    connect(Run, &TCrmFlatButton::OnClick, this, [this] { RunButtonClick(); });
    connect(Compile, &TCrmFlatButton::OnClick, this, [this] { CompileButtonClick(); });
    connect(FScriptEdit, &TCodeEditor::SaveRequested, this, [this] { SaveButtonClick(); });
    // Any typing clears "Compiled without errors.", so the label never speaks of a text that has
    // changed since.
    connect(FScriptEdit, &TCodeEditor::TextChanged, FCompileStatus, &QLabel::clear);
    connect(Add, &TCrmFlatButton::OnClick, this, [this] { AddButtonClick(); });
    // One click shows an action's script; the double click does the same.
    connect(FTree, &QTreeWidget::itemClicked, this, [this] { TreeDblClick(); });
    connect(FTree, &QTreeWidget::itemDoubleClicked, this, [this] { TreeDblClick(); });
    // itemChanged also fires when code builds nodes or sets their text; FRenaming is true then, so
    // only the user's edits start a rename.
    connect(FTree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* Node) {
        if (!FRenaming)
            RenameAction(Node, Node->text(0));
    });
}

// Empties the tree before the items its nodes point to are freed.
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

// A non-administrator's window is closed on the next pass of the event loop, not inside showEvent
// itself. A spontaneous show from the window system does not reload the list.
void TActionEditor::showEvent(QShowEvent* Event)
{
    QWidget::showEvent(Event);
    if (!IsAdministrator()) {
        QTimer::singleShot(0, this, &QWidget::close);
        return;
    }
    // A window restored from the task bar has its list already.
    if (!Event->spontaneous())
        LoadActions();
}

void TActionEditor::closeEvent(QCloseEvent* Event)
{
    // Closes once the server holds the script; a failed save keeps the
    // window and its text.
    CloseDesignerEvent(Event, FClosing, IsChanged(), [this] {
        SaveButtonClick([this](bool Saved) {
            if (Saved) {
                // Set before close(), so the closeEvent that follows sees that the save has been
                // done.
                FClosing = true;
                close();
            }
        });
    });
}

void TActionEditor::ClearActions()
{
    // Reset first: it points into FItems, which is cleared below.
    FActiveAction = nullptr;
    FTree->clear();
    FItems.clear();
}

// The first function only queries and builds plain rows, without touching widgets; the second
// rebuilds the tree from them. Names come in descending order, and AddButtonClick inserts in the
// same order.
void TActionEditor::LoadActions()
{
    FRequests->Read(
        [] {
            std::vector<TActionItem> Rows;
            TCrmDataSet Data;
            Data.Query(QStringLiteral("SELECT id, name, script FROM sys_actions ORDER BY name DESC"));
            while (Data.Step()) {
                TActionItem Item;
                Item.ID = Data.AsString(0);
                Item.Name = Data.AsString(1);
                Item.Script = Data.AsString(2);
                Rows.push_back(std::move(Item));
            }
            return Rows;
        },
        [this](std::vector<TActionItem>& Rows) {
            // The action being edited stays the active one, its text as typed.
            const QString ActiveID = FActiveAction ? FActiveAction->ID : QString();
            const QString ActiveScript = FActiveAction ? FActiveAction->Script : QString();
            // Creating nodes and setting their data emits itemChanged; FRenaming keeps these calls
            // away from RenameAction.
            FRenaming = true;
            FTree->setUpdatesEnabled(false);
            ClearActions();
            for (TActionItem& Row : Rows) {
                auto Item = std::make_unique<TActionItem>(std::move(Row));
                auto* Node = new QTreeWidgetItem(FTree, QStringList{Item->Name});
                Node->setFlags(Node->flags() | Qt::ItemIsEditable);
                Node->setData(0, ItemRole, QVariant::fromValue(static_cast<void*>(Item.get())));
                if (DataForm && FMyIcon >= 0)
                    Node->setIcon(0, DataForm->ImageList.Image(FMyIcon));
                FItems.push_back(std::move(Item));
            }
            // Measured against the script it was given, the editor asks
            // about the user's changes only, whatever the server holds now.
            if (TActionItem* Active = ItemByID(ActiveID)) {
                // When the active ID is no longer in the result, FActiveAction stays null after
                // ClearActions, while the editor keeps its text.
                FActiveAction = Active;
                Active->Script = ActiveScript;
            }
            FTree->setUpdatesEnabled(true);
            FRenaming = false;
        });
}

// A linear search by ID. Callbacks hold the ID rather than a pointer and look the item up again,
// since a LoadActions in between replaces every item.
TActionItem* TActionEditor::ItemByID(const QString& ID) const
{
    for (const auto& Item : FItems)
        if (Item->ID == ID)
            return Item.get();
    return nullptr;
}

// A linear scan of the top-level nodes for the one whose stored pointer is Item.
QTreeWidgetItem* TActionEditor::NodeOf(const TActionItem* Item) const
{
    for (int i = 0; i < FTree->topLevelItemCount(); ++i)
        if (ItemOf(FTree->topLevelItem(i)) == Item)
            return FTree->topLevelItem(i);
    return nullptr;
}

TActionItem* TActionEditor::ItemOf(QTreeWidgetItem* Node) const
{
    return Node ? static_cast<TActionItem*>(Node->data(0, ItemRole).value<void*>()) : nullptr;
}

// False with no active action, however the text has been edited.
bool TActionEditor::IsChanged() const
{
    return FActiveAction && FScriptEdit->Text() != FActiveAction->Script;
}

// Works from the selection, not from the clicked node; AddButtonClick calls it after
// setCurrentItem. Choosing the active action again does nothing, so its typed text is kept.
void TActionEditor::TreeDblClick()
{
    const QList<QTreeWidgetItem*> Selected = FTree->selectedItems();
    TActionItem* Item = ItemOf(Selected.isEmpty() ? nullptr : Selected.first());
    if (!Item || Item == FActiveAction)
        return;
    // The edited script of the action shown is not thrown away unasked: Yes
    // opens the other action once the script is saved.
    // Until it is shown, the list marks the action the editor holds: the one
    // "ULOŽIŤ" saves.
    const auto MarkActive = [this] {
        if (QTreeWidgetItem* Node = NodeOf(FActiveAction))
            FTree->setCurrentItem(Node);
    };
    switch (AskCloseDesigner(IsChanged())) {
    case TDesignerClose::Close:
        ShowAction(Item);
        return;
    case TDesignerClose::SaveFirst:
        MarkActive();
        // Holds the ID, not the pointer: by the time the save answers, the items may have been
        // reloaded.
        SaveButtonClick([this, ID = Item->ID](bool Saved) {
            if (Saved) {
                ShowAction(ItemByID(ID));
                if (QTreeWidgetItem* Node = NodeOf(FActiveAction))
                    FTree->setCurrentItem(Node);
            }
        });
        return;
    case TDesignerClose::Stay:
        MarkActive();
        return;
    }
}

void TActionEditor::ShowAction(TActionItem* Item)
{
    if (!Item)
        return;
    FScriptEdit->SetText(Item->Script);
    FActiveAction = Item;
    setWindowTitle(Item->Name + QStringLiteral("- ") + TranslateText(QStringLiteral("Action Editor")));
}

// Needs the write right and an answer in the input prompt. It returns true once the request is
// sent, not once the row exists.
bool TActionEditor::AddButtonClick()
{
    if (!DesignerMayWrite(kActionsRecordType, true))
        return false;
    QString Name;
    const auto& Ask = ScriptServices().InputQuery;
    if (!Ask || !Ask(TranslateText(QStringLiteral("Nová akcia")), TranslateText(QStringLiteral("Názov akcie:")), Name))
        return false;
    // "  Report  " becomes "Report"; a name of blanks only adds nothing.
    Name = Name.trimmed().left(MaxNameLength);
    if (Name.isEmpty())
        return false;
    const QString ID = TCrmApi::NewGuid();
    FRequests->Write(
        [ID, Statement = QStringLiteral("INSERT INTO sys_actions (id, name, script) VALUES (\"%1\", \"%2\", \"\")")
                             .arg(SafeString(ID), SafeString(Name))] {
            QString Status = ExecSQL(Statement);
            // Without a clear answer the row may still be there: its ID says.
            if (Status != u"OK" &&
                !SQL(QStringLiteral("SELECT id FROM sys_actions WHERE id = \"%1\"").arg(SafeString(ID))).isEmpty())
                Status = QStringLiteral("OK");
            return Status;
        },
        [this, ID, Name](QString& Status) {
            if (Status != u"OK") {
                ScriptMessage(TScriptMessageKind::Information,
                              TranslateText(QStringLiteral("Akciu sa nepodarilo pridať")));
                return;
            }
            // The new action in its place of the list, open in the editor.
            auto Item = std::make_unique<TActionItem>();
            Item->ID = ID;
            Item->Name = Name;
            // The list is in descending order, so the new node goes before the first name not
            // greater than it. With "Zeta", "Beta" and Name "Gamma", At stops at 1. QString
            // comparison orders by code units.
            int At = 0;
            while (At < FTree->topLevelItemCount() && FTree->topLevelItem(At)->text(0) > Name)
                ++At;
            FRenaming = true;
            auto* Node = new QTreeWidgetItem(QStringList{Name});
            Node->setFlags(Node->flags() | Qt::ItemIsEditable);
            Node->setData(0, ItemRole, QVariant::fromValue(static_cast<void*>(Item.get())));
            if (DataForm && FMyIcon >= 0)
                Node->setIcon(0, DataForm->ImageList.Image(FMyIcon));
            FTree->insertTopLevelItem(At, Node);
            FItems.push_back(std::move(Item));
            FRenaming = false;
            FTree->setCurrentItem(Node);
            // Opens the new action through the usual path, so an edited script of the one shown is
            // asked about first.
            TreeDblClick();
        });
    return true;
}

// Text and ID are taken at the click. It returns false without sending when there is no active
// action or no write right, and Done is then never called.
bool TActionEditor::SaveButtonClick(const std::function<void(bool)>& Done)
{
    if (!FActiveAction || !DesignerMayWrite(kActionsRecordType, false))
        return false;
    const QString Text = FScriptEdit->Text();
    const QString ID = FActiveAction->ID;
    FRequests->Write(
        [Statement = QStringLiteral("UPDATE sys_actions SET script = \"%1\" WHERE id = \"%2\"")
                         .arg(SafeString(Text), SafeString(ID))] { return ExecSQL(Statement); },
        [this, ID, Text, Done](QString& Status) {
            if (Status != u"OK") {
                ScriptMessage(TScriptMessageKind::Information, TranslateText(QStringLiteral("Can't save action!")));
                if (Done)
                    Done(false);
                return;
            }
            // The saved text becomes the item's baseline for IsChanged; text typed after the click
            // still counts as changed.
            if (TActionItem* Item = ItemByID(ID))
                Item->Script = Text;
            // The editor took no input meanwhile: it still holds what was saved.
            if (FActiveAction && FActiveAction->ID == ID)
                FScriptEdit->SetModified(false);
            if (Done)
                Done(true);
        });
    return true;
}

bool TActionEditor::CompileButtonClick()
{
    // Cleared first, so a failed compile leaves the label empty.
    FCompileStatus->clear();
    TCompiler Host;
    Host.Code = FScriptEdit->Text();
    Host.ScriptName = FActiveAction ? FActiveAction->Name : TranslateText(QStringLiteral("Action Editor"));
    if (!Host.CompileCode())
        return false;
    FCompileStatus->setText(TranslateText(QStringLiteral("Compiled without errors.")));
    return true;
}

// Compiles the editor's current text anew on each run and runs it only when that succeeds.
bool TActionEditor::RunButtonClick()
{
    // No record, grid or form: scripts reading them get none.
    TCompiler Host;
    Host.Code = FScriptEdit->Text();
    Host.ScriptName = FActiveAction ? FActiveAction->Name : TranslateText(QStringLiteral("Action Editor"));
    // Closing the editor stops what it runs.
    Host.SetOwner(this);
    if (!Host.CompileCode())
        return false;
    return Host.RunCode();
}

// Reached from itemChanged with the node's text. A name equal to the stored one once cut to the
// limit sends nothing. Without the write right, the node gets its old name back under FRenaming.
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
    const QString ID = Item->ID;
    FRequests->Write(
        [Statement = QStringLiteral("UPDATE sys_actions SET name = \"%1\" WHERE id = \"%2\"")
                         .arg(SafeString(Name), SafeString(ID))] { return ExecSQL(Statement); },
        [this, ID, Name](QString& Status) {
            // Looked up again by ID, since a reload in between may have replaced the item and its
            // node.
            TActionItem* Item = ItemByID(ID);
            QTreeWidgetItem* Node = NodeOf(Item);
            FRenaming = true;
            if (Status == u"OK") {
                if (Item)
                    Item->Name = Name;
                if (Node)
                    Node->setText(0, Name);
            } else {
                // The tree shows what the server holds, and the user learns why.
                if (Item && Node)
                    Node->setText(0, Item->Name);
                ScriptMessage(TScriptMessageKind::Information,
                              TranslateText(QStringLiteral("Akciu sa nepodarilo premenovať")));
            }
            FRenaming = false;
            // Focus goes back to the tree, so the arrow keys keep moving through the list after
            // the rename.
            FTree->setFocus();
        });
    return true;
}

TActionEditor* ShowActionEditor()
{
    // No window at all for a non-administrator; showEvent checks the same again for windows made
    // elsewhere.
    if (!IsAdministrator())
        return nullptr;
    auto* Editor = new TActionEditor;
    Editor->show();
    return Editor;
}
