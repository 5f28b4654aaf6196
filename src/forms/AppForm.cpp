#include "forms/AppForm.h"

#include "api/Cache.h"
#include "api/CrmApi.h"
#include "api/CrmDataSet.h"
#include "api/DesktopSettings.h"
#include "api/OffGuiThread.h"
#include "core/CrmCheckBox.h"
#include "core/CrmComboBox.h"
#include "core/CrmEdit.h"
#include "core/CrmGrid.h"
#include "core/CrmPicture.h"
#include "core/RecordRights.h"
#include "forms/DataForm.h"
#include "forms/DatePopup.h"
#include "forms/LeftPanel.h"
#include "gui/CrmFlatButton.h"
#include "gui/CrmGroupBox.h"
#include "gui/CrmTheme.h"
#include "gui/WindowBusy.h"
#include "logic/CrmCore.h"
#include "logic/CrmMain.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScreen>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QStackedWidget>
#include <QTextEdit>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <functional>
#include <map>
#include <set>

namespace {

void Message(const QString& Text)
{
    ScriptMessage(TScriptMessageKind::Information, Text);
}

constexpr int kTopPanelHeight = 50;
constexpr int kSimplePanelHeight = 38;

// The top bar: white with a grey line along its bottom edge.
class TTopPanel : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        p.setPen(QColor(0xCC, 0xCC, 0xCC));
        p.drawLine(0, height() - 1, width(), height() - 1);
    }
};


// The page tree's rows: the selected page bold in dark text on light grey,
// the other pages grey, group rows bold.
class TPageTreeDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* Option, const QModelIndex& Index) const override
    {
        QStyledItemDelegate::initStyleOption(Option, Index);
        if (Option->state & QStyle::State_Selected) {
            Option->font.setBold(true);
            Option->palette.setColor(QPalette::HighlightedText, QColor(0x26, 0x26, 0x26));
            Option->palette.setColor(QPalette::Highlight, QColor(0xE1, 0xE1, 0xE1));
        }
    }
};

TCrmFlatButton* NewBarButton(QWidget* Parent, const QString& Caption, const QString& Hint)
{
    auto* b = new TCrmFlatButton(Parent);
    b->SetFontColor(QColor(0x26, 0x26, 0x26));
    b->setFont(QFont(QStringLiteral("Segoe UI"), 8));
    b->SetCaption(Caption);
    b->setToolTip(Hint);
    if (Caption.isEmpty())
        b->setFixedWidth(26);
    else
        b->SetAutoSize(true);
    // The bar's layout keeps the width the button gave itself.
    b->setMinimumSize(b->width(), 30);
    b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    return b;
}

// "Záznam je uzamknutý" beside the disabled save buttons, hidden until a
// locked record is read.
QLabel* NewLockedLabel(QWidget* Parent)
{
    auto* l = new QLabel(RecordLockedText(), Parent);
    l->setObjectName(QStringLiteral("LockedLabel"));
    QFont f(QStringLiteral("Segoe UI"), 8);
    f.setBold(true);
    l->setFont(f);
    l->setStyleSheet(QStringLiteral("color: #C00000; padding: 0 8px;"));
    l->hide();
    return l;
}

// Whether Enter in this widget keeps its own meaning instead of moving on.
bool KeepsEnter(QWidget* W)
{
    for (QWidget* w = W; w; w = w->parentWidget()) {
        if (qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QTextEdit*>(w) || qobject_cast<QAbstractButton*>(w)
            || qobject_cast<TCrmFlatButton*>(w))
            return true;
        if (w->property("Tag").toInt() == 1000)
            return true;
        // The search box of a grid runs its search on Enter.
        if (auto* grid = qobject_cast<TCrmGrid*>(w))
            return grid->SearchEdit() && (grid->SearchEdit() == W || grid->SearchEdit()->isAncestorOf(W));
        if (w->isWindow())
            break;
    }
    return false;
}

} // namespace

void DrawFormSection(QPainter& P, const QRect& Rect, const QColor& Face, const QString& Caption)
{
    P.fillRect(Rect, Face);
    for (int x = Rect.left(); x <= Rect.right(); x += 5) {
        P.setPen(QColor(0xF2, 0xF5, 0xF8));
        P.drawPoint(x, Rect.top());
        P.setPen(QColor(0xD7, 0xE1, 0xEB));
        P.drawLine(x + 1, Rect.top() + 25, x + 2, Rect.top() + 25);
    }
    if (!Caption.isEmpty()) {
        QFont f(CrmFontName, 9);
        f.setBold(true);
        P.setFont(f);
        P.setPen(QColor(0x6D, 0x74, 0x90));
        const QRect text(Rect.left(), Rect.top() + 7, Rect.width(), QFontMetrics(f).height());
        P.drawText(text, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, Caption);
    }
}

bool SavedPositionFits(const QRect& Position, const QRect& Desktop)
{
    return Position.width() > 0 && Position.height() > 0 && Desktop.contains(Position);
}

QStringList TLangStatements::InOrder() const
{
    QStringList r;
    for (const QString& s : {Update, Insert, Delete})
        if (!s.isEmpty())
            r << s;
    return r;
}

