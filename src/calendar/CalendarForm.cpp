#include "calendar/CalendarForm.h"

#include "api/ApiRoutines.h"
#include "api/CrmApi.h"
#include "api/CrmDataSet.h"
#include "api/RequestRunner.h"
#include "calendar/WeekCalendar.h"
#include "core/CrmData.h"
#include "core/CrmGrid.h"
#include "core/RecordRights.h"
#include "forms/AppForm.h"
#include "forms/DataForm.h"
#include "gui/CrmFlatButton.h"
#include "gui/CrmGroupBox.h"
#include "gui/CrmTheme.h"
#include "logic/ColorValues.h"
#include "gui/RequestWaiting.h"
#include "script/host/ScriptHost.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QPainter>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace {

const QColor WeekendColor(0xFF, 0xD8, 0xC7);
const QColor HolidayColor(0xFF, 0xDF, 0xF5);
const QColor LateColor(0xC1, 0x00, 0x06);
const QString DefaultItemColor = QStringLiteral("058DC7");

enum UserRole { RoleID = Qt::UserRole, RoleChecked };

// The owner list's look: a framed grey row under the mouse, the name bold
// when the owner is shown, a check mark before a shown owner.
class TUserListDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* P, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override
    {
        const QRect r = Option.rect.adjusted(0, 0, -5, -1);
        const bool hot = Option.state & QStyle::State_MouseOver;
        P->save();
        P->setPen(hot ? QColor(0xD5, 0xD5, 0xD5) : QColor(Qt::white));
        P->setBrush(hot ? QColor(0xEC, 0xEC, 0xEC) : QColor(Qt::white));
        P->drawRect(r);
        const bool checked = Index.data(RoleChecked).toBool();
        QFont f = Option.font;
        f.setBold(checked);
        P->setFont(f);
        P->setPen(Qt::black);
        P->drawText(QPoint(r.left() + 26, r.top() + 6 + P->fontMetrics().ascent()), Index.data(Qt::DisplayRole).toString());
        if (checked) {
            P->setFont(IconFont(10));
            P->setPen(QColor(0x2E, 0x8B, 0x57));
            P->drawText(QRect(r.left() + 5, r.top() + 4, 16, 16), Qt::AlignCenter, QString(QChar(0xF00C)));
        }
        P->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const override
    {
        return QSize(QStyledItemDelegate::sizeHint(Option, Index).width(), 25);
    }
};

// The calendar windows open now (the main window's tab and free-standing
// copies): a write from one of them shows in all. GUI thread only.
QList<QPointer<TCalendarForm>>& OpenCalendars()
{
    static QList<QPointer<TCalendarForm>> Open;
    return Open;
}

QString userID()
{
    return CrmApi ? CrmApi->UserID : QString();
}

QColor colorOf(const QString& Html)
{
    const QColor c = TColorToQColor(HtmlToColor(Html.isEmpty() ? DefaultItemColor : Html));
    return c.isValid() ? c : TColorToQColor(HtmlToColor(DefaultItemColor));
}

} // namespace

QString TCalendarForm::FormatSql(const QString& Text, const QStringList& Values)
{
    QString out;
    out.reserve(Text.size() + 64);
    int next = 0;
    for (qsizetype i = 0; i < Text.size(); ++i) {
        if (Text[i] == u'%' && i + 1 < Text.size() && Text[i + 1] == u's') {
            out += Values.value(next++);
            ++i;
        } else {
            out += Text[i];
        }
    }
    return out;
}

