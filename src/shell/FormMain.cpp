#include "shell/FormMain.h"
#include "gui/Retranslate.h"

#include "api/CrmApi.h"
#include "api/DesktopSettings.h"
#include "api/HttpClient.h"
#include "api/RequestRunner.h"
#include "calendar/CalendarForm.h"
#include "core/CrmGrid.h"
#include "logic/CrmMain.h"
#include "core/CrmSelector.h"
#include "dashboard/DashBoardForm.h"
#include "designers/Designers.h"
#include "admin/AdminMenu.h"
#include "exchange/Updater.h"
#include "forms/DataForm.h"
#include "forms/LeftPanel.h"
#include "gui/CrmScrollBar.h"
#include "gui/CrmTheme.h"
#include "shell/MainTabItem.h"
#include "shell/Navigation.h"
#include "shell/NavigationTree.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QScreen>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

TFormMain* FormMain = nullptr;

namespace {

const QColor TopBarColor(0x2C, 0x2F, 0x3E);

void fillBackground(QWidget* w, const QColor& color)
{
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, color);
    w->setPalette(pal);
}

// The grid of a navigation entry, set up and opened; its view's name becomes
// the tab's caption once applied.
QWidget* createTabGrid(TFormMain* main, const TNavigationData& entry, const QString& root, TMainTabItem* item)
{
    auto* grid = new TCrmGrid(main);
    // Grid actions (open, new, stored actions) go to the data module's
    // dispatcher, like every other grid's.
    grid->SetHeaderVisible(true);
    grid->SetBorderColor(CrmColorBorder);
    ConnectGridToDataModule(grid);
    grid->RootCaption = root;
    grid->ImageIndex = entry.ImageIndex;
    grid->OnAfterSetupEvent = [item](TCrmGrid* g) {
        item->SetCaption(g->Caption());
        item->SetPathCaption(g->RootCaption);
    };
    grid->SetupGrid(entry.BaseType);
    grid->SetPage(0);
    grid->OrderString.clear();
    grid->Open();
    grid->FocusSearch();
    return grid;
}

QToolButton* glyphButton(QWidget* parent, char16_t glyph, int size, const QString& style)
{
    auto* b = new QToolButton(parent);
    b->setFont(IconFont(size));
    b->setText(QString(QChar(glyph)));
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(style);
    return b;
}

} // namespace

// ---- tab strip ---------------------------------------------------------------

TMainTabBar::TMainTabBar(QWidget* Parent)
    : QTabBar(Parent)
{
    setObjectName(QStringLiteral("MainTabs"));
    setDrawBase(false);
    setExpanding(false);
    setTabsClosable(true);
    setDocumentMode(true);
    setElideMode(Qt::ElideRight);
    setFixedHeight(30);
    setIconSize(QSize(16, 16));
    setFont(CrmFont());
}

QSize TMainTabBar::tabSizeHint(int Index) const
{
    const QSize s = QTabBar::tabSizeHint(Index);
    return {qBound(120, s.width() + 24, 240), 30};
}

void TMainTabBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < count(); ++i) {
        const QRect r = tabRect(i).adjusted(2, 3, -2, 0);
        const bool active = i == currentIndex();
        QPainterPath path;
        path.moveTo(r.bottomLeft() + QPointF(0, 1));
        path.lineTo(r.left() + 6, r.top() + 4);
        path.quadTo(r.left() + 8, r.top(), r.left() + 14, r.top());
        path.lineTo(r.right() - 14, r.top());
        path.quadTo(r.right() - 8, r.top(), r.right() - 6, r.top() + 4);
        path.lineTo(r.bottomRight() + QPointF(0, 1));
        if (active) {
            QLinearGradient g(r.topLeft(), r.bottomLeft());
            g.setColorAt(0, Qt::white);
            g.setColorAt(1, CrmColorBackground);
            p.fillPath(path, g);
        } else {
            p.fillPath(path, QColor(0x3E, 0x44, 0x5A));
        }
        QRect text = r.adjusted(14, 0, -24, 0);
        const QIcon icon = tabIcon(i);
        if (!icon.isNull()) {
            icon.paint(&p, QRect(text.left(), text.top() + (text.height() - 16) / 2, 16, 16));
            text.setLeft(text.left() + 20);
        }
        p.setPen(active ? CrmColorText : QColor(0xDD, 0xDD, 0xDD));
        p.setFont(font());
        p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, fontMetrics().elidedText(tabText(i), Qt::ElideRight, text.width()));
    }
}