TLangStatements LanguageRowStatements(const QString& LangTable, const QString& LangIDField,
                                      const QString& RecordID, const QStringList& LangIDs,
                                      const std::vector<TLangRow>& Rows)
{
    TLangStatements s;
    const QString id = SafeString(RecordID);
    const QString owner = QStringLiteral("%1 =\"%2\"").arg(LangIDField, id);
    // Language IDs are numbers; anything else is quoted, never spliced bare.
    auto lang = [](const QString& langID) {
        static const QRegularExpression number(QStringLiteral("^-?\\d+$"));
        return number.match(langID).hasMatch() ? langID : u'"' + SafeString(langID) + u'"';
    };
    QStringList columns;
    for (const TLangRow& r : Rows)
        if (!columns.contains(r.Field))
            columns << r.Field;
    std::sort(columns.begin(), columns.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    std::map<std::pair<QString, int>, QString> values;
    for (const TLangRow& r : Rows)
        values[{r.Field, r.LangIndex}] = r.Value;
    auto quoted = [&values](const QString& Column, int Language) {
        const auto it = values.find({Column, Language});
        return u'"' + SafeString(it == values.end() ? QString() : it->second) + u'"';
    };
    QList<int> kept; // positions of the languages with a value
    for (int l = 0; l < LangIDs.size(); ++l) {
        bool any = false;
        for (const QString& c : columns) {
            const auto it = values.find({c, l});
            any = any || (it != values.end() && !it->second.isEmpty());
        }
        if (any)
            kept << l;
    }
    if (kept.isEmpty()) {
        s.Delete = QStringLiteral("DELETE FROM %1 WHERE %2;").arg(LangTable, owner);
        return s;
    }
    QStringList keptIDs, sets, selects;
    for (int l : kept)
        keptIDs << lang(LangIDs[l]);
    for (const QString& c : columns) {
        QString set = c + QStringLiteral(" = CASE language_id");
        for (int l : kept)
            set += QStringLiteral(" WHEN ") + lang(LangIDs[l]) + QStringLiteral(" THEN ") + quoted(c, l);
        sets << set + QStringLiteral(" END");
    }
    const QString inKept = QStringLiteral(" AND language_id IN (") + keptIDs.join(u',') + u')';
    if (!columns.isEmpty())
        s.Update = QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(LangTable, sets.join(QStringLiteral(", ")), owner)
                   + inKept;
    for (int l : kept) {
        QStringList items{u'"' + id + u'"', lang(LangIDs[l])};
        for (const QString& c : columns)
            items << quoted(c, l);
        selects << QStringLiteral("SELECT %1 FROM DUAL WHERE NOT EXISTS (SELECT 1 FROM %2 WHERE %3 AND language_id =%4)")
                       .arg(items.join(u','), LangTable, owner, lang(LangIDs[l]));
    }
    QStringList names{LangIDField, QStringLiteral("language_id")};
    names << columns;
    s.Insert = QStringLiteral("INSERT INTO %1(%2) ").arg(LangTable, names.join(u','))
               + selects.join(QStringLiteral(" UNION ALL "));
    s.Delete = QStringLiteral("DELETE FROM %1 WHERE %2 AND language_id NOT IN (%3);")
                   .arg(LangTable, owner, keptIDs.join(u','));
    return s;
}

TLangValues WantedLanguageRows(const QStringList& LangIDs, const std::vector<TLangRow>& Rows)
{
    // The same reading of the rows as LanguageRowStatements: a later row
    // wins, a language with no non-empty value gets no row.
    std::map<std::pair<QString, int>, QString> values;
    for (const TLangRow& r : Rows)
        values[{r.Field, r.LangIndex}] = r.Value;
    TLangValues wanted;
    for (int l = 0; l < LangIDs.size(); ++l) {
        std::map<QString, QString> columns;
        bool any = false;
        for (const TLangRow& r : Rows) {
            const auto it = values.find({r.Field, l});
            columns[r.Field] = it == values.end() ? QString() : it->second;
            any = any || !columns[r.Field].isEmpty();
        }
        if (any)
            wanted[LangIDs[l]] = columns;
    }
    return wanted;
}

bool LanguageRowsMatch(TCrmDataSet& Stored, const QString& IDField, const TLangValues& Wanted)
{
    if (Stored.Failed())
        return false;
    // An empty reply may come without its columns.
    if (!Stored.FindField(QStringLiteral("language_id")))
        return Stored.RowsCount() == 0 && Wanted.empty();
    std::set<QString> seen;
    while (Stored.Step()) {
        const QString lang = Stored.AsStringByName(QStringLiteral("language_id"));
        const auto it = Wanted.find(lang);
        if (it == Wanted.end() || !seen.insert(lang).second)
            return false;
        for (const auto& [column, value] : it->second) {
            if (column == IDField)
                continue;
            const TCrmDataField* field = Stored.FindField(column);
            if (!field || field->AsString() != value)
                return false;
        }
    }
    return seen.size() == Wanted.size();
}

// ------------------------------------------------------------------ frame

TAppForm::TAppForm(const QString& AFormName, QWidget* Parent)
    : QWidget(Parent, Qt::Window)
    , FFormName(AFormName)
    , FCrmData(new TCrmData(this))
    , FCompiler(std::make_unique<TCompiler>())
{
    setAttribute(Qt::WA_DeleteOnClose);
    FCrmData->EditMode = emNew;
    FCrmData->IDFieldName = QStringLiteral("id");
    FCrmData->UseGuid = true;
    FCrmData->OnShowMessage = [](const QString& Text) { Message(Text); };
    FCrmData->OnBeforeNew = [this](TCrmData*) { FocusPage(ActivePage()); };
    FCrmData->OnAfterNew = [this](TCrmData*) { CrmDataAfterNew(); };
    FCrmData->OnAfterOpen = [this](TCrmData*) { CrmDataAfterOpen(); };
    FCrmData->OnBeforeSave = [this](TCrmData*) { CallScript(QStringLiteral("BEFORESAVE")); };
    FCrmData->OnAfterSave = [this](TCrmData*) { CrmDataAfterSave(); };
    // Unsaved changes before a new record: ask, as closing does.
    FCrmData->OnChangeQuestion = [this](TCrmData*, int& Operation) {
        // A form that cannot be saved has nothing to ask about; what a script
        // changed on it goes, and that is said.
        if (!SaveRefusal().isEmpty()) {
            TellChangesNotSaved();
            Operation = 2;
            return;
        }
        switch (ScriptMessage(TScriptMessageKind::Question, TranslateText(QStringLiteral("Uložiť zmeny?")))) {
        case TScriptAnswer::Yes: Operation = SaveRecord() ? 2 : -1; break;
        case TScriptAnswer::No: Operation = 2; break;
        default: Operation = -1; break;
        }
    };
    FCompiler->SetParentForm(this);
    BuildFrame();
}

TAppForm::~TAppForm()
{
    qApp->removeEventFilter(this);
    // Grids and controls go with the widgets; the binding goes last.
    FBuilt.Grids.clear();
}

void TAppForm::BuildFrame()
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, CrmColorFace);
    setPalette(pal);
    setAutoFillBackground(true);
    setFont(CrmFont());

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    FTopPanel = new TTopPanel(this);
    FTopPanel->setFixedHeight(kTopPanelHeight);
    auto* bar = new QHBoxLayout(FTopPanel);
    bar->setContentsMargins(4, 8, 4, 5);
    bar->setSpacing(2);
    // The save button shows only its picture: the floppy of the icon font.
    FSaveButton = NewBarButton(FTopPanel, QString(), TranslateText(QStringLiteral("Ulož kartu")));
    FSaveButton->setFont(IconFont(11));
    FSaveButton->SetCaption(QString(QChar(0xF0C7)));
    auto* sep1 = NewBarButton(FTopPanel, QStringLiteral("|"), QString());
    sep1->setEnabled(false);
    FSaveCloseButton = NewBarButton(FTopPanel, TranslateText(QStringLiteral("Uložiť a zatvoriť")), QString());
    FSaveNewButton = NewBarButton(FTopPanel, TranslateText(QStringLiteral("Ulož a nový")), QString());
    FEmailTagsButton = NewBarButton(FTopPanel, TranslateText(QStringLiteral("Štítky")), QString());
    FEmailTagsButton->hide();
    FParametersButton = NewBarButton(FTopPanel, TranslateText(QStringLiteral("Parametre")), QString());
    FParametersButton->setVisible(FFormName.toLower() == u"crm_product");
    FSeparatorButton = NewBarButton(FTopPanel, QStringLiteral("|"), QString());
    FSeparatorButton->setEnabled(false);
    // Why the save buttons are disabled: the record is locked.
    FLockedLabel = NewLockedLabel(FTopPanel);
    for (QWidget* w : {static_cast<QWidget*>(FSaveButton), static_cast<QWidget*>(sep1),
                       static_cast<QWidget*>(FSaveCloseButton), static_cast<QWidget*>(FSaveNewButton),
                       static_cast<QWidget*>(FLockedLabel), static_cast<QWidget*>(FEmailTagsButton),
                       static_cast<QWidget*>(FParametersButton), static_cast<QWidget*>(FSeparatorButton)})
        bar->addWidget(w);
    bar->addStretch();
    FLangButton = NewBarButton(FTopPanel, QString(), QString());
    FLangButton->SetDuoStyle(true);
    QFont bold = FLangButton->font();
    bold.setBold(true);
    FLangButton->setFont(bold);
    FLangButton->hide();
    bar->addWidget(FLangButton);
    connect(FSaveButton, &TCrmFlatButton::OnClick, this, [this] { SaveAction(); });
    connect(FSaveCloseButton, &TCrmFlatButton::OnClick, this, [this] { SaveCloseButtonClick(); });
    connect(FSaveNewButton, &TCrmFlatButton::OnClick, this, [this] { SaveNewButtonClick(); });
    connect(FLangButton, &TCrmFlatButton::OnClick, this, [this] { LangButtonClick(); });
    // The tag and parameter dialogs, modal for the record ID. A record not
    // saved yet has no row to link to (its GUID may never be written): the
    // dialogs get an empty ID and say that the record must be saved first.
    // The dialogs write the record's link rows: a locked record keeps them
    // as they are, and the dialogs test the record type's edit right.
    const auto savedID = [this] { return FCrmData->EditMode == emNew ? QString() : FCrmData->GetActualID(); };
    connect(FEmailTagsButton, &TCrmFlatButton::OnClick, this, [this, savedID] {
        if (RecordLocked())
            Message(RecordLockedRefusal());
        else if (DataForm && DataForm->EditTags)
            DataForm->EditTags(this, RecordType(), savedID());
    });
    connect(FParametersButton, &TCrmFlatButton::OnClick, this, [this, savedID] {
        if (RecordLocked())
            Message(RecordLockedRefusal());
        else if (DataForm && DataForm->EditProductParameters)
            DataForm->EditProductParameters(this, RecordType(), savedID());
    });
    root->addWidget(FTopPanel);

    FLangPopup = new QMenu(this);
    ApplyFlatMenuStyle(FLangPopup);
    if (CrmApi)
        for (int i = 0; i < CrmApi->LanguageCount(); ++i) {
            QAction* a = FLangPopup->addAction(TranslateText(CrmApi->GetLanguage(i)->LangName));
            connect(a, &QAction::triggered, this, [this, i] { SelectLanguage(i); });
        }
    FLangButton->SetDropDownMenu(FLangPopup);

    auto* middle = new QHBoxLayout;
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(0);
    FLeftPanel = new TLeftPanel(this);
    FLeftPanel->setFixedWidth(170);
    auto* leftLayout = new QVBoxLayout(FLeftPanel);
    leftLayout->setContentsMargins(0, 8, 2, 0);
    FNavigationTree = new QTreeView(FLeftPanel);
    FNavigationTree->setHeaderHidden(true);
    FNavigationTree->setFrameShape(QFrame::NoFrame);
    FNavigationTree->setIndentation(10);
    FNavigationTree->setItemDelegate(new TPageTreeDelegate(FNavigationTree));
    FNavigationTree->setMouseTracking(true);
    FNavigationTree->setAttribute(Qt::WA_Hover);
    FNavigationTree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FNavigationTree, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { FLangPopup->popup(FNavigationTree->viewport()->mapToGlobal(p)); });
    FPages = new TPageTreeModel(this);
    FNavigationTree->setModel(FPages);
    connect(FNavigationTree, &QTreeView::clicked, this, [this](const QModelIndex& i) {
        const TPageNode* node = FPages->Node(i);
        if (node && !node->IsGroup && node->Sheet)
            ShowPage(node->Sheet);
    });
    leftLayout->addWidget(FNavigationTree);
    middle->addWidget(FLeftPanel);

    auto* pageArea = new QVBoxLayout;
    pageArea->setContentsMargins(4, 8, 4, 0);
    FPageControl = new QStackedWidget(this);
    FDesignSheet = new QWidget(FPageControl);
    FDesignSheet->setObjectName(QStringLiteral("tsTab0"));
    FPageControl->addWidget(FDesignSheet);
    pageArea->addWidget(FPageControl);
    middle->addLayout(pageArea, 1);
    root->addLayout(middle, 1);

    FSimplePanel = new QWidget(this);
    FSimplePanel->setFixedHeight(kSimplePanelHeight);
    auto* simple = new QHBoxLayout(FSimplePanel);
    simple->addStretch();
    FSimpleLockedLabel = NewLockedLabel(FSimplePanel);
    FOkButton = NewBarButton(FSimplePanel, QStringLiteral("Ok"), QString());
    auto* closeButton = NewBarButton(FSimplePanel, TranslateText(QStringLiteral("Zavrieť")), QString());
    simple->addWidget(FSimpleLockedLabel);
    simple->addWidget(FOkButton);
    simple->addWidget(closeButton);
    connect(FOkButton, &TCrmFlatButton::OnClick, this, [this] { SaveCloseButtonClick(); });
    connect(closeButton, &TCrmFlatButton::OnClick, this, [this] { close(); });
    FSimplePanel->hide();
    root->addWidget(FSimplePanel);

    auto* save = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this);
    connect(save, &QShortcut::activated, this, [this] { SaveAction(); });
    auto* newRecord = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_N), this);
    connect(newRecord, &QShortcut::activated, this, [this] { ActNewExecute(); });
    // The form sees Enter and Esc before its controls.
    qApp->installEventFilter(this);

    FFrame.Form = this;
    FFrame.TopPanel = FTopPanel;
    FFrame.SeparatorButton = FSeparatorButton;
    FFrame.PageControl = FPageControl;
    FFrame.DesignSheet = FDesignSheet;
    FFrame.Pages = FPages;
    FFrame.Data = FCrmData;
    FFrame.RowUnit = FormRowUnit();
    FFrame.NewGrid = [this](QWidget* Parent, const TGridElement& E) { return NewFormGrid(Parent, E, this); };
    FFrame.OnButtonAction = [this](const QString& Action) { OnButtonAction(Action); };
}