TCalendarForm::TCalendarForm(QWidget* Parent)
    : QWidget(Parent)
{
    setObjectName(QStringLiteral("CalendarForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(982, 432);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setFont(CrmFont());
    FRequests = new TRequestRunner(this);
    ShowMessage = [this](const QString& Text) { QMessageBox::information(this, QStringLiteral("CRM Borvik"), Text); };
    RunAction = [this](const QString& Name, const QString& ID) { CallAction(Name, ID, this); };
    buildWindow();
    new TRequestWaiting(this, FRequests);

    // Saturday and Sunday of a Monday start.
    WeekCalendar->SetColumnColor(5, WeekendColor);
    WeekCalendar->SetColumnColor(6, WeekendColor);
    const QDate monday = QDate::currentDate().addDays(1 - QDate::currentDate().dayOfWeek());
    WeekCalendar->SetStartDate(QDateTime(monday, QTime(0, 0)));
    WeekCalendar->SetEndDate(QDateTime(monday.addDays(5), QTime(0, 0)));
    WeekCalendar->OnDblClickItem = [this](TCalendarItem* Item) { OpenActivity(Item); };
    WeekCalendar->OnItemChange = [this](TCalendarItem* Item) { SaveMovedActivity(Item); };

    UsersLabel->setText(TranslateText(QStringLiteral("Užívatelia")) + QLatin1Char(':'));

    ToolBar->Clear();
    ToolBar->SetGrid(this);
    if (DataForm)
        ToolBar->SetImages(&DataForm->ImageList);
    ToolBar->AddButton(TranslateText(QStringLiteral("Stretnutie")), ImageIndexByName(QStringLiteral("xfn-friend")),
                       QStringLiteral("crm_activity_meeting"));
    ToolBar->AddButton(TranslateText(QStringLiteral("Udalosť")), ImageIndexByName(QStringLiteral("flag-blue")),
                       QStringLiteral("crm_activity_event"));
    ToolBar->AddButton(TranslateText(QStringLiteral("Telefonát")),
                       ImageIndexByName(QStringLiteral("telephone-handset")), QStringLiteral("crm_activity_call"));
    ToolBar->AddButton(TranslateText(QStringLiteral("Úloha")), ImageIndexByName(QStringLiteral("clipboard-task")),
                       QStringLiteral("crm_activity_task"));
    ToolBar->AddSeparator();
    ToolBar->AddButton(TranslateText(QStringLiteral("Vymazať")), ImageIndexByName(QStringLiteral("document-delete")),
                       QStringLiteral("DELETE"));
    ToolBar->AddSeparator();
    ToolBar->AddButton(QString(QChar(0xF021)), -1, QStringLiteral("REFRESH"));
    ToolBar->PlaceButtons();

    ActiveUserID = QLatin1Char('"') + SafeString(userID()) + QLatin1Char('"');
    DaysInCalendar = CrmApi ? CrmApi->CalendarWorkDays : 5;
    WeekStep = 7;
    goToCurrentWeek();
    OpenCalendars().append(this);
}

TCalendarForm::~TCalendarForm()
{
    OpenCalendars().removeAll(this);
    OpenCalendars().removeAll(nullptr);
}

void TCalendarForm::ReloadOpenCalendars(const TCalendarForm* Except)
{
    for (const QPointer<TCalendarForm>& form : std::as_const(OpenCalendars()))
        if (form && form != Except)
            form->ReloadCalendar();
}

void TCalendarForm::buildWindow()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->setHandleWidth(5);
    splitter->setChildrenCollapsible(false);
    outer->addWidget(splitter);

    TopGrid = new TCrmGrid(splitter);
    TopGrid->setObjectName(QStringLiteral("TopGrid"));
    TopGrid->SetBorderColor(QColor(0xB9, 0xB9, 0xB9));
    TopGrid->SetPagging(false);
    TopGrid->SetNumbering(false);
    TopGrid->SetSearchVisible(true);
    TopGrid->SetHeaderVisible(false);
    TopGrid->resize(width(), 150);
    TopGrid->hide();

    Container = new TCrmCustomGroupBox(splitter);
    Container->setObjectName(QStringLiteral("Container"));
    Container->SetShowHeader(false);
    Container->OnOwnerDraw = [](TCrmCustomGroupBox* Box, QPainter& P, const QRect& R, bool& DefaultDraw) {
        DefaultDraw = false;
        P.setPen(QColor(0xC2, 0xC2, 0xC2));
        P.setBrush(Box->palette().color(QPalette::Window));
        P.drawRect(R.adjusted(0, 0, -1, -1));
        P.fillRect(QRect(QPoint(R.left() + 1, R.top() + 1), QPoint(R.right() - 1, R.top() + 33)), Qt::white);
    };
    splitter->addWidget(Container);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({150, 400});

    auto* box = new QVBoxLayout(Container);
    box->setContentsMargins(1, 1, 1, 1);
    box->setSpacing(0);

    auto* top = new QHBoxLayout;
    top->setContentsMargins(4, 2, 8, 0);
    LeftButton = new TCrmFlatButton(Container);
    RightButton = new TCrmFlatButton(Container);
    for (auto [button, glyph] : {std::pair{LeftButton, 0xF0D9}, std::pair{RightButton, 0xF0DA}}) {
        button->setFont(IconFont(12));
        button->SetCaption(QString(QChar(glyph)));
        button->SetFontColor(QColor(0x79, 0x7C, 0x80));
        button->setFixedSize(22, 30);
        top->addWidget(button);
    }
    LeftButton->setObjectName(QStringLiteral("LeftButton"));
    RightButton->setObjectName(QStringLiteral("RightButton"));
    connect(LeftButton, &TCrmFlatButton::OnClick, this, &TCalendarForm::LeftButtonClick);
    connect(RightButton, &TCrmFlatButton::OnClick, this, &TCalendarForm::RightButtonClick);
    CaptionLabel = new QLabel(Container);
    CaptionLabel->setObjectName(QStringLiteral("CaptionLabel"));
    QFont captionFont = CrmFont();
    captionFont.setPixelSize(19);
    CaptionLabel->setFont(captionFont);
    CaptionLabel->setStyleSheet(QStringLiteral("color: #797C80"));
    top->addWidget(CaptionLabel);
    top->addStretch(1);
    WeekLabel = new QLabel(Container);
    WeekLabel->setObjectName(QStringLiteral("WeekLabel"));
    QFont weekFont = CrmFont();
    weekFont.setPixelSize(13);
    weekFont.setBold(true);
    WeekLabel->setFont(weekFont);
    WeekLabel->setStyleSheet(QStringLiteral("color: #E8423C"));
    WeekLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    top->addWidget(WeekLabel);
    UserFilterButton = new TCrmFlatButton(Container);
    CompanyButton = new TCrmFlatButton(Container);
    UserFilterButton->setObjectName(QStringLiteral("UserFilterButton"));
    CompanyButton->setObjectName(QStringLiteral("CompanyButton"));
    for (auto [button, icon] : {std::pair{UserFilterButton, "users"}, std::pair{CompanyButton, "building"}}) {
        if (DataForm)
            button->SetImages(&DataForm->ImageList);
        button->SetImageIndex(ImageIndexByName(QString::fromLatin1(icon)));
        button->setFixedSize(28, 28);
        top->addWidget(button);
    }
    connect(UserFilterButton, &TCrmFlatButton::OnClick, this, &TCalendarForm::UserFilterButtonClick);
    connect(CompanyButton, &TCrmFlatButton::OnClick, this, &TCalendarForm::GridShowButtonClick);
    box->addLayout(top);

    auto* toolBox = new QWidget(Container);
    toolBox->setFixedHeight(30);
    auto* toolRow = new QHBoxLayout(toolBox);
    toolRow->setContentsMargins(0, 0, 0, 0);
    ToolBar = new TCrmToolBar(toolBox);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    toolRow->addWidget(ToolBar);
    box->addWidget(toolBox);

    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    WeekCalendar = new TWeekCalendar(Container);
    WeekCalendar->setObjectName(QStringLiteral("WeekCalendar"));
    body->addWidget(WeekCalendar, 1);

    UserFilterGroup = new TCrmCustomGroupBox(Container);
    UserFilterGroup->setObjectName(QStringLiteral("UserFilterGroup"));
    UserFilterGroup->SetShowHeader(false);
    UserFilterGroup->setFixedWidth(209);
    UserFilterGroup->SetColor(QColor(0xF2, 0xF4, 0xF8));
    auto* users = new QVBoxLayout(UserFilterGroup);
    users->setContentsMargins(1, 8, 1, 1);
    UsersLabel = new QLabel(UserFilterGroup);
    users->addWidget(UsersLabel);
    users->addSpacing(4);
    UserListTree = new QTreeWidget(UserFilterGroup);
    UserListTree->setObjectName(QStringLiteral("UserListTree"));
    UserListTree->setHeaderHidden(true);
    UserListTree->setRootIsDecorated(false);
    UserListTree->setFrameShape(QFrame::NoFrame);
    UserListTree->setMouseTracking(true);
    UserListTree->setItemDelegate(new TUserListDelegate(UserListTree));
    users->addWidget(UserListTree, 1);
    UserFilterGroup->OnOwnerDraw = [this](TCrmCustomGroupBox*, QPainter& P, const QRect& R, bool& DefaultDraw) {
        DefaultDraw = false;
        P.setPen(QColor(0xCB, 0xCB, 0xCB));
        P.setBrush(QColor(0xF2, 0xF2, 0xF2));
        P.drawRect(R.adjusted(0, 0, -1, -1));
        P.fillRect(QRect(R.left(), UserListTree->geometry().top() - 1, R.width(), 1), QColor(0xE7, 0xE7, 0xE7));
    };
    UserFilterGroup->hide();
    body->addWidget(UserFilterGroup);
    box->addLayout(body, 1);
    connect(UserListTree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* Node) { UserListTreeClick(Node); });

    AddPopupMenu = new QMenu(this);
    NewMeetingMenuItem = AddPopupMenu->addAction(QString(), this, [this] { NewActivity(QStringLiteral("crm_activity_meeting")); });
    NewEventMenuItem = AddPopupMenu->addAction(QString(), this, [this] { NewActivity(QStringLiteral("crm_activity_event")); });
    NewCallMenuItem = AddPopupMenu->addAction(QString(), this, [this] { NewActivity(QStringLiteral("crm_activity_call")); });
    NewTaskMenuItem = AddPopupMenu->addAction(QString(), this, [this] { NewActivity(QStringLiteral("crm_activity_task")); });
    WeekCalendar->PopupMenu = AddPopupMenu;
}

