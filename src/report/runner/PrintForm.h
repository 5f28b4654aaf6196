#pragma once
// The report window: turns one "sys_print" row into a running report. It
// makes one data source per query of the definition, places the parameter
// controls on its left panel, loads the template from the database's
// "Reports" folder, and on "Zobraziť" fills the parameters into the
// queries, fetches the data and shows the prepared pages in its preview,
// from which the person prints or exports them.
//
// The window is also used without being shown: the grid actions and the
// script functions drive it through SetupReport, PrepareData, Clear and
// Report(). Shown by the grid action, it is a top-level window of its own
// that deletes itself when closed; callers that never show it delete it.

#include "report/Report.h"
#include "report/Status.h"
#include "report/runner/FrCrmDataSet.h"
#include "report/runner/ReportDefinition.h"
#include "report/view/PreviewCommands.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QMenu;
class QPushButton;
class QToolButton;
class QLabel;
class ICrmEditControl;
class TRequestRunner;
class TPageNavigator;

namespace borvik::report {
class ReportPreview;
}

class TPrintForm : public QWidget {
    Q_OBJECT
public:
    explicit TPrintForm(QWidget* Parent = nullptr);
    ~TPrintForm() override;

    // Reads the report's row (by ReportName, or from JSon: a row set of the
    // same six columns), makes the data sources and, unless OnlySetup, the
    // parameter panel, and loads the template. Whatever an earlier setup
    // left is cleared first. A missing row says "Report don't exist. Report
    // name:" + the name, a missing template "Šablóna zostavy sa nenašla: "
    // + its name; both answer false (the data sources of a definition
    // without template still exist).
    bool SetupReport(const QString& ReportName, const QString& ID, const QString& JSon, bool OnlySetup);
    // SetupReport of the "sys_print" row with that ID, read off the GUI
    // thread; without such a row the window closes.
    void SetupReportById(const QString& ReportID);
    // The report list's design action, on a hidden window of its own: the
    // report's name and row and its data are read off the GUI thread (the
    // program's cursor says it waits), then the designer runs; the window
    // frees itself when the designer has closed, or at once without such
    // a report.
    void DesignReportById(const QString& ReportID);
    // Fills the parameter values into every query, fetches every data
    // source, and sets the text variables. A failed query leaves its source
    // empty and the rest goes on; the first failure is answered. Blocks
    // until the server answered: for scripts.
    borvik::report::Status PrepareData();
    // The same with the queries off the GUI thread (the window shows it
    // waits; Esc cancels and Done never comes); Done on the GUI thread.
    void PrepareDataThen(const std::function<void(const borvik::report::Status&)>& Done);
    // PrepareDataThen's queries are under way.
    bool DataBusy() const;
    // Frees the data sources (SetupReport may run again).
    void Clear();
    // Lets go of the data sources as Clear does, but hands them over with
    // the rows they fetched.
    std::vector<std::unique_ptr<TfrCrmDataSet>> TakeDataSets();

    // "Zobraziť": PrepareDataThen, prepare, show. After a data error the
    // report is prepared from what the sources hold and shown, and then the
    // error is shown once.
    void ViewReportButtonClick();

    // --- print and export commands (each asks for the file; cancelling
    // does nothing) ---
    void PrintReport();
    void ExportPdf();
    void ExportPdfArchive(); // "Export do PDF (experimentálny)"
    void ExportXls();        // runs the queries again for the spreadsheet layout
    void ExportXlsx();
    void ExportWord();
    // The hidden "Edit" button: PrepareData, ExportType 'None', the designer.
    void EditButtonClick();

    void ZoomIn();
    void ZoomOut();
    void ZoomFit();

    borvik::report::Report& Report() { return FReport; }
    borvik::report::ReportPreview* Preview() const { return FPreview; }
    QWidget* LeftPanel() const { return FLeftPanel; }
    QPushButton* ViewReportButton() const { return FViewButton; }
    QPushButton* EditButton() const { return FEditButton; }
    QPushButton* ExportButton() const { return FExportButton; }
    QPushButton* PrintButton() const { return FPrintButton; }
    QPushButton* ZoomFitButton() const { return FZoomFit; }
    QMenu* ExportMenu() const { return FExportMenu; }
    TPageNavigator* PageNavigator() const { return FPageNavigator; }