QString TAppForm::RecordType() const
{
    return FormType.isEmpty() ? TCrmApi::FormToRecordType(FFormName) : FormType;
}

bool TAppForm::Fail(const QString& Text)
{
    QApplication::restoreOverrideCursor();
    Message(Text);
    deleteLater();
    return false;
}

static int PageTreeWidth(const QTreeView* Tree)
{
    // Every entry as it looks selected (bold), with its indentation, icon
    // and the delegate's margins; at least the designed 170 pixels, at most
    // 300, past which the tree elides what does not fit.
    const QAbstractItemModel* model = Tree->model();
    int widest = 0;
    // A view without an icon size of its own draws the style's small icons
    // (its iconSize() is then invalid, which counted as no room at all).
    const int iconWidth =
        Tree->iconSize().isValid() ? Tree->iconSize().width() : Tree->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, Tree);
    std::function<void(const QModelIndex&, int)> walk = [&](const QModelIndex& parent, int depth) {
        for (int r = 0; model && r < model->rowCount(parent); ++r) {
            const QModelIndex i = model->index(r, 0, parent);
            // The row's own font, else the tree's (not the application's).
            const QVariant own = i.data(Qt::FontRole);
            QFont font = own.isValid() ? own.value<QFont>() : Tree->font();
            font.setBold(true);
            const int icon = i.data(Qt::DecorationRole).isValid() ? iconWidth + 8 : 0;
            const int width = Tree->indentation() * (depth + 1) + icon
                              + QFontMetrics(font).horizontalAdvance(i.data(Qt::DisplayRole).toString()) + 16;
            widest = std::max(widest, width);
            walk(i, depth + 1);
        }
    };
    walk(QModelIndex(), 0);
    // Room for a vertical scroll bar, which a long list of pages shows.
    const int bar = Tree->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, Tree);
    return std::clamp(widest + 2 + bar, 170, 300);
}