void TCalendarForm::showEvent(QShowEvent* Event)
{
    QWidget::showEvent(Event);
    if (FShown)
        return;
    FShown = true;
    WeekCalendar->ScrollToRow(16); // 08:00 at the top
    NewMeetingMenuItem->setText(TranslateText(QStringLiteral("Nové stretnutie")));
    NewEventMenuItem->setText(TranslateText(QStringLiteral("Nová udalosť")));
    NewCallMenuItem->setText(TranslateText(QStringLiteral("Nový telefonát")));
    NewTaskMenuItem->setText(TranslateText(QStringLiteral("Nová úloha")));
}

void TCalendarForm::goToCurrentWeek()
{
    const QDate today = QDate::currentDate();
    StartDate = QDateTime(today.addDays(1 - today.dayOfWeek()), QTime(0, 0));
    EndDate = StartDate.addDays(DaysInCalendar);
    ReloadCalendar();
}

void TCalendarForm::RunGridAction(const QString& ActionName)
{
    if (ActionName.startsWith(u"crm_activity_"))
        NewActivity(ActionName);
    else if (ActionName == u"DELETE")
        DeleteActivity();
    else if (ActionName == u"REFRESH")
        ReloadCalendar();
}

void TCalendarForm::LeftButtonClick()
{
    StartDate = StartDate.addDays(-WeekStep);
    EndDate = EndDate.addDays(-WeekStep);
    ReloadCalendar();
}