// ---- main window ---------------------------------------------------------------

TFormMain::TFormMain(QWidget* Parent)
    : QMainWindow(Parent)
{
    setObjectName(QStringLiteral("FormMain"));
    setWindowTitle(QStringLiteral("CRM Borvik"));
    setMinimumSize(800, 492);

    // A previous program left by a self-update; failure does not matter.
    QFile::remove(QCoreApplication::applicationFilePath() + QStringLiteral(".old"));
    IconFontFamily(); // registers the icon font for this process

    ShowMessage = [this](const QString& text) { QMessageBox::warning(this, QStringLiteral("CRM Borvik"), text); };
    CreateGrid = [](TFormMain* main, const TNavigationData& entry, const QString& root, TMainTabItem* item) {
        return createTabGrid(main, entry, root, item);
    };
    CreateDashboard = [](TFormMain*) {
        auto* dashboard = new TDashBoardForm;
        dashboard->LoadDashboard(QStringLiteral("default"));
        return dashboard;
    };
    CreateCalendar = [](TFormMain* main, const QString& gridName) -> QWidget* {
        auto* calendar = new TCalendarForm(main);
        calendar->setWindowFlags(Qt::Widget); // borderless inside the page
        calendar->GridName = gridName;
        return calendar;
    };
    buildWindow();
}

TFormMain::~TFormMain()
{
    for (TMainTabItem* item : std::as_const(FItems)) {
        item->FreeContent();
        delete item;
    }
    FItems.clear();
}