QSize TAppForm::DesignedClientSize(bool WithTree) const
{
    const TFormSettings& s = FBuilt.Settings;
    const int width = 4 + 4 + (WithTree ? FLeftPanel->width() + 4 : 4) + s.Width * 8 + 4;
    const int height = s.Height * FFrame.RowUnit + (Simple ? kSimplePanelHeight + 6 : kTopPanelHeight + 20);
    return {width, height};
}

void TAppForm::ApplyClientSize(bool WithTree)
{
    const QSize size = DesignedClientSize(WithTree);
    setMinimumSize(0, 0);
    resize(size);
    setMinimumSize(size);
    FitTopBar();
}

void TAppForm::FitTopBar()
{
    // The bar's buttons keep their widths: a window too narrow for them (a
    // small form showing the language button) grows instead of cutting
    // their captions off.
    if (FTopPanel->isHidden() || !FTopPanel->layout())
        return;
    const int need = FTopPanel->layout()->minimumSize().width();
    if (need <= minimumWidth())
        return;
    setMinimumWidth(need);
    if (width() < need)
        resize(need, height());
}

bool TAppForm::Setup()
{
    QApplication::setOverrideCursor(Qt::BusyCursor);
    TCache* cache = DataForm ? DataForm->FormCache() : nullptr;
    QString data, dataEx;
    if (TCacheItem* item = cache ? cache->GetItem(FFormName) : nullptr) {
        data = item->Data;
        dataEx = item->DataEx;
    } else {
        TCrmDataSet form;
        form.Query(QStringLiteral("SELECT label, record_type, form_xml, form_code, version FROM sys_forms WHERE name=\"%1\"")
                       .arg(SafeString(FFormName)));
        if (form.Failed())
            return Fail(TranslateText(QStringLiteral("Formulár %1 sa nepodarilo načítať")).arg(FFormName));
        // A name without a stored form is told to the user, naming it, and
        // not cached, so a form stored later opens without a restart.
        if (form.RowsCount() == 0)
            return Fail(TranslateText(QStringLiteral("Formulár %1 neexistuje")).arg(FFormName));
        data = form.JSONData();
        const QString recordType = form.RowsCount() > 0 ? form.AsStringByName(QStringLiteral("record_type")) : QString();
        TCrmDataSet grids;
        grids.Query(QStringLiteral("SELECT grid_name, label, group_name FROM sys_record_type_grids WHERE "
                                   "record_type_id = \"%1\" ORDER BY order_id, created_date ")
                        .arg(SafeString(recordType)));
        if (grids.Failed())
            return Fail(TranslateText(QStringLiteral("Formulár %1 sa nepodarilo načítať")).arg(FFormName));
        dataEx = grids.JSONData();
        if (cache) {
            cache->AddItem(FFormName)->SetData(data)->SetDataEx(dataEx);
            cache->Sort();
        }
    }

    QString xml, code;
    {
        TCrmDataSet form;
        form.JSonParse(data);
        if (form.RowsCount() > 0) {
            setWindowTitle(TranslateText(form.AsStringByName(QStringLiteral("label"))));
            FormType = form.AsStringByName(QStringLiteral("record_type"));
            xml = form.AsStringByName(QStringLiteral("form_xml"));
            code = form.AsStringByName(QStringLiteral("form_code"));
            bool ok = false;
            const int v = form.AsStringByName(QStringLiteral("version")).toInt(&ok);
            Version = ok ? v : 1;
        }
        TCrmDataSet grids;
        grids.JSonParse(dataEx);
        while (grids.Step()) {
            const QString gridName = grids.AsStringByName(QStringLiteral("grid_name"));
            // The same definition the workplace opens for this base type.
            const TApiGrid* grid = CrmApi ? CrmApi->FindGrid(gridName) : nullptr;
            if (grid)
                xml += RecordTypeGridPage(gridName, grids.AsStringByName(QStringLiteral("label")),
                                          grids.AsStringByName(QStringLiteral("group_name")), grid->Icon);
        }
    }
    QApplication::restoreOverrideCursor();
    FPages->Clear();
    QApplication::setOverrideCursor(Qt::WaitCursor);

    FFrame.ParentID = ParentID;
    FFrame.ParentType = ParentType;
    FFrame.TreeID = TreeID;
    FFrame.FormType = FormType;
    FFrame.UserID = CrmCore ? CrmCore->UserID : QString();
    try {
        FBuilt = BuildForm(xml, FFrame);
    } catch (const std::exception& e) {
        // "Can't place tab." and anything else that stops the build.
        return Fail(QString::fromUtf8(e.what()));
    }
    const TFormSettings& s = FBuilt.Settings;
    Simple = s.Simple;
    LangTable = s.LangTable;
    LangIDField = s.LangIDField;
    LangForm = s.LangForm();
    FTopPanel->setVisible(!Simple);
    FSimplePanel->setVisible(Simple);
    FEmailTagsButton->setVisible(s.UseTags);
    FLangButton->setVisible(s.LangSupport);
    // The first language's edits are the ones shown: the button names it.
    if (s.LangSupport && CrmApi && LangIndex < CrmApi->LanguageCount())
        ShowLanguageCaption(LangIndex);
    for (TCrmGroupBox* box : FBuilt.Sections)
        box->OnOwnerDraw = [](TCrmCustomGroupBox* Sender, QPainter& P, const QRect& R, bool& Default) {
            DrawFormSection(P, R, Sender->Color(), Sender->Text());
            Default = false;
        };
    WireFields();

    const bool withTree = FPageControl->count() > 2;
    if (FPageControl->count() > 1)
        FPageControl->setCurrentIndex(1);
    FLeftPanel->setVisible(withTree);
    if (withTree)
        FLeftPanel->setFixedWidth(PageTreeWidth(FNavigationTree));
    ApplyClientSize(withTree);
    FNavigationTree->expandAll();
    if (const QModelIndex first = FPages->IndexOfSheet(FPageControl->currentWidget()); first.isValid())
        FNavigationTree->setCurrentIndex(first);

    FCompiler->Code = code;
    FCompiler->ScriptName = FFormName;
    FCompiler->CompileCode();

    // The saved position when it fits the desktop; otherwise centred on the
    // screen rather than wherever the window manager puts a new window.
    QScreen* screen = QGuiApplication::primaryScreen();
    const TFormPosition* pos = CrmApi && CrmApi->DesktopSettings() ? CrmApi->DesktopSettings()->FindForm(FFormName)
                                                                   : nullptr;
    const QRect saved = pos ? QRect(pos->Left, pos->Top, pos->Width, pos->Height) : QRect();
    if (screen && pos && SavedPositionFits(saved, screen->availableGeometry())) {
        setGeometry(saved);
    } else if (screen) {
        QRect centred(QPoint(), size());
        centred.moveCenter(screen->availableGeometry().center());
        setGeometry(centred);
    }
    QApplication::restoreOverrideCursor();
    return true;
}

