/*
 * The login window: it places its fields at fixed positions, fills the login name, server list and
 * language from the environment and the history file, and on the login click passes the fields to
 * a TLoginSession, then shows the main window or a message. After its first paint it starts two
 * TImgThread icon loaders and builds the main window; countLoader hands each finished sheet to
 * DataForm and emits IconsLoaded after the second, which WaitForIcons waits for. FBusy and FCancel
 * tie a close during the session to the click: closeEvent only marks the cancel and hides, and the
 * click closes the window once Run returns.
 */
#include "shell/LoginForm.h"

#include "api/CrmApi.h"
#include "forms/DataForm.h"
#include "gui/CrmTheme.h"
#include "logic/CrmCore.h"
#include "platform/BoundedRead.h"
#include "shell/FormMain.h"
#include "shell/ImgThread.h"
#include "shell/InterfaceLanguage.h"
#include "shell/LoginSession.h"
#include "shell/Quit.h"
#include "shell/RecentServers.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>

// The small animated picture left of the server field while the icon sheets
// load.
class TProgressSpinner : public QWidget {
public:
    // The timer advances the arc by 30 degrees every 80 ms, so one full turn takes 12 ticks (960
    // ms).
    explicit TProgressSpinner(QWidget* Parent)
        : QWidget(Parent)
    {
        FTimer.setInterval(80);
        connect(&FTimer, &QTimer::timeout, this, [this] {
            FAngle = (FAngle + 30) % 360;
            update();
        });
    }
    void Start() { FTimer.start(); }
    void Stop() { FTimer.stop(); }
    bool Running() const { return FTimer.isActive(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(0x0F, 0x31, 0x5A), 2));
        // QPainter angles are in sixteenths of a degree: 270 * 16 draws three quarters of a
        // circle. The start of -FAngle moves clockwise as FAngle grows. The 2-pixel inset keeps
        // the 2-pixel pen inside the 16 by 16 widget.
        p.drawArc(rect().adjusted(2, 2, -2, -2), -FAngle * 16, 270 * 16);
    }

private:
    QTimer FTimer;
    int FAngle = 0;
};

namespace {

// Takes USER, else LOGNAME. If neither is set the login field starts empty, unless the history
// fills it.
QString windowsUserName()
{
    QString name = qEnvironmentVariable("USER");
    if (name.isEmpty())
        name = qEnvironmentVariable("LOGNAME");
    return name;
}

} // namespace

// Delegates with a null main window and keeps the builder. MainWindow calls the builder at most
// once.
TLoginForm::TLoginForm(std::function<TFormMain*()> BuildMain, QWidget* Parent)
    : TLoginForm(static_cast<TFormMain*>(nullptr), Parent)
{
    FBuildMain = std::move(BuildMain);
}

// The builder is cleared after its first call, even if it returned null. In that case this keeps
// returning null, and the login click does nothing.
TFormMain* TLoginForm::MainWindow()
{
    if (!FMain && FBuildMain) {
        FMain = FBuildMain();
        FBuildMain = nullptr;
    }
    return FMain;
}

