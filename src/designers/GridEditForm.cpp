/*
 * Builds the grid designer window and runs its two save steps. The constructor lays out the button
 * bar, the two field boxes bound to FData, and six tabs whose three code editors are joined to the
 * same record through TCodeBinding. LoadGrid or NewGrid fills the record, and then LoadRights
 * fills FNodes and the tree. FLoadedRights keeps the INSERT rows as read, so IsChanged and
 * SaveRights can compare against them. Save writes the record through FRequests and, only once
 * that write succeeds, SaveRights rewrites the rights.
 */
#include "designers/GridEditForm.h"

#include "api/CrmApi.h"
#include "api/CrmDataSet.h"
#include "api/RequestRunner.h"
#include "core/CrmCheckBox.h"
#include "core/CrmData.h"
#include "core/CrmEdit.h"
#include "core/CrmGrid.h"
#include "designers/CodeBinding.h"
#include "designers/CodeEditor.h"
#include "designers/DesignerWindow.h"
#include "designers/LinkRowsSql.h"
#include "forms/DataForm.h"
#include "gui/CrmFlatButton.h"
#include "gui/RequestWaiting.h"
#include "logic/CrmMain.h"
#include "script/host/ScriptHost.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Item data role holding the item's index into FNodes; indexes 0 and 1 are the two header nodes,
// so every tree item maps back to its node without searching.
constexpr int NodeRole = Qt::UserRole + 1;

TCrmEdit* NewEdit(QWidget* Parent, TCrmData* Data, const QString& Field)
{
    return NewDesignerEdit(Parent, Data, Field, 200);
}

TCrmFlatButton* NewButton(QWidget* Parent, const QString& Caption)
{
    auto* B = new TCrmFlatButton(Parent);
    // A flat button writes in white unless told otherwise; the bar is light.
    B->SetFontColor(QColor(0x26, 0x26, 0x26));
    B->SetCaption(Caption);
    B->SetAutoSize(true);
    return B;
}

// Shown as an information message through the script host; FData also uses it as its message
// handler.
void Message(const QString& Text)
{
    ScriptMessage(TScriptMessageKind::Information, Text);
}

} // namespace