void TAppForm::WireFields()
{
    for (TCrmEdit* e : FBuilt.Edits) {
        e->CrmOnModify = [this](TCrmEdit* Sender) {
            if (!Sender->CrmOnModifyScript.isEmpty())
                CallScript(Sender->CrmOnModifyScript);
        };
        e->CrmOnLookup = [this](TCrmEdit* Sender) {
            if (!Sender->CrmOnLookupScript.isEmpty())
                CallScript(Sender->CrmOnLookupScript);
        };
        if (e->CrmKind() == ekDate)
            e->CrmOnButtonClick = [this](TCrmEdit* Sender) { OnDatePicker(Sender); };
        auto change = [this, e] {
            if (!e->CrmOnChangeScript.isEmpty())
                CallScript(e->CrmOnChangeScript);
        };
        if (auto* line = e->findChild<QLineEdit*>())
            connect(line, &QLineEdit::textEdited, this, change);
        if (auto* memo = e->findChild<QPlainTextEdit*>())
            connect(memo, &QPlainTextEdit::textChanged, this, [memo, change] {
                if (memo->hasFocus())
                    change();
            });
    }
    for (TCrmComboBox* c : FBuilt.Combos)
        connect(c, &QComboBox::activated, this, [this, c] {
            if (!c->CrmOnChangeScript.isEmpty())
                CallScript(c->CrmOnChangeScript);
        });
    for (TCrmCheckBox* c : FBuilt.CheckBoxes)
        connect(c, &TCrmCheckBoxEx::OnClick, this, [this, c] {
            if (!c->CrmOnChangeScript.isEmpty())
                CallScript(c->CrmOnChangeScript);
        });
}

// ------------------------------------------------------------ showing

void TAppForm::showEvent(QShowEvent* Event)
{
    QWidget::showEvent(Event);
    if (FAfterShowQueued)
        return;
    FAfterShowQueued = true;
    QTimer::singleShot(0, this, [this] { RunAfterShow(); });
}

void TAppForm::RunAfterShow()
{
    // The record's first scripts ("NEW", "UPDATECAPTION") run here: a close
    // meanwhile waits until they have ended and this has returned.
    const TWindowBusy Busy(this);
    if (OnAfterShow)
        OnAfterShow(this);
}

QWidget* TAppForm::ActivePage() const
{
    return FPageControl->currentWidget();
}

void TAppForm::ShowPage(QWidget* Sheet)
{
    if (!Sheet)
        return;
    FPageControl->setCurrentWidget(Sheet);
    if (const QModelIndex i = FPages->IndexOfSheet(Sheet); i.isValid())
        FNavigationTree->setCurrentIndex(i);
    OpenGrids(Sheet);
    FocusPage(Sheet);
}

void TAppForm::FocusFirstControl(QWidget* Container)
{
    for (QObject* o : Container->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || qobject_cast<TSubLabel*>(w) || !w->isEnabled() || w->isHidden() || w->focusPolicy() == Qt::NoFocus)
            continue;
        w->setFocus();
        return;
    }
}

void TAppForm::FocusPage(QWidget* Sheet)
{
    if (!Sheet)
        return;
    for (QObject* o : Sheet->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w)
            continue;
        if (auto* box = qobject_cast<TCrmGroupBox*>(w)) {
            FocusFirstControl(box);
            return;
        }
        if (!qobject_cast<TSubLabel*>(w) && w->isEnabled() && !w->isHidden() && w->focusPolicy() != Qt::NoFocus) {
            w->setFocus();
            return;
        }
    }
}

// ------------------------------------------------------------- record

void TAppForm::SetSaveButtonsEnabled(bool On)
{
    FSaveButton->setEnabled(On);
    FSaveCloseButton->setEnabled(On);
    FSaveNewButton->setEnabled(On);
    FOkButton->setEnabled(On);
}

bool TAppForm::RecordLocked() const
{
    return FCrmData->IsLocked && FCrmData->EditMode != emNew;
}

QString TAppForm::SaveRefusal() const
{
    if (RecordLocked())
        return RecordLockedText();
    if (!HasRecordRight(RecordType(), kRightEdit))
        return RecordRightRefusal(kRightEdit);
    if (FCrmData->EditMode == emNew && !HasRecordRight(RecordType(), kRightCreate))
        return RecordRightRefusal(kRightCreate);
    return QString();
}

void TAppForm::ShowLockState()
{
    const QString reason = SaveRefusal();
    const bool readOnly = !reason.isEmpty();
    SetSaveButtonsEnabled(!readOnly);
    for (QLabel* label : {FLockedLabel, FSimpleLockedLabel}) {
        label->setText(reason);
        label->setVisible(readOnly);
    }
    SetControlsReadOnly(readOnly);
    FitTopBar();
}

void TAppForm::SetControlsReadOnly(bool On)
{
    if (On == FControlsReadOnly)
        return;
    FControlsReadOnly = On;
    for (TCrmEdit* e : FBuilt.Edits)
        e->SetFormReadOnly(On);
    if (On) {
        auto disable = [this](QWidget* W) {
            if (W->isEnabled()) {
                W->setEnabled(false);
                FReadOnlyDisabled.emplace_back(W);
            }
        };
        for (TCrmComboBox* c : FBuilt.Combos)
            disable(c);
        for (TCrmCheckBox* c : FBuilt.CheckBoxes)
            disable(c);
        // A picture's button picks or removes the picture: a change.
        for (TCrmPicture* p : findChildren<TCrmPicture*>())
            disable(p->Button());
    } else {
        for (const QPointer<QWidget>& w : FReadOnlyDisabled)
            if (w)
                w->setEnabled(true);
        FReadOnlyDisabled.clear();
    }
}