void TCalendarForm::RightButtonClick()
{
    StartDate = StartDate.addDays(WeekStep);
    EndDate = EndDate.addDays(WeekStep);
    ReloadCalendar();
}

void TCalendarForm::ReloadCalendar()
{
    WeekCalendar->Clear();
    WeekCalendar->SetStartDate(StartDate);
    WeekCalendar->SetEndDate(EndDate);

    const QLocale locale;
    auto month = [&](const QDate& d) { return locale.standaloneMonthName(d.month(), QLocale::LongFormat); };
    const QDate s = StartDate.date(), e = EndDate.date();
    // The caption names the last day shown; EndDate is the day after it.
    const QDate last = std::max(s, e.addDays(-1));
    const QString endText =
        QString::number(last.day()) + QLatin1Char('.') + month(last) + QLatin1Char(' ') + QString::number(last.year());
    QString startText = QString::number(s.day()) + QLatin1Char('.');
    if (s.month() != last.month())
        startText += month(s);
    if (s.year() != last.year())
        startText += QLatin1Char(' ') + QString::number(s.year());
    CaptionLabel->setText(startText + QStringLiteral(" - ") + endText);
    WeekLabel->setText(QString::number(s.weekNumber()) + QLatin1Char('.') + TranslateText(QStringLiteral("Týždeň")));

    const QString S = s.toString(QStringLiteral("yyyy-MM-dd"));
    const QString E = e.toString(QStringLiteral("yyyy-MM-dd"));
    for (int i = 0; i < 7; ++i)
        WeekCalendar->SetColumnColor(i, i >= 5 ? WeekendColor : QColor(Qt::white));

    // The week's three queries run off the GUI thread; a newer reload (the
    // next week) replaces this one and its answer is dropped.
    const QString vacations =
        QStringLiteral("SELECT v.date_from,v.date_to,v.work_days,t01.color AS \"status_color\",t02.value AS \"type\",t03.full_name AS \"user\",t03.shortcut AS \"u_s\" FROM crm_user_vacation v INNER JOIN crm_list t01 ON t01.id = v.status_id INNER JOIN crm_list t02 ON t02.id = v.type_id INNER JOIN crm_user t03 ON t03.id = v.user_id ")
        + FormatSql(QStringLiteral("WHERE (v.date_from >= \"%s\" AND v.date_from <=\"%s\") OR (v.date_to >=\"%s\" AND v.date_to <=\"%s\") OR (v.date_from < \"%s\" AND v.date_to > \"%s\") "),
                    {S, E, S, E, S, E})
        + QStringLiteral(" ORDER BY 1, 3 desc");
    const QString days = FormatSql(QStringLiteral("SELECT is_business, dd FROM sys_calendar_day WHERE dd >= \"%s\" AND dd <=\"%s\" ORDER BY dd "), {S, E});
    // Activities of the chosen owners that cover a shown day, also those that
    // begin before the week or end after it; with none chosen there is
    // nothing to ask.
    const QString activities = ActiveUserID.isEmpty() ? QString() :
        FormatSql(QStringLiteral("SELECT a.id, a.start_date, a.end_date, a.start_time, a.end_time, a.subject, a.body, u.full_name, atype.icon, atype.id AS \"at_id\", c.name, a.status_id, a.place, a.created_date, u.planning_hour, l01.color AS status_color FROM crm_activity a LEFT JOIN crm_company c ON c.id = a.company_id INNER JOIN crm_list atype ON atype.id = a.type_id INNER JOIN crm_user u ON u.id=a.owner_id LEFT JOIN crm_list l01 ON l01.id = a.status_id WHERE (a.start_date <= \"%s\") AND (a.end_date >= \"%s\") AND (a.start_date < a.end_date OR a.start_time < a.end_time) AND (atype.id <> \"activity_type_call_id\") AND (a.owner_id IN  (")
                      + ActiveUserID + QStringLiteral(") ) ") + QStringLiteral("ORDER BY a.start_date, a.start_time"),
                  {E, S});
    struct TWeek {
        std::shared_ptr<TCrmDataSet> Vacations, Days, Activities;
    };
    FRequests->Read(
        [vacations, days, activities] {
            TWeek w;
            w.Vacations = std::make_shared<TCrmDataSet>();
            w.Vacations->Query(vacations);
            w.Days = std::make_shared<TCrmDataSet>();
            w.Days->Query(days);
            if (!activities.isEmpty()) {
                w.Activities = std::make_shared<TCrmDataSet>();
                w.Activities->Query(activities);
            }
            return w;
        },
        [this, s](TWeek& w) {
            // Vacations of every user.
            TCrmDataSet& ds = *w.Vacations;
            while (ds.Step()) {
                const QDateTime from = DbTextToDate(ds.AsStringByName(QStringLiteral("date_from")));
                const QDateTime to = DbTextToDate(ds.AsStringByName(QStringLiteral("date_to")));
                if (!from.isValid() || !to.isValid())
                    continue; // a vacation without readable dates cannot be placed
                auto* item = new TCalendarItem;
                item->Color = colorOf(ds.AsStringByName(QStringLiteral("status_color")));
                item->StartDate = from;
                item->EndDate = to;
                item->Title = ds.AsStringByName(QStringLiteral("u_s")) + QStringLiteral(" : ") + ds.AsStringByName(QStringLiteral("type"));
                if (from != to)
                    item->Title += QStringLiteral(" (") + from.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(" - ")
                                   + to.toString(QStringLiteral("dd.MM.yyyy")) + QLatin1Char(')');
                item->AllDay = true;
                WeekCalendar->AddItem(item);
            }
            // Business days, matched to the columns by their date.
            while (w.Days->Step()) {
                const QDate day = QDate::fromString(w.Days->AsStringByName(QStringLiteral("dd")).left(10), QStringLiteral("yyyy-MM-dd"));
                if (!day.isValid())
                    continue;
                const qint64 col = s.daysTo(day);
                WeekCalendar->SetColumnColor(int(col), w.Days->AsString(0) == u"1" ? QColor(Qt::white) : HolidayColor);
            }
            if (w.Activities)
                AddActivities(*w.Activities);
        });
}

