#pragma once
// The report designer: the template drawn on its pages as it prints and
// edited with the mouse (the canvas), the inspector of the selection, the
// data the report gets, the template's script in the code editor, the
// template's XML as a tab of its own, and a preview prepared with the data
// of the last PrepareData. Every change is one step of undo; saving writes
// the template back to its file through a temporary file renamed into
// place, keeping what the designer does not understand as it was.
//
// A report without a template file starts as a new report over its first
// data source. A template file that does not read opens in the XML tab
// with the reason, and nothing is saved over it until it reads.

#include "report/DesignModel.h"
#include "report/Report.h"
#include "report/view/PreviewCommands.h"

#include <QDialog>
#include <QHash>
#include <QMap>

#include <functional>

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class QListWidget;
class QTabBar;
class QTabWidget;
class QToolButton;
class TCodeEditor;
class TPageNavigator;

namespace borvik::report {
class DesignCanvas;
class ReportPreview;
class TDataTree;
class TPropertyInspector;
} // namespace borvik::report

// A message of the template's script or of the engine in the person's
// language (the interpreter's English with the names it quotes put back).
QString TranslatedMessage(const QString& Text);

// The template script's messages of a preparation in the person's words;
// empty when there are none. The report window and the designer's preview
// say the same; SayEnded (the designer's preview, where the author looks
// for it) adds what each handler an error ended left undone.
QString ReportScriptMessagesText(const std::vector<borvik::report::ReportScriptMessage>& Messages,
                                 bool SayEnded = false);

class TReportDesigner : public QDialog {
    Q_OBJECT
public:
    // Source: the report whose data sources and variables the designer
    // shows and previews with; it takes the template saved. FileName: the
    // template file.
    TReportDesigner(borvik::report::Report& Source, const QString& FileName, const QString& Caption,
                    QWidget* Parent = nullptr);
    ~TReportDesigner() override;

    borvik::report::DesignModel* Model() { return &FModel; }
    borvik::report::DesignCanvas* Canvas() const { return FCanvas; }
    borvik::report::TPropertyInspector* Inspector() const { return FInspector; }
    borvik::report::TDataTree* DataTree() const { return FDataTree; }
    borvik::report::ReportPreview* Preview() const { return FPreview; }
    // The preview's page buttons and its "Export" menu, the report window's
    // own (no menu where the program installed no print and export).
    TPageNavigator* PageNavigator() const { return FPageNavigator; }
    QPushButton* ExportButton() const { return FExportButton; }
    TCodeEditor* ScriptEditor() const { return FScript; }
    TCodeEditor* XmlEditor() const { return FXml; }
    QTabWidget* Tabs() const { return FTabs; }
    QListWidget* ScriptMessages() const { return FMessages; }
    // The report's pages, bands and objects; selecting there selects on
    // the canvas and the other way round.
    QTreeWidget* ObjectTree() const { return FObjects; }
    // The right-click menus of the canvas and of the data tree's fields.
    QMenu* ObjectMenu() const { return FObjectMenu; }
    QMenu* FieldMenu() const { return FFieldMenu; }
    QString FileName() const { return FFileName; }
    bool IsNewReport() const { return FNew; }
    QString StatusText() const;
    // The action of a command ("save", "preview", "undo", "alignLeft",
    // "insert:TfrxMemoView", "band:TfrxGroupHeader"...); null when none.
    QAction* Action(const QString& Name) const;

    // Whether there is anything the person could lose by closing.
    bool IsModified() const;
    // The script and XML tabs into the model; false (and why) when the XML
    // does not read.
    bool ApplyEditors();
    // Writes the template; false (and a message) when it could not.
    bool Save();
    // Prepares the report with the edited template into the preview tab,
    // without saving; false (and why) when it could not.
    bool RefreshPreview();
    // How the report's data is read again, as the report window's
    // "Zobraziť" reads it (off the GUI thread): Done comes on the GUI thread
    // once the sources hold the new rows. F5 reads with it, then prepares
    // the preview; without it F5 prepares with the data held.
    void SetReadData(std::function<void(std::function<void()> Done)> Read);
    // F5: the data read again, then RefreshPreview.
    void ReadDataAndPreview();
    // Prints or exports the pages the preview shows, as the report window
    // does; the spreadsheet is prepared again with the data held.
    void RunPreviewCommand(borvik::report::PreviewCommand Command);
    // Compiles the script; its messages go to the script tab's list.
    bool CheckScript();
    // Adds a band of a kind where it belongs (a data band asks for its
    // data source, a group header for its condition).
    void InsertBand(const QString& Tag);
    // The text editor of a memo, or the rich text editor (modal).
    void EditMemoText(borvik::report::TemplateNode* Memo);
    void EditRichText(borvik::report::TemplateNode* Rich);
    // Shows a page of the template on the canvas.
    void ShowPage(borvik::report::TemplateNode* Page);
    // Makes or finds the handler of an event and shows it in the script.
    void ShowEventHandler(borvik::report::TemplateNode* Node, const QString& Event);