void TAppForm::Open()
{
    if (OpenID.isEmpty())
        return;
    FCrmData->SetActualID(OpenID);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    SetSaveButtonsEnabled(false);
    struct Restore {
        TAppForm* F;
        ~Restore()
        {
            QApplication::restoreOverrideCursor();
            F->ShowLockState();
        }
    } restore{this};
    FCrmData->Open();
    FCrmData->SaveChanges();
    FormStatus = afsOpen;
}

void TAppForm::ShowRecordPages()
{
    UpdateGrids(false);
    FocusPage(ActivePage());
    OpenGrids(ActivePage());
    setWindowTitle(FCrmData->Caption.isEmpty() ? windowTitle() : FCrmData->Caption);
    CallScript(QStringLiteral("UPDATECAPTION"));
}

void TAppForm::CrmDataAfterOpen()
{
    if (LangForm) {
        try {
            LoadLanguageValues();
        } catch (const std::exception& e) {
            // The values read before the bad row stay in their edits.
            Message(QString::fromUtf8(e.what()));
        }
    }
    ShowRecordPages();
    if (auto* edit = qobject_cast<TCrmEdit*>(focusWidget() ? focusWidget()->parentWidget() : nullptr))
        if (auto* line = edit->findChild<QLineEdit*>())
            line->selectAll();
}

void TAppForm::CrmDataAfterNew()
{
    if (LangForm)
        for (TCrmEdit* e : LanguageEdits())
            e->SetText(QString());
    // A new record started over a locked one can be saved.
    ShowLockState();
    CallScript(QStringLiteral("NEW"));
    // What the form's own script fills in is where the new record starts,
    // not a change by the user: an untouched new record closes unasked.
    FCrmData->SaveChanges();
    for (TCrmEdit* e : LanguageEdits())
        e->SaveChanges();
    ShowRecordPages();
}

void TAppForm::CrmDataAfterSave()
{
    FSavedInThisSave = true;
    // What the server stored, not what was typed (fewer decimals, a
    // trigger's value): the form shows it before the save's scripts run.
    FCrmData->ShowStored();
    // Every grid follows the (possibly new) record: the ones already shown
    // are queried again for it, the others stay lazy until their page shows.
    const QString id = FCrmData->GetActualID();
    for (const auto& g : FBuilt.Grids) {
        g->SetParentID(id);
        if (g->IsOpen())
            g->Open();
    }
    CallScript(QStringLiteral("UPDATECAPTION"));
    if (!SaveLanguageRows()) {
        // The record itself is written, its language rows may not be: the
        // form stays changed, so closing asks and the next save writes both.
        FLangSaveFailed = true;
        FCrmData->MarkChanged();
        return;
    }
    CallScript(QStringLiteral("AFTERSAVE"));
}

