#pragma once
// The stand-alone preview window: shows pages prepared elsewhere (the
// script preview of one or more records) and prints or exports them. It
// knows no report definition and never prepares data: every export works
// on the pages it shows, which outlive the data sources they came from.

#include "report/PreparedPage.h"

#include <QDialog>

class QToolButton;
class QFrame;
class TPageNavigator;

namespace borvik::report {
class ReportPreview;
}

class TPrintPreview : public QDialog {
    Q_OBJECT
public:
    explicit TPrintPreview(QWidget* Parent = nullptr);
    ~TPrintPreview() override;

    borvik::report::ReportPreview* Preview() const { return FPreview; }
    QFrame* ToolPanel() const { return FToolPanel; }
    // The tool buttons, left to right.
    const QList<QToolButton*>& ToolButtons() const { return FButtons; }
    // First, previous, next and last page and the "n / N" counter.
    TPageNavigator* PageNavigator() const { return FPageNavigator; }

    // The report shown: the exported files' title.
    void SetReportName(const QString& Name);
    QString DocumentTitle() const;

    void PrintActionExecute();
    void CloseActionExecute();
    void ZoomInActionExecute();
    void ZoomOutActionExecute();
    void ZoomFitActionExecute();
    void PDFExportActionExecute();
    void XLSExportActionExecute();
    void XLSXExportActionExecute();
    void WordExportActionExecute();

private:
    QToolButton* AddButton(const QString& Caption, const QString& Icon, void (TPrintPreview::*Action)());

    borvik::report::ReportPreview* FPreview = nullptr;
    QFrame* FToolPanel = nullptr;
    QList<QToolButton*> FButtons;
    TPageNavigator* FPageNavigator = nullptr;
    QString FReportName;
};