void TCalendarForm::AddActivities(TCrmDataSet& ds)
{
    while (ds.Step()) {
        const QDate day = QDate::fromString(ds.AsString(1).left(10), QStringLiteral("yyyy-MM-dd"));
        if (!day.isValid())
            continue;
        QString title, body;
        const QString company = ds.AsString(10);
        if (!company.isEmpty()) {
            title = company;
            body = ds.AsString(5);
        } else {
            title = ds.AsString(5);
            body = ds.AsString(6);
        }
        auto* item = new TCalendarItem;
        item->Caption = title;
        item->ID = ds.AsString(0);
        item->StrikeOut = ds.AsString(11) == u"activity_status_canceled_id";
        const QString type = ds.AsString(9);
        QString formType;
        if (type == u"activity_type_event_id") {
            formType = QStringLiteral("crm_activity_event");
        } else if (type == u"activity_type_call_id") {
            formType = QStringLiteral("crm_activity_call");
        } else if (type == u"activity_type_meeting_id") {
            formType = QStringLiteral("crm_activity_meeting");
            const QString place = ds.AsString(12);
            if (!place.isEmpty())
                body = body.isEmpty() ? place : place + QStringLiteral(" - ") + body;
        } else if (type == u"activity_type_task_id") {
            formType = QStringLiteral("crm_activity_task");
        }
        item->Title = title;
        item->Body = body;
        item->FormType = formType;
        item->SetCanMove(true);
        const QTime startTime = QTime::fromString(ds.AsString(3).left(8), QStringLiteral("HH:mm:ss"));
        const QTime endTime = QTime::fromString(ds.AsString(4).left(8), QStringLiteral("HH:mm:ss"));
        item->AllDay = !startTime.isValid() || !endTime.isValid();
        item->StartDate = QDateTime(day, startTime.isValid() ? startTime : QTime(0, 0));
        // An activity that runs past midnight ends on its own end day; an end
        // day missing, unreadable or before the start day means the start day.
        QDate endDay = QDate::fromString(ds.AsString(2).left(10), QStringLiteral("yyyy-MM-dd"));
        if (!endDay.isValid() || endDay < day)
            endDay = day;
        item->EndDate = QDateTime(endDay, endTime.isValid() ? endTime : QTime(0, 0));
        if (!item->AllDay && item->EndDate < item->StartDate)
            item->EndDate = QDateTime(day, endTime);
        item->Color = colorOf(ds.AsString(15));
        const QString planning = ds.AsString(14);
        if (!planning.isEmpty()) {
            bool ok = false;
            const int hours = planning.toInt(&ok);
            const QDateTime limit = StartDate.addSecs(qint64(ok ? hours : 0) * 3600);
            const QDateTime created = DbTextToDateTime(ds.AsString(13));
            if (created.isValid() && NaiveSeconds(created) > NaiveSeconds(limit))
                item->DecorationColor = LateColor;
        }
        WeekCalendar->AddItem(item);
    }
}