void TFormMain::buildWindow()
{
    auto* central = new QWidget(this);
    fillBackground(central, Qt::white);
    setCentralWidget(central);
    auto* outer = new QVBoxLayout(central);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // Top bar: logo, tab strip, side-menu button, database.
    auto* top = new QWidget(central);
    top->setObjectName(QStringLiteral("MainTopPanel"));
    top->setFixedHeight(48);
    fillBackground(top, TopBarColor);
    auto* topRow = new QHBoxLayout(top);
    topRow->setContentsMargins(0, 0, 8, 0);
    topRow->setSpacing(0);
    auto* logo = new QLabel(QStringLiteral("CRM Borvik"), top);
    logo->setFixedWidth(204);
    logo->setAlignment(Qt::AlignCenter);
    logo->setStyleSheet(QStringLiteral("color: white; font-size: 18px; font-weight: bold;"));
    topRow->addWidget(logo);
    MainTabs = new TMainTabBar(top);
    topRow->addWidget(MainTabs, 0, Qt::AlignBottom);
    // The glyphs are light on the dark bar: the platform's light hover panel
    // would hide them, so the bar's buttons hover in a darker tint instead.
    auto* addTab = glyphButton(top, 0xf067, 10,
                               QStringLiteral("QToolButton { color: #DDDDDD; padding: 2px 8px; border: none; "
                                              "background: transparent; } QToolButton:hover { color: white; "
                                              "background: #3E445A; }"));
    addTab->setObjectName(QStringLiteral("MainTabsButtonAdd"));
    SetTranslatedToolTip(addTab, QStringLiteral("Nová záložka"));
    topRow->addWidget(addTab, 0, Qt::AlignBottom);
    topRow->addStretch(1);
    // The designers' menu; shown after the login to administrators only,
    // the only users the designers open for.
    CustomizeButton = glyphButton(top, 0xf085, 14,
                                  QStringLiteral("QToolButton { color: white; padding: 4px 10px; border: none; "
                                                 "background: transparent; } QToolButton:hover { background: #3E445A; }"
                                                 "QToolButton::menu-indicator { image: none; }"));
    CustomizeButton->setObjectName(QStringLiteral("CustomizeButton"));
    SetTranslatedToolTip(CustomizeButton, QStringLiteral("Prispôsobenie"));
    CustomizeButton->setPopupMode(QToolButton::InstantPopup);
    CustomizeButton->setMenu(NewCustomizationMenu(this, [this] {
        // The active tab's grid, when it shows one of the stored views.
        TMainTabItem* item = ActiveItem();
        auto* grid = item ? qobject_cast<TCrmGrid*>(item->Grid.data()) : nullptr;
        return grid && grid->ActiveViewIndex() >= 0 ? grid->GridID : QString();
    }, [this](const QString& baseType) { ShowSystemGrid(baseType); }));
    AddCustomizationWindows(CustomizeButton->menu(), this);
    CustomizeButton->hide();
    topRow->addWidget(CustomizeButton);
    SideMenuButton = glyphButton(top, 0xf0c9, 14,
                                 QStringLiteral("QToolButton { color: white; padding: 4px 10px; border: none; "
                                                "background: transparent; } QToolButton:hover { background: #3E445A; }"));
    SideMenuButton->setObjectName(QStringLiteral("SideMenuButton"));
    SetTranslatedToolTip(SideMenuButton, QStringLiteral("Skryť alebo zobraziť navigáciu"));
    topRow->addWidget(SideMenuButton);
    auto* dbBox = new QVBoxLayout;
    dbBox->setSpacing(0);
    DatabaseLabel = new QLabel(top);
    DatabaseLabel->setStyleSheet(QStringLiteral("color: #9A9DA8; font-size: 10px;"));
    DBLabel = new QLabel(top);
    DBLabel->setStyleSheet(QStringLiteral("color: white;"));
    dbBox->addStretch(1);
    dbBox->addWidget(DatabaseLabel);
    dbBox->addWidget(DBLabel);
    dbBox->addStretch(1);
    topRow->addSpacing(8);
    topRow->addLayout(dbBox);
    outer->addWidget(top);

    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    outer->addLayout(body, 1);

    // Left panel: the navigation tree and its flat scroll bar.
    LeftPanel = new TLeftPanel(central);
    LeftPanel->setObjectName(QStringLiteral("LeftPanel"));
    LeftPanel->setMinimumWidth(206);
    LeftPanel->setMaximumWidth(206);
    auto* left = new QHBoxLayout(LeftPanel);
    left->setContentsMargins(0, 4, 2, 0);
    left->setSpacing(0);
    NavigationTree = new TNavigationTree(LeftPanel);
    NavigationScrollBar = new TCrmScrollBar(LeftPanel);
    NavigationScrollBar->setObjectName(QStringLiteral("NavigationScrollBar"));
    NavigationScrollBar->setFixedWidth(10);
    left->addWidget(NavigationTree, 1);
    left->addWidget(NavigationScrollBar, 0, Qt::AlignTop);
    NavigationTree->SetScrollBar(NavigationScrollBar);
    body->addWidget(LeftPanel);

    // Content panel: header row and the pages.
    FContentPanel = new QWidget(central);
    FContentPanel->setObjectName(QStringLiteral("Panel"));
    fillBackground(FContentPanel, CrmColorBackground);
    auto* content = new QVBoxLayout(FContentPanel);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(0);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(12, 6, 8, 6);
    header->setSpacing(8);
    IconLabel = new QLabel(FContentPanel);
    IconLabel->setFont(IconFont(15));
    IconLabel->setStyleSheet(QStringLiteral("color: #7C7C7C;"));
    PathLabel = new QLabel(FContentPanel);
    QFont pathFont(QStringLiteral("Arial"));
    pathFont.setPixelSize(20);
    PathLabel->setFont(pathFont);
    PathLabel->setStyleSheet(QStringLiteral("color: #7C7C7C;"));
    auto* arrow = new QLabel(QStringLiteral(">"), FContentPanel);
    arrow->setStyleSheet(QStringLiteral("color: #7C7C7C;"));
    GridLabel = new QLabel(FContentPanel);
    QFont gridFont(QStringLiteral("Segoe UI"));
    gridFont.setPixelSize(14);
    GridLabel->setFont(gridFont);
    GridLabel->setStyleSheet(QStringLiteral("color: #7C7C7C;"));
    Panel4 = glyphButton(FContentPanel, 0xf013, 12,
                         QStringLiteral("color: #4C4F53; background: #F1DA91; border: none; padding: 4px 6px;"));
    Panel4->setObjectName(QStringLiteral("Panel4"));
    SetTranslatedToolTip(Panel4, QStringLiteral("Obnoviť navigáciu a číselníky"));
    Panel4->setAutoRaise(false);
    header->addWidget(IconLabel);
    header->addWidget(PathLabel);
    header->addWidget(arrow);
    header->addWidget(GridLabel);
    header->addStretch(1);
    header->addWidget(Panel4);
    content->addLayout(header);
    PageControl = new QStackedWidget(FContentPanel);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    content->addWidget(PageControl, 1);
    body->addWidget(FContentPanel, 1);

    connect(NavigationTree->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TFormMain::navigationTreeChange);
    connect(MainTabs, &QTabBar::currentChanged, this, &TFormMain::mainTabsActiveTabChanged);
    // A click on the entry already marked opens it too when the tab shows
    // something else (a list the cogs' menu put there, a new tab).
    connect(NavigationTree, &QTreeView::clicked, this, [this](const QModelIndex& Index) {
        const TNavigationData* d = NavigationTree->Model()->Data(Index);
        TMainTabItem* item = ActiveItem();
        if (!d || d->IsSection || (item && item->NavigationEntry == Index))
            return;
        OpenEntry(Index, QGuiApplication::keyboardModifiers().testFlag(Qt::ControlModifier));
    });
    connect(MainTabs, &QTabBar::tabCloseRequested, this, &TFormMain::CloseTab);
    connect(MainTabs, &QTabBar::tabBarDoubleClicked, this, [this](int) { SideMenuButtonClick(); });
    connect(addTab, &QToolButton::clicked, this, [this] { NewTab(); });
    connect(SideMenuButton, &QToolButton::clicked, this, &TFormMain::SideMenuButtonClick);
    connect(Panel4, &QToolButton::clicked, this, &TFormMain::Panel4Click);

    auto* showCalendar = new QAction(this);
    showCalendar->setObjectName(QStringLiteral("ShowCalendarAction"));
    // The main window's own: in other windows Ctrl+W is theirs (the report
    // designer closes with it) or nothing.
    showCalendar->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
    showCalendar->setShortcutContext(Qt::WindowShortcut);
    connect(showCalendar, &QAction::triggered, this, [this] { ShowCalendarActionExecute(); });
    addAction(showCalendar);
}