// A borderless top-level window that deletes itself once closed.
TLoginForm::TLoginForm(TFormMain* Main, QWidget* Parent)
    : QWidget(Parent, Qt::FramelessWindowHint | Qt::Window)
    , FMain(Main)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("LoginForm"));
    setWindowTitle(QStringLiteral("CRM Borvik"));
    setFixedSize(696, 390);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xFA, 0xF9, 0xFA));
    setPalette(pal);
    setAutoFillBackground(true);

    const QFont themeFont = CrmFont();
    auto label = [&](const QString& text, int x, int y, bool themed) {
        auto* l = new QLabel(text, this);
        l->move(x, y);
        if (themed)
            l->setFont(themeFont);
        l->adjustSize();
        return l;
    };

    // Tab order: password first, since the login name is filled in.
    PasswordEdit = new QLineEdit(this);
    PasswordEdit->setObjectName(QStringLiteral("PasswordEdit"));
    PasswordEdit->setEchoMode(QLineEdit::Password);
    // Masked with "*", not the style's own bullet.
    PasswordEdit->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    PasswordEdit->setGeometry(448, 216, 229, 21);
    PasswordEdit->setFont(themeFont);

    ServerEdit = new QComboBox(this);
    ServerEdit->setObjectName(QStringLiteral("ServerEdit"));
    ServerEdit->setEditable(true);
    ServerEdit->setInsertPolicy(QComboBox::NoInsert);
    ServerEdit->setGeometry(448, 256, 229, 21);
    ServerEdit->setFont(themeFont);
    // textEdited fires only for the user's typing, not for setText, so lowercasing here does not
    // recurse. The cursor is put back because setText moves it to the end.
    connect(ServerEdit->lineEdit(), &QLineEdit::textEdited, this, [this](const QString& text) {
        const QString lower = text.toLower();
        if (lower != text) {
            const int pos = ServerEdit->lineEdit()->cursorPosition();
            ServerEdit->lineEdit()->setText(lower);
            ServerEdit->lineEdit()->setCursorPosition(pos);
        }
    });
    ServerEdit->lineEdit()->setContextMenuPolicy(Qt::CustomContextMenu);
    // Replaces the line edit's standard menu with a single entry that clears the server history.
    connect(ServerEdit->lineEdit(), &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        QMenu menu;
        menu.addAction(TranslateText(QStringLiteral("Zmaž históriu")), this, &TLoginForm::Clearhistory1Click);
        menu.exec(ServerEdit->lineEdit()->mapToGlobal(pos));
    });

    LoginButton = new QPushButton(TranslateText(QStringLiteral("Prihlásiť")), this);
    LoginButton->setObjectName(QStringLiteral("LoginButton"));
    LoginButton->setGeometry(517, 336, 75, 25);
    LoginButton->setDefault(true);
    LoginButton->setAutoDefault(true);
    connect(LoginButton, &QPushButton::clicked, this, &TLoginForm::LoginButtonClick);

    CancelButton = new QPushButton(TranslateText(QStringLiteral("Ukončiť")), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->setGeometry(600, 336, 77, 25);
    // Enter on the focused cancel button presses it, not the login.
    CancelButton->setAutoDefault(true);
    connect(CancelButton, &QPushButton::clicked, this, &TLoginForm::CancelButtonClick);

    LanguageBox = new QComboBox(this);
    LanguageBox->setObjectName(QStringLiteral("LanguageBox"));
    LanguageBox->addItems({QStringLiteral("Slovenský"), QStringLiteral("Česky"), QStringLiteral("Deutsch"),
                           QStringLiteral("Magyar"), QStringLiteral("English")});
    LanguageBox->setCurrentIndex(0);
    LanguageBox->setGeometry(448, 283, 229, 21);
    LanguageBox->setFont(themeFont);

    UserEdit = new QLineEdit(this);
    UserEdit->setObjectName(QStringLiteral("UserEdit"));
    UserEdit->setGeometry(448, 173, 230, 21);
    UserEdit->setFont(themeFont);

    setTabOrder(PasswordEdit, ServerEdit);
    setTabOrder(ServerEdit, LoginButton);
    setTabOrder(LoginButton, CancelButton);
    setTabOrder(CancelButton, LanguageBox);
    setTabOrder(LanguageBox, UserEdit);

    label(TranslateText(QStringLiteral("Prihlasovacie meno")), 448, 158, false);
    label(TranslateText(QStringLiteral("Heslo")), 448, 200, true);
    label(TranslateText(QStringLiteral("Server")), 448, 240, true);

    FProgressImage = new TProgressSpinner(this);
    FProgressImage->setGeometry(426, 256, 16, 16);

    // Placed above the client area as in the original window: the progress
    // texts are kept but not seen.
    ProgressLabel = new QLabel(this);
    ProgressLabel->setObjectName(QStringLiteral("ProgressLabel"));
    ProgressLabel->setGeometry(393, -35, 118, 13);

    VersionLabel = new QLabel(CrmApi ? CrmApi->ClientVersion() : QString(), this);
    VersionLabel->setObjectName(QStringLiteral("VersionLabel"));
    VersionLabel->setStyleSheet(QStringLiteral("color: silver;"));
    VersionLabel->move(106, 330);
    VersionLabel->adjustSize();

    // Defaults for the two replaceable hooks: a warning box titled "CRM Borvik" and the keyboard's
    // real modifiers.
    ShowMessage = [this](const QString& text) { QMessageBox::warning(this, QStringLiteral("CRM Borvik"), text); };
    KeyboardModifiers = [] { return QGuiApplication::queryKeyboardModifiers(); };

    // The environment's user name goes in first, so LoadRecentServers can hand it on as the value
    // before the history.
    UserEdit->setText(windowsUserName());
    LoadRecentServers();
    CrmAppFolder = QCoreApplication::applicationDirPath() + u'/';

    // Centres the fixed-size window in the primary screen's area left free by panels.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    PasswordEdit->setFocus();
}