bool TAppForm::SaveRecord()
{
    const TWindowBusy Busy(this);
    // Every save command, the close question and a save before a child
    // record come here: the lock and the rights hold on each of them.
    if (RecordLocked()) {
        Message(RecordLockedRefusal());
        return false;
    }
    if (!HasRecordRight(RecordType(), kRightEdit)) {
        Message(TranslateText(QStringLiteral("Nemáte oprávnenie uložiť kartu")));
        return false;
    }
    // A new record is an INSERT, whichever path started it (a script, the
    // calendar, a grid): it needs the create right as the new-record
    // commands do.
    if (FCrmData->EditMode == emNew && !HasRecordRight(RecordType(), kRightCreate)) {
        Message(RecordRightRefusal(kRightCreate));
        return false;
    }
    // The required-fields message tells the truth: a required field is
    // empty, or "CanSave" refused without a word of its own. A script that
    // explained its refusal ("IČO môže obsahovať len číslice.") is not
    // followed by a claim that fields are missing.
    const bool requiredOk = FCrmData->IsRequiredOk();
    const quint64 shownBefore = ScriptMessagesShown();
    if (!requiredOk || !FCompiler->RunBooleanFunction(QStringLiteral("CanSave"), false, true)) {
        if (!requiredOk || ScriptMessagesShown() == shownBefore)
            Message(TranslateText(QStringLiteral("Musia byť vyplnené všetky povinné položky")));
        return false;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    FSavedInThisSave = false;
    FLangSaveFailed = false;
    FCrmData->Save();
    QApplication::restoreOverrideCursor();
    if (!FSavedInThisSave)
        return false;
    emit RecordWritten();
    if (FLangSaveFailed) {
        Message(TranslateText(QStringLiteral("Can't save form")));
        return false;
    }
    FormStatus = afsOpen;
    return true;
}

void TAppForm::SaveCloseButtonClick()
{
    if (SaveRecord()) {
        FClosingAnswered = true;
        close();
    }
}

bool TAppForm::StartNewRecord()
{
    const TWindowBusy Busy(this);
    // A new record the user typed into is asked about like an opened one;
    // the binding asks only for opened records, and what was typed would go
    // without a word.
    if (FCrmData->EditMode == emNew && !FCrmData->TestForChange())
        return false;
    // Kept by the answer (Cancel): the record stays what it was, an opened
    // record is not turned into a new one with its ID.
    if (!FCrmData->New())
        return false;
    FCrmData->EditMode = emNew;
    return true;
}

void TAppForm::SaveNewButtonClick()
{
    if (!SaveRecord())
        return;
    if (!HasRecordRight(RecordType(), kRightCreate)) {
        Message(RecordRightRefusal(kRightCreate));
        return;
    }
    StartNewRecord();
}

void TAppForm::ActNewExecute()
{
    if (!HasRecordRight(RecordType(), kRightCreate)) {
        Message(TranslateText(QStringLiteral("No access")));
        return;
    }
    StartNewRecord();
}

bool TAppForm::CallScript(const QString& FunctionName)
{
    return FCompiler->CallScript(FunctionName);
}

std::vector<IFormGrid*> TAppForm::Grids() const
{
    std::vector<IFormGrid*> r;
    for (const auto& g : FBuilt.Grids)
        r.push_back(g.get());
    return r;
}

void TAppForm::UpdateGrids(bool SetOpen)
{
    const QString id = FCrmData->GetActualID();
    for (const auto& g : FBuilt.Grids) {
        g->SetParentID(id);
        g->SetIsOpen(SetOpen);
    }
}

void TAppForm::OpenGrids(QWidget* Container)
{
    if (!Container)
        return;
    for (const auto& g : FBuilt.Grids) {
        QWidget* w = g->Widget();
        if (w && !g->IsOpen() && Container->isAncestorOf(w)) {
            g->Open();
            g->SetIsOpen(true);
        }
    }
}

void TAppForm::OnButtonAction(const QString& ActionName)
{
    if (ActionName.isEmpty())
        return;
    // The action, and the record read back after it, run before a close;
    // their requests keep the windows painting and say that they wait.
    const TWindowBusy Busy(this);
    const TServerWaitScope Waits;
    TCompiler host;
    host.LoadSystemAction(ActionName);
    host.SetParentForm(this);
    host.FormID = FCrmData->GetActualID();
    if (!host.CompileCode()) {
        Message(TranslateText(QStringLiteral("Can't run script")));
        return;
    }
    if (host.Code.isEmpty())
        return; // no such action (the host has said so)
    const QPointer<TAppForm> self(this);
    host.RunCode();
    if (!self)
        return;
    // Actions of a record's form work on the record (change it, delete it).
    emit RecordWritten();
    // An action may write the record itself: a form with nothing unsaved
    // shows what it wrote; unsaved changes are kept as typed.
    if (self && FCrmData->EditMode == emEdit && !FCrmData->GetActualID().isEmpty() && !HasUnsavedChanges()) {
        OpenID = FCrmData->GetActualID();
        Open();
    }
}

// ----------------------------------------------------------- languages

std::vector<TCrmEdit*> TAppForm::LanguageEdits() const
{
    std::vector<TCrmEdit*> r;
    for (TCrmEdit* e : FBuilt.Edits)
        if (e->LangSupport)
            r.push_back(e);
    return r;
}

void TAppForm::LoadLanguageValues()
{
    TCrmDataSet ds;
    ds.Query(QStringLiteral("SELECT * FROM %1 WHERE %2 = \"%3\"")
                 .arg(LangTable, LangIDField, SafeString(FCrmData->GetActualID())));
    const std::vector<TCrmEdit*> edits = LanguageEdits();
    while (ds.Step()) {
        if (!ds.FindField(QStringLiteral("language_id")))
            throw std::runtime_error("BUG: language_id is not specified!");
        const QString langID = ds.AsStringByName(QStringLiteral("language_id"));
        int position = -1;
        for (int i = 0; CrmApi && i < CrmApi->LanguageCount(); ++i)
            if (CrmApi->GetLanguage(i)->LangID == langID)
                position = i;
        for (int c = 0; c < ds.FieldCount(); ++c) {
            const QString column = ds.GetField(c)->Name();
            if (column == LangIDField)
                continue;
            for (TCrmEdit* e : edits)
                if (e->CrmDataField() == column && e->LangIndex == position) {
                    e->SetText(ds.AsString(c));
                    e->SaveChanges();
                }
        }
    }
}

bool TAppForm::SaveLanguageRows()
{
    if (LangTable.isEmpty() || LangIDField.isEmpty())
        return true;
    std::vector<TLangRow> rows;
    for (TCrmEdit* e : LanguageEdits()) {
        rows.push_back({e->CrmDataField(), e->Text(), e->LangIndex});
        if (!e->UrlField.isEmpty())
            rows.push_back({e->UrlField, TCrmApi::URLCreate(e->Text(), e->UrlTrim), e->LangIndex});
    }
    QStringList ids;
    for (int i = 0; CrmApi && i < CrmApi->LanguageCount(); ++i)
        ids << CrmApi->GetLanguage(i)->LangID;
    const QString id = FCrmData->GetActualID();
    const TLangStatements s = LanguageRowStatements(LangTable, LangIDField, id, ids, rows);
    // In their order: none removes a row before the new values are in place,
    // and each is safe to run whether or not the one before it was done. A
    // refusal stops here; a lost answer does not, since the server may have
    // done it: the rows are read back at the end, and only rows that are not
    // as wanted make the save fail.
    bool answerLost = false;
    for (const QString& statement : s.InOrder()) {
        TCrmDataSet ds;
        ds.ExecSQL(statement);
        if (ds.WriteOutcome() == TWriteOutcome::Refused)
            return false;
        answerLost = answerLost || ds.WriteOutcome() == TWriteOutcome::Unknown;
    }
    if (answerLost) {
        TCrmDataSet stored;
        stored.Query(QStringLiteral("SELECT * FROM %1 WHERE %2 = \"%3\"").arg(LangTable, LangIDField, SafeString(id)));
        if (!LanguageRowsMatch(stored, LangIDField, WantedLanguageRows(ids, rows)))
            return false;
    }
    for (TCrmEdit* e : LanguageEdits())
        e->SaveChanges();
    return true;
}

void TAppForm::SelectLanguage(int Position)
{
    if (Position < 0 || !CrmApi || Position >= CrmApi->LanguageCount())
        return;
    for (TCrmEdit* e : LanguageEdits())
        e->setVisible(e->LangIndex == Position);
    ShowLanguageCaption(Position);
}

void TAppForm::ShowLanguageCaption(int Position)
{
    // The bar's layout keeps a button's fixed width: the button grows and
    // shrinks with the language's name, or the name would be cut off.
    FLangButton->SetCaption(TranslateText(CrmApi->GetLanguage(Position)->LangName));
    FLangButton->setFixedWidth(FLangButton->sizeHint().width());
    FitTopBar();
}

void TAppForm::LangButtonClick()
{
    const int count = CrmApi ? CrmApi->LanguageCount() : 0;
    if (count == 0)
        return;
    LangIndex = (LangIndex + 1) % count;
    SelectLanguage(LangIndex);
}

// ------------------------------------------------------------- closing

void TAppForm::TellChangesNotSaved()
{
    Message(TranslateText(QStringLiteral("Zmeny sa neuložia: %1")).arg(SaveRefusal()));
}

bool TAppForm::FormCloseQuery()
{
    // A form that cannot be saved takes no input: what changed on it, a
    // script changed (for display, or meaning to save). Nothing to ask
    // about, but it is said that it goes, and why.
    if (!FClosingAnswered && !SaveRefusal().isEmpty() && HasUnsavedChanges())
        TellChangesNotSaved();
    if (!FClosingAnswered && SaveRefusal().isEmpty()) {
        if (HasUnsavedChanges()) {
            // Asked in front, whoever closes it (the program's end closes it
            // from behind the main window): the question and then the notice
            // of its save are seen on the form they are about.
            if (isMinimized())
                showNormal();
            raise();
            activateWindow();
            switch (ScriptMessage(TScriptMessageKind::Question, TranslateText(QStringLiteral("Uložiť zmeny?")))) {
            case TScriptAnswer::Yes: {
                // A slow server keeps the save waiting: the window says at
                // once that it saves, and which record.
                const std::unique_ptr<QLabel> saving(ShowSavingNotice());
                if (!SaveRecord())
                    return false;
                break;
            }
            case TScriptAnswer::No: break;
            default: return false;
            }
        }
    }
    FClosingAnswered = false;
    return FCompiler->RunBooleanFunction(QStringLiteral("CanCloseForm"), false, true);
}

QLabel* TAppForm::ShowSavingNotice()
{
    auto* label = new QLabel(TranslateText(QStringLiteral("Ukladám „%1“ ...")).arg(windowTitle()), this);
    label->setObjectName(QStringLiteral("SavingNotice"));
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("background: #FFF8D8; color: #262626; border: 1px solid #C9B458; padding: 10px 16px;"));
    label->adjustSize();
    label->move((width() - label->width()) / 2, (height() - label->height()) / 2);
    label->show();
    label->raise();
    // The question's box has gone: the window under it and the notice are
    // drawn now, before the save keeps the program waiting.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    label->repaint();
    return label;
}