void TCalendarForm::UserFilterButtonClick()
{
    if (!UsersLoaded)
        LoadCalendarUsers();
    UserFilterGroup->setVisible(!UserFilterGroup->isVisible());
}

void TCalendarForm::LoadCalendarUsers()
{
    const QString id = SafeString(userID());
    FRequests->Read(
        [query = FormatSql(QStringLiteral("SELECT u.full_name, u.id FROM sys_acl a  INNER JOIN crm_user u ON u.id = a.guid  WHERE (a.user_id=\"%s\") AND (a.operation=\"user_assigned_calendar\") AND (a.guid <> \"%s\") ORDER BY u.full_name"),
                           {id, id})] {
            QList<std::pair<QString, QString>> users;
            TCrmDataSet ds;
            ds.Query(query);
            while (ds.Step())
                users.append({ds.AsString(1), ds.AsString(0)});
            return users;
        },
        [this](QList<std::pair<QString, QString>>& users) {
            UsersLoaded = true;
            UserListTree->clear();
            auto add = [this](const QString& ID, const QString& Name, bool Checked) {
                auto* node = new QTreeWidgetItem(UserListTree);
                node->setText(0, Name);
                node->setData(0, RoleID, ID);
                node->setData(0, RoleChecked, Checked);
            };
            add(userID(), CrmApi ? CrmApi->UserFullName : QString(), true);
            for (const auto& [ID, Name] : users)
                add(ID, Name, false);
        });
}

void TCalendarForm::BuildActiveUserID()
{
    QStringList ids;
    for (int i = 0; i < UserListTree->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* node = UserListTree->topLevelItem(i);
        if (node->data(0, RoleChecked).toBool())
            ids << QLatin1Char('"') + SafeString(node->data(0, RoleID).toString()) + QLatin1Char('"');
    }
    ActiveUserID = ids.join(QLatin1Char(','));
}

void TCalendarForm::UserListTreeClick(QTreeWidgetItem* Node)
{
    if (!Node)
        return;
    Node->setData(0, RoleChecked, !Node->data(0, RoleChecked).toBool());
    BuildActiveUserID();
    ReloadCalendar();
}

QList<std::pair<QString, QString>> TCalendarForm::NewActivityValues() const
{
    const QRect sel = WeekCalendar->SelectedRect();
    const QDateTime start = WeekCalendar->PositionToDateTime(sel.left(), sel.top());
    // A selection down to the last half hour ends at midnight, on the next day.
    const QDateTime end = WeekCalendar->PositionToDateTime(sel.left(), sel.bottom() + 1);
    return {{QStringLiteral("StartDate"), start.toString(QStringLiteral("dd.MM.yyyy"))},
            {QStringLiteral("EndDate"), end.toString(QStringLiteral("dd.MM.yyyy"))},
            {QStringLiteral("StartTime"), start.toString(QStringLiteral("HH:mm"))},
            {QStringLiteral("EndTime"), end.toString(QStringLiteral("HH:mm"))}};
}