TLoginForm::~TLoginForm()
{
    // The loaders are children; their destructors wait for them.
}

// A missing or unreadable file leaves the fields as they are. Once the file is read, the list is
// cleared before parsing, so content that does not parse leaves it empty.
void TLoginForm::LoadRecentServers()
{
    QFile file(RecentServersFile());
    QByteArray content;
    if (!file.exists() || borvik::ReadWholeFile(file, content) != borvik::TReadResult::Ok)
        return;
    ServerEdit->clear();
    TRecentServers history;
    if (!ParseRecentServers(content, history))
        return;
    TLoginFields before;
    before.UserName = UserEdit->text();
    before.LanguageIndex = LanguageBox->currentIndex();
    // The current user name and language index are handed in as the state before the history is
    // applied. The result gives the items, the current server, the user name and the language.
    const TLoginFields f = ApplyRecentServers(history, before);
    ServerEdit->addItems(f.ServerItems);
    ServerEdit->setCurrentIndex(f.ServerIndex);
    UserEdit->setText(f.UserName);
    LanguageBox->setCurrentIndex(f.LanguageIndex);
}

void TLoginForm::showEvent(QShowEvent* Event)
{
    // Only the spinner starts here, unless the loaders already ran. StartIconLoaders starts it
    // again when the first paint calls it, which does no harm.
    QWidget::showEvent(Event);
    // The spinner turns from the first paint; the sheets are read once the
    // window has painted (paintEvent), so that reading them does not delay it.
    if (!FLoadersStarted) {
        FProgressImage->show();
        FProgressImage->Start();
    }
}

// Runs once, guarded by FLoadersStarted. It starts a 16-pixel and a 32-pixel loader, both children
// of this window, reading ICONS and ICONS/BIG under the application folder.
void TLoginForm::StartIconLoaders()
{
    if (FLoadersStarted)
        return;
    FLoadersStarted = true;
    ImgDone = 0;
    FProgressImage->show();
    FProgressImage->Start();
    const QString folder = CrmAppFolder.isEmpty() ? QCoreApplication::applicationDirPath() + u'/' : CrmAppFolder;
    // Captures by reference, which works because it is called only within this function.
    auto start = [&](const QString& path, int size, const char* name) {
        auto* loader = new TImgThread(path, size, this);
        loader->setObjectName(QLatin1String(name));
        connect(loader, &TImgThread::finished, this, [this, loader] { countLoader(loader); });
        loader->start();
    };
    start(folder + QStringLiteral("ICONS"), 16, "LoadSmallImages");
    start(folder + QStringLiteral("ICONS/BIG"), 32, "LoadBigImages");
}