QWidget* TFormMain::ShowCalendarActionExecute()
{
    // A free-standing calendar; freed when closed. Its side grid is the one
    // of the workplace's calendar entry, so the grid button shows rows.
    auto* calendar = new TCalendarForm(nullptr);
    calendar->setWindowTitle(TranslateText(QStringLiteral("Plánovací kalendár")));
    for (const TNavigationNode& node : FWorkplace.Nodes)
        for (const TNavigationData& entry : node.Children)
            if (entry.IsCalendar && calendar->GridName.isEmpty())
                calendar->GridName = entry.CalendarGrid;
    // Centred over the main window, as large as a week needs and the screen
    // allows.
    const QRect room = (screen() ? screen()->availableGeometry() : QRect(0, 0, 1280, 800));
    const QSize size(std::min(1200, room.width() * 9 / 10), std::min(760, room.height() * 9 / 10));
    calendar->resize(size);
    const QPoint centre = isVisible() ? frameGeometry().center() : room.center();
    QRect placed(QPoint(0, 0), size);
    placed.moveCenter(centre);
    placed.moveLeft(std::clamp(placed.left(), room.left(), std::max(room.left(), room.right() - size.width())));
    placed.moveTop(std::clamp(placed.top(), room.top(), std::max(room.top(), room.bottom() - size.height())));
    calendar->move(placed.topLeft());
    calendar->show();
    return calendar;
}

bool TFormMain::LoadNavigation(QObject*, THttpClient* Http)
{
    QGuiApplication::setOverrideCursor(Qt::BusyCursor);
    const bool ok = ::LoadNavigation(Http);
    QGuiApplication::restoreOverrideCursor();
    return ok;
}

void TFormMain::LoadWorkplace()
{
    FWorkplace = ParseWorkplace(WorkplaceXML, SessionWorkplaceContext());
    if (FWorkplace.Decimals)
        CrmDecimals = *FWorkplace.Decimals;
    NavigationTree->ApplyWorkplace(FWorkplace);
    if (!FWorkplace.Errors.isEmpty())
        ShowMessage(FWorkplace.Errors.join(u'\n'));
}

void TFormMain::showEvent(QShowEvent* Event)
{
    QMainWindow::showEvent(Event);
    if (FPostShowPosted)
        return;
    FPostShowPosted = true;
    if (CrmApi) {
        DBLabel->setText(CrmApi->UserCompanyName);
        DatabaseLabel->setText(TranslateText(QStringLiteral("Databáza")));
    }
    QTimer::singleShot(0, this, &TFormMain::continuePostShow);
}