TAppForm* TCalendarForm::NewActivity(const QString& FormName)
{
    auto* form = new TAppForm(FormName);
    form->ParentID.clear();
    form->ParentType.clear();
    form->TreeID.clear();
    const auto values = NewActivityValues();
    form->OnAfterShow = [values](TAppForm* Sender) {
        QCoreApplication::processEvents();
        Sender->CrmData()->New();
        for (const auto& [name, value] : values)
            Sender->CrmData()->SetValue(name, value);
        // The pre-filled values are the new record's starting point, not changes.
        Sender->CrmData()->SaveChanges();
    };
    if (!form->Setup())
        return nullptr;
    ReloadAfterWrites(form);
    // Once the activity is made, its box takes the place of the grey cells.
    connect(form, &TAppForm::RecordWritten, this, [this] { WeekCalendar->HideSelection(); });
    form->show();
    return form;
}

void TCalendarForm::OpenActivity(TCalendarItem* Item)
{
    if (!Item || Item->ID.isEmpty() || Item->FormType.isEmpty())
        return;
    if (TAppForm* form = OpenRecordForm(Item->FormType, QString(), QString(), QString(), Item->ID))
        ReloadAfterWrites(form);
}

void TCalendarForm::ReloadAfterWrites(TAppForm* Form)
{
    // Queued: the week is read again once the form's save has ended, not
    // in the middle of it. Once per form, also when the same record's form is
    // opened from here again.
    connect(Form, &TAppForm::RecordWritten, this, &TCalendarForm::ReloadEveryCalendar,
            Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
}

namespace {

// The record type of the calendar's activities, whose rights its own writes need.
const QString kActivityRecordType = QStringLiteral("activity");

} // namespace

void TCalendarForm::SaveMovedActivity(TCalendarItem* Item)
{
    if (!Item)
        return;
    if (!HasRecordRight(kActivityRecordType, kRightEdit)) {
        // Refused: the item goes back where the server has it.
        Item->StartDate = WeekCalendar->OldStartDate();
        Item->EndDate = WeekCalendar->OldEndDate();
        WeekCalendar->VisualChange();
        if (ShowMessage)
            ShowMessage(RecordRightRefusal(kRightEdit));
        return;
    }
    const QString sql = FormatSql(
        QStringLiteral("UPDATE crm_activity SET start_date =\"%s\", end_date=\"%s\", start_time=\"%s:00\", end_time=\"%s:00\" WHERE id=\"%s\""),
        {Item->StartDate.toString(QStringLiteral("yyyy-MM-dd")), Item->EndDate.toString(QStringLiteral("yyyy-MM-dd")),
         Item->StartDate.toString(QStringLiteral("HH:mm")), Item->EndDate.toString(QStringLiteral("HH:mm")),
         SafeString(Item->ID)});
    struct TMoved {
        QString Status, StatusText;
    };
    FRequests->Write(
        [sql] {
            TCrmDataSet ds;
            ds.ExecSQL(sql);
            return TMoved{ds.Status(), ds.StatusText()};
        },
        [this, ID = Item->ID, OldStart = WeekCalendar->OldStartDate(), OldEnd = WeekCalendar->OldEndDate()](TMoved& m) {
            if (m.Status == u"OK") {
                // This week shows the move already; the other calendars read it.
                ReloadOpenCalendars(this);
                return;
            }
            // The move did not count: the item goes back where the server has it.
            const bool unknown = m.StatusText.isEmpty();
            for (int i = 0; i < WeekCalendar->ItemCount(); ++i) {
                TCalendarItem* item = WeekCalendar->Item(i);
                if (item->ID == ID) {
                    item->StartDate = OldStart;
                    item->EndDate = OldEnd;
                }
            }
            WeekCalendar->VisualChange();
            QString text = TranslateText(QStringLiteral("Presun aktivity sa nepodarilo uložiť."));
            if (!m.StatusText.isEmpty())
                text += QLatin1Char('\n') + m.StatusText;
            if (ShowMessage)
                ShowMessage(text);
            // Without an answer the server may have done it: read the week back.
            if (unknown)
                ReloadCalendar();
        });
}

void TCalendarForm::DeleteActivity()
{
    TCalendarItem* item = WeekCalendar->SelectedItem();
    if (!item || item->ID.isEmpty())
        return;
    if (!HasRecordRight(kActivityRecordType, kRightDelete)) {
        if (ShowMessage)
            ShowMessage(RecordRightRefusal(kRightDelete));
        return;
    }
    if (RunAction)
        RunAction(QStringLiteral("Activity.Delete"), item->ID);
    ReloadOpenCalendars();
}

void TCalendarForm::GridShowButtonClick()
{
    if (TopGrid->isVisible()) {
        TopGrid->hide();
        WeekCalendar->OnDragOverAction = nullptr;
        WeekCalendar->OnDragDrop = nullptr;
        return;
    }
    ConnectGridToDataModule(TopGrid);
    TopGrid->SetupGrid(GridName);
    TopGrid->SetHeaderVisible(true);
    TopGrid->SetPage(0);
    TopGrid->OrderString.clear();
    TopGrid->show();
    // Room for several rows under the grid's search box and header; the
    // week keeps the larger part.
    if (auto* splitter = qobject_cast<QSplitter*>(TopGrid->parentWidget())) {
        const int total = std::max(splitter->height(), 400);
        const int top = std::clamp(total * 2 / 5, 240, std::max(240, total - 260));
        splitter->setSizes({top, std::max(0, total - top)});
    }
    TopGrid->Open();
    WeekCalendar->OnDragOverAction = [this](QObject* Source, const QMimeData* Data, const QPoint&) {
        return AcceptGridRows(Source, Data);
    };
    WeekCalendar->OnDragDrop = [this](QObject* Source, const QPoint&) { DropOnCalendar(Source); };
}

bool TCalendarForm::AcceptGridRows(QObject* Source, const QMimeData*) const
{
    return qobject_cast<TCrmGridTree*>(Source) != nullptr;
}

void TCalendarForm::DropOnCalendar(QObject* Source)
{
    const TCalendarDragInfo target = WeekCalendar->DragInfo();
    WeekCalendar->DoEndDrag();
    auto* tree = qobject_cast<TCrmGridTree*>(Source);
    if (!tree || !tree->Grid())
        return;
    TCrmGrid* grid = tree->Grid();
    const QString id = grid->SelectedID();
    if (id.isEmpty())
        return;
    // Only a drop on the hour grid of a shown day makes a time.
    if (target.X < 0 || target.X >= WeekCalendar->ColsCount() || target.Y < 0
        || target.Y >= TWeekCalendarLayout::RowsPerDay)
        return;
    // One hour; in the last hour of a day it ends on the next day.
    const QDateTime start = WeekCalendar->PositionToDateTime(target.X, target.Y);
    const QDateTime end = WeekCalendar->PositionToDateTime(target.X, target.Y + 2);
    const QString D = start.toString(QStringLiteral("yyyy-MM-dd"));
    const QString D2 = end.toString(QStringLiteral("yyyy-MM-dd"));
    const QString T1 = start.toString(QStringLiteral("HH:mm"));
    const QString T2 = end.toString(QStringLiteral("HH:mm"));
    // A company row makes a new activity, a task row moves one.
    const QString right = grid->BaseType != u"tasks" ? kRightCreate : kRightEdit;
    if (!HasRecordRight(kActivityRecordType, right)) {
        if (ShowMessage)
            ShowMessage(RecordRightRefusal(right));
        return;
    }
    const QString safeID = SafeString(id);
    const QString me = SafeString(userID());
    QString sql;
    if (grid->BaseType != u"tasks") {
        sql = QStringLiteral("INSERT INTO crm_activity (id, type_id, start_date, start_time, end_date, end_time, owner_id, created_user_id, company_id, place) VALUES ")
              + FormatSql(QStringLiteral("(\"%s\", \"activity_type_meeting_id\", \"%s\", \"%s\", \"%s\", \"%s\", \"%s\" , \"%s\" , \"%s\", (SELECT COALESCE(c_work_city, city) FROM crm_company WHERE id=\"%s\") )"),
                          {TCrmApi::NewGuid(), D, T1, D2, T2, me, me, safeID, safeID});
    } else {
        sql = FormatSql(QStringLiteral("UPDATE crm_activity SET start_date=\"%s\", start_time=\"%s\", end_date=\"%s\", end_time=\"%s\" WHERE id =\"%s\""),
                        {D, T1, D2, T2, safeID});
    }
    FRequests->Write(
        [sql] {
            TCrmDataSet ds;
            ds.ExecSQL(sql);
            return ds.Status();
        },
        [this](QString&) {
            ReloadOpenCalendars();
            WeekCalendar->VisualChange();
        });
}
