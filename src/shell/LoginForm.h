#pragma once
// The login window: server (database) name, login name, password and
// interface language, the login history, and the session start on
// "Prihlásiť" (the sequence itself is TLoginSession). Once it has painted,
// the two icon sheet loaders run; the session start waits for both.
//
// Closing it before a successful login closes the main window, which ends the
// program.
//
// The program's own login window builds the main window only once it has
// painted itself (or at the click, if that comes first): the user sees the
// login window without waiting for a window that stays hidden until then.

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <atomic>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TFormMain;
class TImgThread;
class TProgressSpinner;
struct TLoginResult;

class TLoginForm : public QWidget {
    Q_OBJECT
public:
    explicit TLoginForm(TFormMain* Main, QWidget* Parent = nullptr);
    // BuildMain makes the main window (hidden) the first time it is called;
    // closing the login window before it exists ends the program.
    explicit TLoginForm(std::function<TFormMain*()> BuildMain, QWidget* Parent = nullptr);
    ~TLoginForm() override;

    QLineEdit* PasswordEdit = nullptr;
    QComboBox* ServerEdit = nullptr;
    QPushButton* LoginButton = nullptr;
    QPushButton* CancelButton = nullptr;
    QComboBox* LanguageBox = nullptr;
    QLineEdit* UserEdit = nullptr;
    QLabel* VersionLabel = nullptr;
    QLabel* ProgressLabel = nullptr;

    // Number of icon sheet loaders that have reported (0..2).
    int ImgDone = 0;
    // True until the login succeeds: closing then ends the program.
    bool CloseApplication = true;

    // Shows a message to the user; a modal box unless replaced (tests).
    std::function<void(const QString& Text)> ShowMessage;
    // The keyboard modifiers at the moment of the click (Shift = no history,
    // no desktop settings); the real keyboard unless replaced (tests).
    std::function<Qt::KeyboardModifiers()> KeyboardModifiers;

    void LoadRecentServers();
    void LoginButtonClick();
    void CancelButtonClick();
    void Clearhistory1Click();

    // The main window, built now if it is not yet.
    TFormMain* MainWindow();

    // Starts the icon loaders (after the first paint); later calls do nothing.
    void StartIconLoaders();
    // Runs the event loop until both loaders have reported.
    void WaitForIcons();

signals:
    // Both icon sheets are in the data module.
    void IconsLoaded();

protected:
    void showEvent(QShowEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void paintEvent(QPaintEvent* Event) override;

private:
    void countLoader(TImgThread* Loader);
    void setStatus(const QString& Text);

    QPointer<TFormMain> FMain;
    std::function<TFormMain*()> FBuildMain;
    bool FPainted = false;
    TProgressSpinner* FProgressImage = nullptr;
    bool FLoadersStarted = false;
    // The session start is running (its waits let events in): a second
    // click is ignored and a close only cancels it.
    bool FBusy = false;
    std::atomic<bool> FCancel{false};
    QPoint FDragOffset;
};
