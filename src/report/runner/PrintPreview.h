#pragma once
// The stand-alone preview window: shows pages prepared elsewhere (the
// script preview of one or more records) and prints or exports them. It
// knows no report definition and never fetches data: every export works on
// the pages it shows, except the XLS export, which has the report prepared
// again for the spreadsheet (ExportType 'XLS') from the data its caller
// kept, and exports that.

#include "report/PreparedPage.h"

#include <QDialog>

#include <functional>

class QToolButton;
class QFrame;
class TPageNavigator;

namespace borvik::report {
class Report;
class ReportPreview;
} // namespace borvik::report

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
    // The report the pages came from, and how to prepare it again, with
    // every record it showed, from the data already fetched (the first
    // record clears the pages); that answers false when it did not (it said
    // why, or the person stopped it). Without them the XLS export writes
    // the pages shown.
    void SetPrepareAgain(borvik::report::Report* Report, std::function<bool()> PrepareAgain);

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
    borvik::report::Report* FReport = nullptr;
    std::function<bool()> FPrepareAgain;
};