void TFormMain::PostShowInit()
{
    while (postShowStep()) {
    }
}

void TFormMain::continuePostShow()
{
    // Each step, and the painting it causes, is one stretch of the GUI
    // thread; the events between them (input, timers, the workers' replies)
    // are not held up by the whole set-up.
    if (postShowStep())
        QTimer::singleShot(0, this, &TFormMain::continuePostShow);
}

bool TFormMain::postShowStep()
{
    enum { Maximise, OpenFirstEntry, UpdateCheck, Done };
    // The maximising step processes pending events, which may hold the next
    // queued step: it waits for the running one.
    if (FPostShowBusy || FPostShowStep >= Done)
        return false;
    FPostShowBusy = true;
    switch (FPostShowStep++) {
    case Maximise:
        // The window was made before the login read the translations.
        RetranslateTexts(this);
        CustomizeButton->setVisible(CrmApi && CrmApi->IsAdmin);
        showMaximized();
        QCoreApplication::processEvents();
        LoadWorkplace();
        break;
    case OpenFirstEntry:
        // An entry the user opened since the tree appeared stays.
        if (const auto first = FWorkplace.FirstEntry(); first && TabCount() == 0) {
            const QModelIndex index = NavigationTree->Model()->EntryIndex(first->first, first->second);
            NavigationTree->setCurrentIndex(index);
        }
        break;
    case UpdateCheck:
        checkForUpdate();
        break;
    }
    FPostShowBusy = false;
    return FPostShowStep < Done;
}

void TFormMain::ShowSystemGrid(const QString& BaseType)
{
    TMainTabItem* item = ActiveItem();
    auto* grid = item ? qobject_cast<TCrmGrid*>(item->Grid.data()) : nullptr;
    if (!grid)
        return;
    grid->SetActive(false);
    // The tab now shows that list: its breadcrumb and the navigation's mark
    // name the list's own entry (Administrácia > Formuláre) where there is one.
    const QModelIndex entry = entryOfBaseType(BaseType);
    const TNavigationData* section = entry.isValid() ? NavigationTree->Model()->Section(entry) : nullptr;
    grid->RootCaption = section ? section->Caption : TranslateText(QStringLiteral("Administrácia"));
    if (section)
        item->SetIconChar(section->IconText);
    item->NavigationEntry = entry;
    grid->SetupGrid(BaseType);
    grid->SetPage(0);
    grid->OrderString.clear();
    grid->Open();
    syncNavigation();
}

QModelIndex TFormMain::entryOfBaseType(const QString& BaseType) const
{
    const TNavigationModel* model = NavigationTree->Model();
    for (int s = 0; s < model->rowCount(); ++s) {
        const QModelIndex section = model->index(s, 0);
        for (int e = 0; e < model->rowCount(section); ++e) {
            const QModelIndex entry = model->index(e, 0, section);
            const TNavigationData* d = model->Data(entry);
            if (d && !d->IsSection && !d->IsDashboard && !d->IsCalendar && d->BaseType == BaseType)
                return entry;
        }
    }
    return QModelIndex();
}

void TFormMain::syncNavigation()
{
    TMainTabItem* item = ActiveItem();
    const QModelIndex entry = item ? QModelIndex(item->NavigationEntry) : QModelIndex();
    const QModelIndexList selected = NavigationTree->selectionModel()->selectedIndexes();
    if (entry.isValid() ? (selected.size() == 1 && selected.first() == entry) : selected.isEmpty())
        return;
    // Marking is not choosing: nothing opens.
    FSyncingNavigation = true;
    if (entry.isValid())
        NavigationTree->selectionModel()->setCurrentIndex(entry, QItemSelectionModel::ClearAndSelect
                                                                     | QItemSelectionModel::Rows);
    else
        NavigationTree->selectionModel()->clearSelection();
    FSyncingNavigation = false;
}

void TFormMain::checkForUpdate()
{
    // A newer build announced by the server installs itself in the background.
    StartUpdateCheck(this, [this] { Panel4Click(); });
}