bool TAppForm::HasUnsavedChanges()
{
    bool changed = FCrmData->IsChanged();
    for (TCrmEdit* e : LanguageEdits())
        changed = changed || e->IsChanged();
    return changed;
}

void TAppForm::closeEvent(QCloseEvent* Event)
{
    if (!FormCloseQuery()) {
        Event->ignore();
        return;
    }
    if (CrmApi && CrmApi->DesktopSettings() && !(windowState() & (Qt::WindowMaximized | Qt::WindowMinimized)))
        CrmApi->DesktopSettings()->UpdateForm(FFormName, geometry());
    Event->accept();
}

bool TAppForm::HandleKey(QObject* Watched, QKeyEvent* Key)
{
    auto* w = qobject_cast<QWidget*>(Watched);
    if (!w || w->window() != this)
        return false;
    if (Key->key() == Qt::Key_Escape && Key->modifiers() == Qt::NoModifier) {
        close();
        return true;
    }
    if ((Key->key() == Qt::Key_Return || Key->key() == Qt::Key_Enter) && !(Key->modifiers() & ~Qt::KeypadModifier)) {
        if (KeepsEnter(w))
            return false;
        focusNextChild();
        return true;
    }
    return false;
}

bool TAppForm::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Event->type() == QEvent::KeyPress && HandleKey(Watched, static_cast<QKeyEvent*>(Event)))
        return true;
    return QWidget::eventFilter(Watched, Event);
}

// ------------------------------------------------------------ date pop-up

void TAppForm::OnDatePicker(TCrmEdit* Edit)
{
    auto* popup = new TDatePickerPopup(this);
    popup->Edit = Edit;
    const QPoint below = Edit->mapToGlobal(QPoint(0, Edit->height()));
    QPoint at = below;
    QScreen* screen = Edit->screen();
    const QSize size = popup->sizeHint();
    if (screen && below.y() + size.height() > screen->availableGeometry().bottom())
        at = Edit->mapToGlobal(QPoint(0, 0)) - QPoint(0, size.height());
    popup->move(at);
    popup->SetDate(Edit->AsDate().date());
    popup->show();
}

// ------------------------------------------------------------- scripts

QString TAppForm::ScriptGetValue(const QString& Name)
{
    return FCrmData->GetValue(Name);
}

void TAppForm::ScriptSetValue(const QString& Name, const QString& NewValue)
{
    FCrmData->SetValue(Name, NewValue);
}

QString TAppForm::ScriptGetDataValue(const QString& Name)
{
    return FCrmData->GetDataValue(Name);
}

void TAppForm::ScriptSetDataValue(const QString& Name, const QString& NewDataValue)
{
    FCrmData->SetDataValue(Name, NewDataValue);
}

QString TAppForm::ScriptID()
{
    return FCrmData->GetActualID();
}

QString TAppForm::GetActualID() const
{
    return FCrmData->GetActualID();
}

QString TAppForm::GetValue(const QString& Name) const
{
    return FCrmData->GetValue(Name);
}

QString TAppForm::GetDataValue(const QString& Name) const
{
    return FCrmData->GetDataValue(Name);
}

// ------------------------------------------------------------- openers

TAppForm* FindRecordForm(const QString& FormName, const QString& ID)
{
    if (ID.isEmpty())
        return nullptr;
    const QString recordType = TCrmApi::FormToRecordType(FormName);
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* form = qobject_cast<TAppForm*>(w);
        if (!form || !form->isVisible())
            continue;
        // The record it shows, or the one it is about to read.
        const QString shown = form->GetActualID().isEmpty() ? form->OpenID : form->GetActualID();
        if (shown.compare(ID, Qt::CaseInsensitive) == 0
            && (form->FormName().compare(FormName, Qt::CaseInsensitive) == 0
                || form->RecordType().compare(recordType, Qt::CaseInsensitive) == 0))
            return form;
    }
    return nullptr;
}

TAppForm* OpenRecordForm(const QString& FormName, const QString& ParentID, const QString& ParentType,
                         const QString& TreeID, const QString& OpenID)
{
    // One form per record: two would each save over what the other saved.
    if (TAppForm* open = FindRecordForm(FormName, OpenID)) {
        if (open->isMinimized())
            open->showNormal();
        open->raise();
        open->activateWindow();
        return open;
    }
    auto* form = new TAppForm(FormName);
    form->ParentID = ParentID;
    form->ParentType = ParentType;
    form->TreeID = TreeID;
    form->OpenID = OpenID;
    if (OpenID.isEmpty())
        form->OnAfterShow = [](TAppForm* Sender) { Sender->CrmData()->New(); };
    else
        form->OnAfterShow = [](TAppForm* Sender) { Sender->Open(); };
    if (!form->Setup())
        return nullptr;
    form->show();
    return form;
}

namespace {

class TFormGridAdapter : public IFormGrid {
public:
    explicit TFormGridAdapter(TCrmGrid* Grid) : FGrid(Grid) {}
    QWidget* Widget() const override { return FGrid; }
    QString ParentID() const override { return FGrid ? FGrid->ParentID : QString(); }
    void SetParentID(const QString& ID) override
    {
        if (FGrid)
            FGrid->ParentID = ID;
    }
    bool IsOpen() const override { return FGrid && FGrid->IsOpen; }
    void SetIsOpen(bool Open) override
    {
        if (FGrid)
            FGrid->IsOpen = Open;
    }
    void Open() override
    {
        if (FGrid)
            FGrid->Open();
    }

private:
    QPointer<TCrmGrid> FGrid;
};

} // namespace

std::unique_ptr<IFormGrid> NewFormGrid(QWidget* Parent, const TGridElement& Element, TAppForm* Form)
{
    auto* grid = new TCrmGrid(Parent);
    grid->SetBorderColor(CrmColorBorder);
    grid->SetHeaderVisible(true);
    grid->FormData = Form;
    if (Form)
        grid->ParentType = Form->FormType;
    ConnectGridToDataModule(grid);
    // Grids on record forms have no advanced filter.
    grid->OnFilterClick = nullptr;
    grid->SetupGrid(Element.Name);
    if (Element.SearchVisible)
        grid->SetSearchVisible(*Element.SearchVisible);
    if (Element.Paging)
        grid->SetPagging(*Element.Paging);
    if (Element.ToolbarVisible && grid->ToolBar())
        grid->ToolBar()->setVisible(*Element.ToolbarVisible);
    if (Element.HeaderVisible)
        grid->SetHeaderVisible(*Element.HeaderVisible);
    if (Element.Numbering)
        grid->SetNumbering(*Element.Numbering);
    return std::make_unique<TFormGridAdapter>(grid);
}
