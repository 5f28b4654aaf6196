#pragma once
// A logged-in session for the report runner tests: the form session
// (server object, data module with its lookup lists, core object), the
// demo's report templates installed into the database's "Reports" folder,
// the report hooks installed, and a recorder of the report windows'
// messages, save dialogs, opened files and modal windows.

#include "forms/FormSession.h"

#include "report/designer/DesignerUi.h"

#include "report/runner/PrintForm.h"
#include "report/runner/ReportActions.h"
#include "report/runner/ReportUi.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QDir>
#include <QFile>

#include <deque>
#include <functional>

struct ReportSession {
    explicit ReportSession(const QString& Login = QStringLiteral("novak")) : F(Login)
    {
        InstallReportActions(&F.Data);
        const QString reports = F.S.Api.AppDBPath(QStringLiteral("Reports"));
        const QDir source(QStringLiteral(BORVIK_DEMO_REPORTS));
        for (const QString& name : source.entryList({QStringLiteral("*.fr3")}, QDir::Files)) {
            QFile::remove(reports + name);
            QFile::copy(source.filePath(name), reports + name);
        }
        const QString cache = F.S.Api.AppPath() + QStringLiteral("Cache/");
        QDir().mkpath(cache);
        QFile::remove(cache + QStringLiteral("logo.png"));
        QFile::copy(source.filePath(QStringLiteral("logo.png")), cache + QStringLiteral("logo.png"));
    }

    ~ReportSession()
    {
        // Designers are windows of their own: those a test left open go
        // before the session, with the report windows they own.
        QList<QPointer<QWidget>> designers;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->inherits("TReportDesigner"))
                designers << w;
        for (const QPointer<QWidget>& w : designers)
            delete w.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    FormSession F;
    QStringList Messages;
    std::deque<QString> SaveAnswers; // the next save dialogs' answers; empty = cancel
    QStringList SaveFilters;
    QStringList SaveNames; // the names the save dialogs suggested
    QStringList Opened;
    std::function<void(QDialog*)> OnModal;
    QList<QPointer<QWidget>> Shown; // the windows of their own shown, in order
    TScopedReportUi Ui{MakeUi()};
    TScopedReportDesignerUi DesignerUi{MakeDesignerUi()};

    // The designer's messages go with the report windows'; its choices
    // take the first item offered.
    TReportDesignerUi MakeDesignerUi()
    {
        TReportDesignerUi ui = ReportDesignerUi();
        ui.ShowMessage = [this](QWidget*, const QString& Text) { Messages << Text; };
        ui.ChooseItem = [](QWidget*, const QString&, const QString&, const QStringList& Items,
                           bool) -> std::optional<QString> { return Items.value(0); };
        return ui;
    }

    TReportUi MakeUi()
    {
        TReportUi ui = ReportUi();
        ui.ShowMessage = [this](QWidget*, const QString& Text) { Messages << Text; };
        ui.AskSaveFileName = [this](QWidget*, const QString&, const QString& Filter, const QString&,
                                    const QString& InitialName) {
            SaveFilters << Filter;
            SaveNames << InitialName;
            if (SaveAnswers.empty())
                return QString();
            const QString a = SaveAnswers.front();
            SaveAnswers.pop_front();
            return a;
        };
        ui.OpenFile = [this](const QString& File) { Opened << File; };
        ui.RunModal = [this](QDialog* D) {
            if (OnModal)
                OnModal(D);
        };
        ui.ShowWindow = [this](QWidget* W) {
            Shown << W;
            if (auto* d = qobject_cast<QDialog*>(W); d && OnModal)
                OnModal(d);
        };
        return ui;
    }
};
