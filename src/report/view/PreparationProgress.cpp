#include "report/view/PreparationProgress.h"

#include "platform/Cancellation.h"
#include "platform/InputEvents.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMetaObject>
#include <QProgressDialog>
#include <QWidget>

namespace borvik::report {

namespace {

// A preparation shorter than this shows no progress window.
constexpr qint64 kShowAfterMs = 500;

} // namespace

PreparationProgress::PreparationProgress(QWidget* window, Report& report, const QString& label,
                                         const QString& cancelText)
    : m_window(window ? window->window() : nullptr), m_report(report), m_previous(report.progress()), m_label(label),
      m_cancelText(cancelText)
{
    m_started.start();
    m_report.setProgress([this](int pages) { return step(pages); });
    qApp->installEventFilter(this);
}

PreparationProgress::~PreparationProgress()
{
    qApp->removeEventFilter(this);
    m_report.setProgress(std::move(m_previous));
    m_dialog.reset();
    // The closes asked for during the preparation, now that it ended.
    for (const QPointer<QWidget>& w : std::as_const(m_closing))
        if (w)
            QMetaObject::invokeMethod(w.data(), &QWidget::close, Qt::QueuedConnection);
}

bool PreparationProgress::step(int pages)
{
    if (!m_dialog && m_started.elapsed() >= kShowAfterMs && !m_cancelled) {
        m_dialog = std::make_unique<QProgressDialog>(m_label.arg(pages), m_cancelText, 0, 0, m_window);
        m_dialog->setWindowModality(Qt::NonModal);
        m_dialog->setMinimumDuration(0);
        m_dialog->setAutoClose(false);
        m_dialog->setAutoReset(false);
        m_dialog->show();
    }
    if (m_dialog)
        m_dialog->setLabelText(m_label.arg(pages));
    m_inStep = true;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    m_inStep = false;
    if ((m_dialog && m_dialog->wasCanceled()) || borvik::ShutdownRequested())
        m_cancelled = true;
    return !m_cancelled;
}

bool PreparationProgress::eventFilter(QObject* watched, QEvent* event)
{
    // Outside the callback the preparation runs its script, whose message
    // boxes and dialogs take their input as usual.
    if (!m_inStep)
        return false;
    // A window's shortcuts (its actions') would start their work inside the
    // preparation.
    if (event->type() == QEvent::Shortcut)
        return true;
    if (!watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (m_dialog && widget->window() == m_dialog.get())
        return false;
    if (event->type() == QEvent::Close && widget->isWindow()) {
        // Closing any window (the one that prepares, the main window when
        // the program quits) waits for the preparation, which ends now.
        if (!m_closing.contains(widget))
            m_closing.append(widget);
        m_cancelled = true;
        event->ignore();
        return true;
    }
    if (!borvik::IsInputEvent(event->type()))
        return false;
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
        m_cancelled = true;
    return true;
}

} // namespace borvik::report