    void reject() override;

    // The designer open on that template file, if any.
    static TReportDesigner* OpenOn(const QString& FileName);

protected:
    void closeEvent(QCloseEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;

private:
    // The window's tabs, in their order.
    enum Tab { DesignTab, ScriptTab, XmlTab, PreviewTab };
    void BuildActions();
    void BuildLayout();
    // The preview's tab: its page buttons and "Export" over the pages.
    QWidget* BuildPreviewPage();
    void LoadTemplate();
    // The template as the file holds it now, the changes here dropped.
    void Reload();
    QString ReadFile(QByteArray& Bytes) const;
    QByteArray FileState() const;
    void FillData();
    // The program's variables and the template's, as the data tree lists them.
    QStringList DataVariables() const;
    void UpdatePages();
    void UpdateTitle();
    void UpdateSelection();
    void UpdateObjectTree();
    void SelectInObjectTree();
    void OnObjectTreeSelection();
    void ChooseFontOfSelection();
    void UpdateTools();
    void OnTabChanged(int Index);
    void SetStatus(const QString& Text);
    // The status says what is selected; empty when nothing is.
    void ShowSelectionStatus();
    // A new action begins: what the previous one said in the status goes.
    void DropActionStatus();
    // Prepares the preview's report with the progress window (the author
    // may cancel it).
    borvik::report::Status PreparePreviewReport();
    void ShowScriptMessages(const QStringList& Lines, const QList<int>& Numbers);
    void ShowMessage(const QString& Text);
    // A yes-or-no question (already in the user's language): true on yes.
    bool Confirm(const QString& Question);
    double FieldWidth(const QString& DataSet, const QString& Field);
    QAction* AddAction(const QString& Name, const QString& Caption, QChar Icon, const QKeySequence& Key,
                       std::function<void()> Run);

    borvik::report::Report& FSource;
    borvik::report::Report FPreviewReport;
    borvik::report::DesignModel FModel;
    QString FFileName;
    QString FCaption;
    bool FNew = false;
    bool FLoadFailed = false;
    // Closed (perhaps not yet gone): no longer the template's designer.
    bool FClosed = false;
    // The file as it was read or last saved here (see FileState).
    QByteArray FReadState;
    // The file as read and the history's step it was read at: a change
    // undone back to that step saves the file as it was, byte for byte.
    QByteArray FReadBytes;
    int FReadIndex = -1;
    QMap<QString, QStringList> FFields;
    QStringList FDataVariables; // the variables the data tree shows
    QMap<QString, QAction*> FActions;
    int FLastTab = 0;
    bool FSwitching = false;

    QTabWidget* FTabs = nullptr;
    QTabBar* FPages = nullptr;
    borvik::report::DesignCanvas* FCanvas = nullptr;
    borvik::report::TPropertyInspector* FInspector = nullptr;
    borvik::report::TDataTree* FDataTree = nullptr;
    borvik::report::ReportPreview* FPreview = nullptr;
    TPageNavigator* FPageNavigator = nullptr;
    QPushButton* FExportButton = nullptr;
    TCodeEditor* FScript = nullptr;
    TCodeEditor* FXml = nullptr;
    QListWidget* FMessages = nullptr;
    QLabel* FStatus = nullptr;
    QTreeWidget* FObjects = nullptr;
    QHash<const borvik::report::TemplateNode*, QTreeWidgetItem*> FObjectItems;
    bool FTreeSyncing = false;
    QMenu* FObjectMenu = nullptr;
    QMenu* FFieldMenu = nullptr;
    // The status shows why the XML did not read (dropped once it reads).
    bool FXmlErrorShown = false;
    // The status describes the selection (and goes when it is emptied).
    bool FSelectionStatus = false;
    QToolButton* FBandButton = nullptr;
    std::function<void(std::function<void()>)> FReadData;
    bool FReading = false;
};