    // One data source per query, in document order.
    const std::vector<std::unique_ptr<TfrCrmDataSet>>& DataSets() const { return FDataSets; }
    // The SQL of each query as prepared at setup (same order as DataSets).
    const QStringList& QueryList() const { return FQueryList; }
    // The parameter controls of the panel, in panel order.
    const QList<QWidget*>& ParameterControls() const { return FParameterControls; }

    // Set up for the designer: a missing or unreadable template is left
    // to the designer to say (it starts a new report or shows the XML).
    bool ForDesign = false;
    // The last SetupReport refused a record's report run without its record.
    bool NeedsItsRecord() const { return FNeedsRecord; }

    QString JSonTexts;
    QString JSonReportData;
    QString ReportFileName;
    // The template file: the "Reports" folder of the database + name + ".fr3".
    QString TemplateFileName() const;
    // The caption the row gave.
    QString ReportCaption() const { return FCaption; }

    // Shows a message (through the report windows' message hook).
    void ShowMessage(const QString& Text);
    static QString MissingReportText(const QString& ReportName);
    // Shows an error of the engine or of the data, when there is one.
    bool ShowError(const borvik::report::Status& Status);
    // Shows, in one message, what the template names and the report does
    // not have and what went wrong with the template's script in the last
    // preparation (the report was prepared all the same).
    void ShowScriptMessages();

    // Fills the preview with the report's prepared pages.
    void ShowPrepared();

    // The designer working on this window's report: it closes before the
    // window does (the window stays when the designer is not let go).
    void SetDesigner(QWidget* Designer) { FDesigner = Designer; }
    QWidget* Designer() const { return FDesigner; }

protected:
    void closeEvent(QCloseEvent* Event) override;

private:
    QStringList PreparedQueries() const;
    // This window's report and preview for the print and export commands.
    borvik::report::PreviewCommandTarget CommandTarget();
    void BuildParameterPanel(const QList<TReportParameterDef>& Parameters);
    void OnDatePicker(QWidget* Edit);
    void UpdateZoomCaption();
    borvik::report::Report FReport;
    // DesignReportById set the program's busy cursor.
    bool FBusyCursor = false;
    std::vector<std::unique_ptr<TfrCrmDataSet>> FDataSets;
    QStringList FQueryList;
    QString FCaption;
    bool FNeedsRecord = false;
    QWidget* FLeftPanel = nullptr;
    QList<QWidget*> FParameterControls;
    QList<ICrmEditControl*> FParameterValues;
    QPushButton* FViewButton = nullptr;
    QPushButton* FEditButton = nullptr;
    QPushButton* FExportButton = nullptr;
    QPushButton* FPrintButton = nullptr;
    QPushButton* FZoomIn = nullptr;
    QPushButton* FZoomOut = nullptr;
    QPushButton* FZoomFit = nullptr;
    QMenu* FExportMenu = nullptr;
    borvik::report::ReportPreview* FPreview = nullptr;
    TPageNavigator* FPageNavigator = nullptr;
    TRequestRunner* FRequests = nullptr;
    QPointer<QWidget> FDesigner;
};

// Opens the report designer on a set-up report window, in a window of its
// own beside the program's: its data sources and variables are the
// designer's data, its template file the one the designer saves (a new
// report when there is none yet). A template already open in a designer
// brings that one to the front. With FormGoesWithIt the (hidden) report
// window is the designer's own and goes with it. With ShowNextTurn a new
// designer is made now and shown on the event loop's next turn: an action
// that answers a reply keeps the GUI thread for the one or the other, not
// for both at once.
void RunReportDesigner(TPrintForm* Form, bool FormGoesWithIt = false, bool ShowNextTurn = false);