// Called on each loader's finished signal. Size 16 selects the small icon set and any other size
// the big one. A loader's error is only logged; its sheet is still handed over.
void TLoginForm::countLoader(TImgThread* Loader)
{
    if (DataForm) {
        const TIconSheet& sheet = Loader->Sheet();
        DataForm->LoadIcons(Loader->Size == 16 ? TIconSize::Small : TIconSize::Big, sheet.Icons, sheet.Names);
    }
    if (!Loader->Sheet().Error.isEmpty())
        qWarning("%s: %s", qPrintable(Loader->Path), qPrintable(Loader->Sheet().Error));
    Loader->deleteLater();
    // The test is for exactly 2, so the spinner stops and IconsLoaded fires once, on the second
    // report.
    if (++ImgDone == 2) {
        setStatus(QString());
        FProgressImage->Stop();
        FProgressImage->hide();
        emit IconsLoaded();
    }
}

// Returns at once if both sheets are in. Otherwise a local event loop runs until IconsLoaded. It
// leaves out user input, so clicks and keys are not handled while the login waits.
void TLoginForm::WaitForIcons()
{
    if (!FLoadersStarted)
        StartIconLoaders();
    if (ImgDone >= 2)
        return;
    QEventLoop loop;
    connect(this, &TLoginForm::IconsLoaded, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

void TLoginForm::setStatus(const QString& Text)
{
    ProgressLabel->setText(Text);
    // repaint paints now rather than later, since the session that sets the status may hold the
    // GUI thread until its next wait.
    ProgressLabel->repaint();
}

void TLoginForm::LoginButtonClick()
{
    // FBusy blocks a second click while the session's waits let events in. MainWindow builds the
    // main window here if the first paint has not yet done so.
    if (FBusy || !MainWindow())
        return;
    // Shift held at the click means the history is not saved and the desktop settings are not
    // read.
    FMain->IgnoreSettings = KeyboardModifiers().testFlag(Qt::ShiftModifier);
    LoginButton->setEnabled(false);
    QGuiApplication::setOverrideCursor(Qt::BusyCursor);
    // The navigation looks its icons up by name: the sheets come first.
    WaitForIcons();

    TLoginRequest request;
    request.ServerText = ServerEdit->currentText();
    for (int i = 0; i < ServerEdit->count(); ++i)
        request.ServerItems.append(ServerEdit->itemText(i));
    request.UserName = UserEdit->text();
    request.Password = PasswordEdit->text();
    request.LanguageIndex = LanguageBox->currentIndex();
    request.IgnoreSettings = FMain->IgnoreSettings;

    TLoginSession session;
    session.OnStatus = [this](const QString& text) { setStatus(text); };
    // A QPointer, so a main window deleted during the session makes the navigation load answer
    // false instead of touching it.
    QPointer<TFormMain> main = FMain;
    session.LoadNavigation = [main](THttpClient* http) { return main && main->LoadNavigation(nullptr, http); };
    FCancel = false;
    session.CancelFlag = &FCancel;
    FBusy = true;
    const TLoginResult result = session.Run(request);
    FBusy = false;
    QGuiApplication::restoreOverrideCursor();
    // Also taken when the main window was destroyed during the session.
    if (FCancel || !FMain) {
        // Closed while the server was asked: close for real now that the
        // session start has let go of this window.
        close();
        return;
    }

    // The session appends the typed server when it was not listed, so a count difference means one
    // new item. addItem can replace the edit text of an empty box, which is why the typed text is
    // set back.
    if (result.ServerItems.size() != ServerEdit->count()) {
        const QString text = ServerEdit->currentText();
        ServerEdit->addItem(result.ServerItems.last());
        ServerEdit->setEditText(text);
    }
    FMain->WorkplaceXML = CrmApi->WorkPlaceXML;
    // The window stays open for another try. A wrong login puts the focus back on the password.
    if (result.Outcome != TLoginOutcome::LoggedIn) {
        ShowMessage(result.Message);
        LoginButton->setEnabled(true);
        if (result.Outcome == TLoginOutcome::WrongLogin)
            PasswordEdit->setFocus();
        return;
    }
    // From here closing this window must not end the program, so CloseApplication is cleared
    // before close.
    ApplyInterfaceLanguage(CrmApi->ActiveLanguageID());
    FMain->setWindowTitle(result.Caption);
    FMain->SessionStarted = true;
    hide();
    FMain->show();
    CloseApplication = false;
    close();
}

void TLoginForm::CancelButtonClick()
{
    if (FMain)
        FMain->close();
    close();
}

void TLoginForm::Clearhistory1Click()
{
    // Only the list is cleared; the server being typed stays in the field.
    const QString text = ServerEdit->currentText();
    ServerEdit->clear();
    ServerEdit->setEditText(text);
}

void TLoginForm::closeEvent(QCloseEvent* Event)
{
    // The close is ignored and the window hidden. LoginButtonClick calls close again once Run
    // returns, when FBusy is false.
    if (FBusy) {
        // The session start is waiting for the server inside this window's
        // click: stop it and close once it has returned.
        FCancel = true;
        hide();
        Event->ignore();
        return;
    }
    // Before a successful login, closing closes the main window. If it is not built yet, the
    // builder is dropped and the program quits directly.
    if (CloseApplication) {
        if (FMain)
            FMain->close();
        else if (FBuildMain) {
            // The main window that would end the program is not built yet.
            FBuildMain = nullptr;
            QuitApplication();
        }
    }
    QWidget::closeEvent(Event);
}

void TLoginForm::keyPressEvent(QKeyEvent* Event)
{
    // Escape closes the window the same way as the close button, through closeEvent.
    if (Event->key() == Qt::Key_Escape) {
        Event->accept();
        close();
        return;
    }
    // This window is no dialog, so Qt gives its default button no Enter:
    // the fields pass the key up and it logs in from any of them.
    if ((Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter) && LoginButton->isEnabled()) {
        Event->accept();
        LoginButton->click();
        return;
    }
    QWidget::keyPressEvent(Event);
}

void TLoginForm::mousePressEvent(QMouseEvent* Event)
{
    if (Event->button() == Qt::LeftButton) {
        // The borderless window is dragged by its body.
        if (windowHandle() && windowHandle()->startSystemMove())
            return;
        FDragOffset = Event->globalPosition().toPoint() - frameGeometry().topLeft();
    }
    QWidget::mousePressEvent(Event);
}

void TLoginForm::mouseMoveEvent(QMouseEvent* Event)
{
    // Moves only while the left button is held and an offset was recorded by a press.
    if ((Event->buttons() & Qt::LeftButton) && !FDragOffset.isNull())
        move(Event->globalPosition().toPoint() - FDragOffset);
    QWidget::mouseMoveEvent(Event);
}

void TLoginForm::paintEvent(QPaintEvent* Event)
{
    // Done once. The queued call starts the loaders and builds the main window after this paint
    // has reached the screen.
    if (!FPainted) {
        // Queued: runs after this paint and the window's flush to the screen.
        FPainted = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                StartIconLoaders();
                MainWindow();
            },
            Qt::QueuedConnection);
    }
    QWidget::paintEvent(Event);
    QPainter p(this);
    // The band with the product name and the version.
    const QRect band(11, 11, 250, 366);
    p.fillRect(band, QColor(0x0F, 0x31, 0x5A));
    p.setPen(Qt::white);
    p.drawRect(band.adjusted(0, 0, -1, -1));
    QFont logo = font();
    logo.setPixelSize(30);
    logo.setBold(true);
    p.setFont(logo);
    p.drawText(QRect(24, 82, 224, 60), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("CRM Borvik"));
    // The frame of 2-pixel lines along the edges.
    p.setPen(QPen(QColor(0x9F, 0x9F, 0x9F), 2));
    p.drawRect(rect().adjusted(1, 1, -1, -1));
}