void TFormMain::navigationTreeChange()
{
    if (FSyncingNavigation)
        return;
    const QModelIndexList selected = NavigationTree->selectionModel()->selectedIndexes();
    if (selected.isEmpty())
        return;
    // A section opens or closes; the mark stays on what the tab shows.
    if (const TNavigationData* d = NavigationTree->Model()->Data(selected.first()); d && d->IsSection) {
        QTimer::singleShot(0, this, [this] { syncNavigation(); });
        return;
    }
    // Read now, not remembered from an earlier mouse press: a selection moved
    // by the keyboard opens no extra tab.
    const bool ctrl = QGuiApplication::keyboardModifiers().testFlag(Qt::ControlModifier);
    OpenEntry(selected.first(), ctrl);
}

void TFormMain::OpenEntry(const QModelIndex& Index, bool NewTabRequested)
{
    const TNavigationModel* model = NavigationTree->Model();
    const TNavigationData* entry = model->Data(Index);
    if (!entry || entry->IsSection)
        return;
    const TNavigationData data = *entry; // the model may be rebuilt meanwhile
    const TNavigationData* sectionData = model->Section(Index);
    const std::optional<TNavigationData> section = sectionData ? std::optional(*sectionData) : std::nullopt;

    if (TabCount() == 0 || NewTabRequested)
        NewTab();
    TMainTabItem* item = ActiveItem();
    if (!item)
        return;
    item->FreeContent();
    auto place = [&](QWidget* w) {
        auto* layout = static_cast<QVBoxLayout*>(item->TabSheet->layout());
        layout->addWidget(w);
        w->show();
        return w;
    };
    if (data.IsDashboard) {
        if (section)
            item->SetIconChar(section->IconText);
        item->DashBoard = place(CreateDashboard(this));
        item->SetIconIndex(data.ImageIndex);
        item->SetCaption(TranslateText(QStringLiteral("Moja nástenka")));
        item->SetPathCaption(TranslateText(QStringLiteral("Nástenka")));
    } else if (data.IsCalendar) {
        item->Calendar = place(CreateCalendar(this, data.CalendarGrid));
        item->SetIconIndex(data.ImageIndex);
        item->SetCaption(TranslateText(QStringLiteral("Plánovací kalendár")));
        item->SetPathCaption(TranslateText(QStringLiteral("Kalendár")));
        item->SetIconChar(QString(QChar(0xf073)));
    } else {
        if (section)
            item->SetIconChar(section->IconText);
        item->Grid = place(CreateGrid(this, data, section ? section->Caption : QString(), item));
        item->SetIconIndex(data.ImageIndex);
    }
    item->NavigationEntry = Index;
    syncNavigation();
}

TMainTabItem* TFormMain::NewTab()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    PageControl->addWidget(page);
    PageControl->setCurrentWidget(page);
    auto* item = new TMainTabItem(MainTabs, page);
    FItems.append(item);
    item->OnUpdateAction = [this](TMainTabItem* sender) { tabUpdate(sender); };
    const QSignalBlocker block(MainTabs);
    const int index = MainTabs->addTab(QString());
    MainTabs->setTabData(index, QVariant::fromValue(quintptr(item)));
    MainTabs->setCurrentIndex(index);
    item->SetCaption(TranslateText(QStringLiteral("Nová karta")));
    mainTabsActiveTabChanged(index);
    return item;
}

void TFormMain::CloseTab(int Index)
{
    TMainTabItem* item = Item(Index);
    if (!item)
        return;
    MainTabs->removeTab(Index);
    item->FreeContent();
    delete item->TabSheet;
    FItems.removeOne(item);
    delete item;
    if (MainTabs->count() == 0) {
        IconLabel->clear();
        PathLabel->clear();
        GridLabel->clear();
        // Nothing is open now: a click on the entry that was selected must
        // open it again, which only a change of the selection does.
        NavigationTree->selectionModel()->clearSelection();
    }
}

TMainTabItem* TFormMain::Item(int Index) const
{
    if (Index < 0 || Index >= MainTabs->count())
        return nullptr;
    return reinterpret_cast<TMainTabItem*>(MainTabs->tabData(Index).value<quintptr>());
}

TMainTabItem* TFormMain::ActiveItem() const
{
    return Item(MainTabs->currentIndex());
}

int TFormMain::TabCount() const
{
    return MainTabs->count();
}

void TFormMain::mainTabsActiveTabChanged(int Index)
{
    TMainTabItem* item = Item(Index);
    if (!item)
        return;
    PageControl->setCurrentWidget(item->TabSheet);
    tabUpdate(item);
    syncNavigation();
}

