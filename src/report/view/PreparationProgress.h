#pragma once
// A report prepared on the GUI thread stays under the person's control:
// while it lives, the engine calls back every few milliseconds, and the
// callback handles the program's events and shows how far it got (in a
// small window that appears when the preparation takes a while). No window
// but that one takes input meanwhile, so nothing starts a second
// preparation or script inside the first. Esc, the progress window's
// cancel button, closing a window and quitting cancel the preparation; a
// close asked for meanwhile is done once it ended.

#include "report/Report.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QProgressDialog;
class QWidget;

namespace borvik::report {

class PreparationProgress : public QObject {
public:
    // The texts come translated; label holds %1 for the pages made so far.
    PreparationProgress(QWidget* window, Report& report, const QString& label, const QString& cancelText);
    ~PreparationProgress() override;
    PreparationProgress(const PreparationProgress&) = delete;
    PreparationProgress& operator=(const PreparationProgress&) = delete;

    // The person (or quitting) cancelled: the preparation's failure needs
    // no message.
    bool cancelled() const { return m_cancelled; }
    // A window is to close (it does when this ends).
    bool closeRequested() const { return !m_closing.isEmpty(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool step(int pages);

    QPointer<QWidget> m_window;
    Report& m_report;
    PrepareProgress m_previous;
    QString m_label;
    QString m_cancelText;
    std::unique_ptr<QProgressDialog> m_dialog;
    QElapsedTimer m_started;
    QList<QPointer<QWidget>> m_closing;
    bool m_cancelled = false;
    bool m_inStep = false;
};

} // namespace borvik::report