TGridEditForm::TGridEditForm(QWidget* Parent) : QWidget(Parent, Qt::Window), FData(std::make_unique<TCrmData>())
{
    // The form frees itself when closed, so a pointer returned by ShowGridEditor is not valid
    // after the window closes.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(TranslateText(QStringLiteral("Grid Editor .alfa")));
    resize(1100, 780);
    if (DataForm) {
        // An image name that is not found gives a negative index, and the window then keeps its
        // default icon.
        const int Icon = ImageIndexByName(QStringLiteral("table"));
        if (Icon >= 0)
            setWindowIcon(DataForm->ImageList.Image(Icon));
    }
    FData->Table = QStringLiteral("sys_grids");
    FData->IDFieldName = QStringLiteral("id");
    FData->UseGuid = true;
    FData->OnShowMessage = [](const QString& Text) { Message(Text); };

    auto* Root = new QVBoxLayout(this);
    Root->setContentsMargins(0, 0, 0, 0);
    Root->setSpacing(0);

    auto* Top = new QWidget(this);
    Top->setFixedHeight(38);
    auto* Bar = new QHBoxLayout(Top);
    Bar->setContentsMargins(6, 5, 6, 5);
    TCrmFlatButton* SaveClose = NewButton(Top, TranslateText(QStringLiteral("Save and Close")));
    TCrmFlatButton* SaveButton = NewButton(Top, TranslateText(QStringLiteral("Save")));
    TCrmFlatButton* RunButton = NewButton(Top, TranslateText(QStringLiteral("Test")));
    Bar->addWidget(SaveClose);
    Bar->addWidget(SaveButton);
    Bar->addWidget(RunButton);
    Bar->addStretch();
    Root->addWidget(Top);

    // The row's fields in two boxes side by side.
    auto* Panels = new QSplitter(this);
    auto* Settings = new QGroupBox(TranslateText(QStringLiteral("Grid settings")), Panels);
    auto* SettingsForm = new QFormLayout(Settings);
    SettingsForm->setLabelAlignment(Qt::AlignLeft);
    FNameEdit = NewEdit(Settings, FData.get(), QStringLiteral("name"));
    FIconEdit = NewEdit(Settings, FData.get(), QStringLiteral("icon_id"));
    FOrderEdit = NewEdit(Settings, FData.get(), QStringLiteral("order_id"));
    // A new grid left without a position is saved at 0: an empty position
    // would be written as NULL, which the grids table refuses.
    FOrderEdit->SetCrmDefaultValue(QStringLiteral("0"));
    SettingsForm->addRow(TranslateText(QStringLiteral("Grid name:")), FNameEdit);
    SettingsForm->addRow(TranslateText(QStringLiteral("Icon name:")), FIconEdit);
    SettingsForm->addRow(TranslateText(QStringLiteral("Position:")), FOrderEdit);
    auto* Config = new QGroupBox(TranslateText(QStringLiteral("Configuration")), Panels);
    auto* ConfigForm = new QFormLayout(Config);
    FTypeEdit = NewEdit(Config, FData.get(), QStringLiteral("type_id"));
    // The ID is the binding's own column: written once, by the binding.
    FIDEdit = NewEdit(Config, nullptr, QStringLiteral("id"));
    FParentEdit = NewEdit(Config, FData.get(), QStringLiteral("parent_id"));
    FSystemCheck = new TCrmCheckBox(Config);
    FSystemCheck->CrmDataField = QStringLiteral("is_system");
    FSystemCheck->SetCaption(TranslateText(QStringLiteral("System grid")));
    FSystemCheck->SetCrmDataSource(FData.get());
    FSystemCheck->setMinimumSize(120, 20);
    ConfigForm->addRow(TranslateText(QStringLiteral("Name ID:")), FTypeEdit);
    ConfigForm->addRow(TranslateText(QStringLiteral("ID:")), FIDEdit);
    ConfigForm->addRow(TranslateText(QStringLiteral("Parent ID:")), FParentEdit);
    ConfigForm->addRow(QString(), FSystemCheck);
    Panels->addWidget(Settings);
    Panels->addWidget(Config);
    Root->addWidget(Panels);

    FPages = new QTabWidget(this);
    FXmlEdit = new TCodeEditor(TCodeLanguage::Xml, 4, FPages);
    FSqlEdit = new TCodeEditor(TCodeLanguage::Sql, 4, FPages);
    FFilterEdit = new TCodeEditor(TCodeLanguage::Xml, 4, FPages);
    FTestGrid = new TCrmGrid(FPages);
    FLog = new QPlainTextEdit(FPages);
    FLog->setReadOnly(true);
    auto* Rights = new QWidget(FPages);
    auto* RightsLayout = new QVBoxLayout(Rights);
    RightsLayout->setContentsMargins(0, 4, 0, 0);
    auto* RightsBar = new QHBoxLayout;
    TCrmFlatButton* SetRight = NewButton(Rights, TranslateText(QStringLiteral("Set right")));
    TCrmFlatButton* RemoveRight = NewButton(Rights, TranslateText(QStringLiteral("Remove")));
    RightsBar->addWidget(SetRight);
    RightsBar->addWidget(RemoveRight);
    RightsBar->addStretch();
    RightsLayout->addLayout(RightsBar);
    FAccessGrid = new QTreeWidget(Rights);
    FAccessGrid->setColumnCount(3);
    FAccessGrid->setHeaderLabels({TranslateText(QStringLiteral("Full Name")), TranslateText(QStringLiteral("Access type")), TranslateText(QStringLiteral("Description"))});
    FAccessGrid->header()->resizeSection(0, 200);
    FAccessGrid->header()->resizeSection(1, 150);
    FAccessGrid->header()->setStretchLastSection(true);
    FAccessGrid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FAccessGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    FAccessGrid->setUniformRowHeights(true);
    RightsLayout->addWidget(FAccessGrid, 1);
    FPages->addTab(FXmlEdit, TranslateText(QStringLiteral("Editor")));
    FPages->addTab(FSqlEdit, TranslateText(QStringLiteral("SQL")));
    FPages->addTab(FFilterEdit, TranslateText(QStringLiteral("Filter")));
    FPages->addTab(FTestGrid, TranslateText(QStringLiteral("Test view")));
    FPages->addTab(FLog, TranslateText(QStringLiteral("Log")));
    FPages->addTab(Rights, TranslateText(QStringLiteral("Rights")));
    FPages->setTabVisible(4, false); // the log is written, not shown
    Root->addWidget(FPages, 1);

    // Each binding is given an editor, a column name of the row and a second name, and is joined
    // to FData, so the three editors follow the same record as the edit fields.
    FXmlBinding = std::make_unique<TCodeBinding>(FXmlEdit, QStringLiteral("xml_def"), QStringLiteral("DBXML"));
    FSqlBinding = std::make_unique<TCodeBinding>(FSqlEdit, QStringLiteral("sql_def"), QStringLiteral("DBSQL"));
    FFilterBinding = std::make_unique<TCodeBinding>(FFilterEdit, QStringLiteral("XML_filter"), QStringLiteral("DBXMLFilter"));
    FXmlBinding->Join(FData.get());
    FSqlBinding->Join(FData.get());
    FFilterBinding->Join(FData.get());

    // The test grid: icons and filter pop-up of the data module, no actions.
    ConnectGridToDataModule(FTestGrid);
    FTestGrid->OnActionEvent = nullptr;
    FTestGrid->SetSearchVisible(true);
    FTestGrid->SetHeaderVisible(true);
    FTestGrid->SetPagging(false);
    FTestGrid->SetNumbering(false);
    FTestGrid->SetBorderColor(Qt::black);
    // The test grid appends its log lines to FLogLines; Test copies them into the hidden log tab
    // once the grid has opened.
    FTestGrid->Log = &FLogLines;

    // Every read and write of this form goes through FRequests, and the waiting widget watches
    // that runner.
    FRequests = new TRequestRunner(this);
    new TRequestWaiting(this, FRequests);

    connect(SaveClose, &TCrmFlatButton::OnClick, this, &TGridEditForm::SaveAndClose);
    connect(SaveButton, &TCrmFlatButton::OnClick, this, [this] { Save(); });
    connect(RunButton, &TCrmFlatButton::OnClick, this, &TGridEditForm::Test);
    // Level 1 shows as Allow and 0 as None (see AccessText); the change stays in FNodes until
    // Save.
    connect(SetRight, &TCrmFlatButton::OnClick, this, [this] { SetRights(1); });
    connect(RemoveRight, &TCrmFlatButton::OnClick, this, [this] { SetRights(0); });
    for (TCodeEditor* E : {FXmlEdit, FSqlEdit, FFilterEdit})
        connect(E, &TCodeEditor::SaveRequested, this, [this] { Save(); });
    // The save key is bound on the field panel and its children; the code editors send
    // SaveRequested themselves, so either place reaches Save.
    auto* SaveKey = new QShortcut(QKeySequence::Save, Panels, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(SaveKey, &QShortcut::activated, this, [this] { Save(); });
}

TGridEditForm::~TGridEditForm() = default;

void TGridEditForm::showEvent(QShowEvent* Event)
{
    QWidget::showEvent(Event);
    // A non-administrator's window is closed from a zero-delay timer, after the show event has
    // returned; FClosing is set first and passed to CloseDesignerEvent, the same flag SaveAndClose
    // sets after a successful save.
    if (!IsAdministrator())
        QTimer::singleShot(0, this, [this] {
            FClosing = true;
            close();
        });
}

QString TGridEditForm::GridID() const
{
    // The record's actual ID, which is empty for a new grid until Save sets it from the ID field.
    return FData->GetActualID();
}

void TGridEditForm::LoadGrid(const QString& ID)
{
    // The ID field has no data source, so its text is set here and again once the row is read; it
    // is disabled because an existing row's ID is not edited.
    FData->SetActualID(ID);
    FIDEdit->SetText(ID);
    FIDEdit->setEnabled(false);
    // Rights are read only after the row has been read; the title becomes the grid name with the
    // database in brackets, e.g. "Invoices [main]".
    FData->OpenWith(TCrmData::OnRunner(FRequests, false), [this, ID] {
        FIDEdit->SetText(ID);
        setWindowTitle(FNameEdit->Text() + QStringLiteral(" [") + (CrmApi ? CrmApi->Database() : QString()) + u']');
        LoadRights();
    });
}

void TGridEditForm::NewGrid(const QString& ParentID)
{
    // Cleared on both sides of New, so the record leaves NewGrid with an empty ID whatever New
    // does with it.
    FData->SetActualID(QString());
    FData->New();
    FData->SetActualID(QString()); // the ID comes from the ID field or a new GUID at the save
    FData->EditMode = emNew;
    FIDEdit->SetText(QString());
    // For a new grid the ID field is open: a typed ID is used at the save, and an empty one gets a
    // new GUID.
    FIDEdit->setEnabled(true);
    // Read under the empty ID; Save clears the snapshot taken by this read once the row is
    // written.
    LoadRights();
    // The parent is set before SaveChanges, so the parent alone does not count as an unsaved edit.
    FParentEdit->SetText(ParentID);
    FData->SaveChanges(); // not changed until the user edits something
}

void TGridEditForm::LoadRights()
{
    // The ID is read once and captured, so the snapshot below is built with the ID this read used,
    // even if the record's ID changes meanwhile.
    const QString ID = GridID();
    struct TRights {
        QList<TGridAccessNode> Nodes;
    };
    FRequests->Read(
        [Query = GridRightsQuery(ID)] {
            TCrmDataSet Data;
            Data.Query(Query);
            return TRights{ReadGridRights(Data)};
        },
        [this, ID](TRights& Rights) {
            FAccessGrid->setUpdatesEnabled(false);
            FAccessGrid->clear();
            FNodes.clear();
            TGridAccessNode Groups, Users;
            Groups.IsHeader = Users.IsHeader = true;
            Groups.Caption = QStringLiteral("Skupiny");
            Users.Caption = QStringLiteral("Užívatelia");
            // FNodes holds the two headers at indexes 0 and 1 and then the read nodes from index 2
            // on, in the query's full-name order; the tree items store those indexes.
            FNodes << Groups << Users << Rights.Nodes;

            auto* GroupsItem = new QTreeWidgetItem(FAccessGrid);
            auto* UsersItem = new QTreeWidgetItem(FAccessGrid);
            GroupsItem->setData(0, NodeRole, 0);
            UsersItem->setData(0, NodeRole, 1);
            for (qsizetype i = 2; i < FNodes.size(); ++i) {
                // Each node goes under a header by its IsGroup flag; e.g. nodes [header, header,
                // group A, user B] put A under the first header and B under the second.
                auto* Item = new QTreeWidgetItem(FNodes[i].IsGroup ? GroupsItem : UsersItem);
                Item->setData(0, NodeRole, int(i));
            }
            RefreshRightsTexts();
            GroupsItem->setExpanded(true);
            UsersItem->setExpanded(false);
            FAccessGrid->setUpdatesEnabled(true);
            // Snapshot of the INSERT rows for the nodes as read; IsChanged compares against it,
            // and SaveRights passes it on as the loaded rows.
            FLoadedRights = GridRightsRows(ID, FNodes);
        });
}

void TGridEditForm::RefreshRightsTexts()
{
    // The iterator walks headers and their children alike; a header gets only its translated
    // caption in the first column.
    for (QTreeWidgetItemIterator It(FAccessGrid); *It; ++It) {
        const TGridAccessNode& N = FNodes.at((*It)->data(0, NodeRole).toInt());
        if (N.IsHeader) {
            (*It)->setText(0, TranslateText(N.Caption));
            continue;
        }
        (*It)->setText(0, N.FullName);
        (*It)->setText(1, TranslateText(AccessText(N.Access)));
        // A principal without division shows its login alone, not ", login".
        (*It)->setText(2, N.Division.isEmpty() ? N.LoginName : N.Division + QStringLiteral(", ") + N.LoginName);
    }
}

void TGridEditForm::SetRights(int Level)
{
    for (QTreeWidgetItem* Item : FAccessGrid->selectedItems()) {
        // The index comes from NodeRole; selected header rows are skipped, so selecting only a
        // header changes nothing.
        TGridAccessNode& N = FNodes[Item->data(0, NodeRole).toInt()];
        if (!N.IsHeader)
            N.Access = Level;
    }
    // Only the texts are refreshed and nothing is written until Save; IsChanged sees the edit
    // because the rows built from FNodes now differ from FLoadedRights.
    RefreshRightsTexts();
}

void TGridEditForm::SaveRights(const std::function<void(bool)>& Done)
{
    // Rows are built from the nodes as shown; e.g. one user with Access 2 and one with Access 0
    // give a single row.
    const QStringList Rows = GridRightsRows(GridID(), FNodes);
    FRequests->Write(
        [Delete = GridRightsDelete(GridID()), Rows, Loaded = FLoadedRights] {
            return RewriteLinkRows(Delete, GridRightsInsertHead, Rows, Loaded,
                                   [](const QString& Statement) { return ExecSQL(Statement); });
        },
        [this, Rows, Done](TLinkWriteResult& R) {
            // On failure FLoadedRights keeps the old rows, so IsChanged stays true and a later
            // save tries again; on success the saved rows become the new snapshot.
            if (!R.Ok)
                Message(TranslateText(QStringLiteral("Can't save ACL for this grid")));
            else
                FLoadedRights = Rows;
            if (Done)
                Done(R.Ok);
        });
}

void TGridEditForm::Save(const std::function<void(bool)>& Done)
{
    // The permission check is told whether this is a new row; when it refuses, Done gets false and
    // nothing is written.
    if (!DesignerMayWrite(kGridsRecordType, FData->EditMode == emNew)) {
        if (Done)
            Done(false);
        return;
    }
    if (FData->EditMode == emNew) {
        // A blank or whitespace-only ID field gets a fresh GUID string; the trimmed field text
        // becomes the record's ID, so a typed ID is stored without surrounding spaces.
        if (FIDEdit->Text().trimmed().isEmpty())
            FIDEdit->SetText(TGuidEx::ToString(TGuidEx::NewGuid()));
        FData->SetActualID(FIDEdit->Text().trimmed());
    }
    // Taken before SaveWith because the callback needs the mode as it was when the save started.
    const bool WasNew = FData->EditMode == emNew;
    // Rights are written only after the row write succeeds, so no rights are stored for a grid
    // whose row failed to save.
    FData->SaveWith(TCrmData::OnRunner(FRequests, true), [this, WasNew, Done](bool Saved) {
        if (!Saved) {
            if (Done)
                Done(false);
            return;
        }
        if (WasNew) {
            // Rights read for the unsaved grid were read under an empty ID.
            FIDEdit->setEnabled(false);
            // The loaded rows contain the empty ID in each row's text, so they would never match
            // rows built under the new ID.
            FLoadedRights.clear();
        }
        // SaveRights reports to Done, so Done(true) means both the row and the rights were stored.
        SaveRights(Done);
    });
}

void TGridEditForm::SaveAndClose()
{
    // Saved: the window closes. Not saved: closing asks its question, so
    // the user decides between another try, dropping the edits and staying.
    Save([this](bool Saved) {
        FClosing = Saved;
        close();
    });
}

void TGridEditForm::Test()
{
    FPages->setCurrentWidget(FTestGrid);
    // The grid is deactivated before it is reconfigured and activated afterwards, so the XML, SQL
    // and filter taken from the editors' current, unsaved text apply together.
    FTestGrid->SetActive(false);
    FTestGrid->SetupFromXML(FXmlEdit->Text());
    FTestGrid->SetSQL(FSqlEdit->Text());
    FTestGrid->XMLFilter = FFilterEdit->Text();
    FTestGrid->SetActive(true);
    // Once the grid has opened, the hidden log tab gets the collected lines, one per line.
    FTestGrid->Open([this] { FLog->setPlainText(FLogLines.join(u'\n')); });
}

bool TGridEditForm::IsChanged()
{
    // The rights comparison is of ordered lists; FNodes keeps the query's order, so unchanged
    // rights give equal lists.
    return FData->IsChanged() || GridRightsRows(GridID(), FNodes) != FLoadedRights;
}

void TGridEditForm::closeEvent(QCloseEvent* Event)
{
    // CloseDesignerEvent receives the flag, the change state and a callback that runs
    // SaveAndClose, which closes again with FClosing set only if the save succeeded.
    CloseDesignerEvent(Event, FClosing, IsChanged(), [this] { SaveAndClose(); });
}

TGridEditForm* ShowGridEditor(const QString& ID)
{
    // A non-administrator gets null and no window; the window is shown before LoadGrid, so the
    // caller gets the editor while its row is still being read.
    if (!IsAdministrator())
        return nullptr;
    auto* Editor = new TGridEditForm;
    Editor->show();
    Editor->LoadGrid(ID);
    return Editor;
}

TGridEditForm* ShowNewGridEditor(const QString& ParentID)
{
    if (!IsAdministrator())
        return nullptr;
    auto* Editor = new TGridEditForm;
    Editor->show();
    Editor->NewGrid(ParentID);
    return Editor;
}