void TFormMain::tabUpdate(TMainTabItem* Sender)
{
    if (Sender != ActiveItem())
        return;
    PathLabel->setText(Sender->PathCaption());
    GridLabel->setText(Sender->Caption());
    IconLabel->setText(Sender->IconChar());
}

void TFormMain::Panel4Click()
{
    // The loads wait for the server off the GUI thread, so the button can be
    // pressed again meanwhile: one reload at a time.
    if (FReloading)
        return;
    FReloading = true;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // Both reloads share one connection, as the login's loads do.
    THttpClient http;
    CrmApi->SetupHttp(http);
    http.Http11 = true;
    const bool grids = LoadNavigation(nullptr, &http);
    const bool lists = DataForm ? DataForm->Selector()->LoadList(&http) : true;
    QGuiApplication::restoreOverrideCursor();
    FReloading = false;
    if (!grids || !lists)
        ShowMessage(TranslateText(QStringLiteral("Obnovenie zlyhalo, zostávajú doterajšie zoznamy.")));
}

void TFormMain::SideMenuButtonClick()
{
    const bool hide = LeftPanel->isVisible();
    auto* animation = new QPropertyAnimation(LeftPanel, "maximumWidth", this);
    animation->setDuration(200);
    animation->setStartValue(hide ? LeftPanel->width() : 0);
    animation->setEndValue(hide ? 0 : 206);
    if (hide) {
        LeftPanel->setMinimumWidth(0);
        connect(animation, &QPropertyAnimation::finished, LeftPanel, [this] {
            LeftPanel->hide();
            LeftPanel->setMaximumWidth(206);
        });
    } else {
        LeftPanel->setMaximumWidth(0);
        LeftPanel->show();
        connect(animation, &QPropertyAnimation::finished, LeftPanel, [this] { LeftPanel->setMinimumWidth(206); });
    }
    FContentPanel->setContentsMargins(hide ? 4 : 0, 0, 0, 0);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

bool CloseOtherWindows(const QWidget* Except, QWidget** KeptOpen)
{
    QList<QPointer<QWidget>> windows;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != Except && w->isWindow() && w->isVisible() && !(w->windowType() == Qt::Popup)
            && !(w->windowType() == Qt::ToolTip))
            windows << w;
    for (const QPointer<QWidget>& w : windows)
        if (w && w->isVisible() && !w->close()) {
            if (KeptOpen)
                *KeptOpen = w;
            return false;
        }
    return true;
}

void TFormMain::endAfterSave(QWidget* Window)
{
    // Told "Áno", a window saves off the GUI thread and closes itself once
    // the server holds its changes: the program ends then, as the user
    // asked. A window kept open (Zrušiť, or a save that failed) keeps the
    // program running.
    if (!Window)
        return;
    const QPointer<QWidget> window(Window);
    for (TRequestRunner* runner : Window->findChildren<TRequestRunner*>()) {
        if (!runner->Writing())
            continue;
        connect(
            runner, &TRequestRunner::BusyChanged, this,
            [this, window](bool Busy) {
                if (Busy)
                    return;
                QTimer::singleShot(0, this, [this, window] {
                    if (!window || !window->isVisible())
                        close();
                });
            },
            Qt::SingleShotConnection);
    }
}

void TFormMain::closeEvent(QCloseEvent* Event)
{
    // Leaving the program closes every other window first: record forms,
    // designers and editors ask about their unsaved changes, and one the
    // user keeps open keeps the program running.
    QWidget* keptOpen = nullptr;
    if (!CloseOtherWindows(this, &keptOpen)) {
        Event->ignore();
        endAfterSave(keptOpen);
        return;
    }
    if (SessionStarted && !IgnoreSettings && CrmApi && !CrmApi->Database().isEmpty()) {
        const QString file = CrmApi->DesktopSettingsFileName();
        QDir().mkpath(QFileInfo(file).absolutePath());
        const QString failure = CrmApi->DesktopSettings()->SaveToFile(file);
        if (!failure.isEmpty())
            ShowMessage(failure);
    }
    // Open grids stop their queries before the window goes.
    for (TMainTabItem* item : std::as_const(FItems))
        item->FreeContent();
    QMainWindow::closeEvent(Event);
}
