#include "report/runner/PrintForm.h"

#include "report/runner/ReportDialog.h"
#include "report/view/PageNavigator.h"

#include "api/CrmApi.h"
#include "api/RequestRunner.h"
#include "core/CrmComboBox.h"
#include "logic/CrmCore.h"
#include "core/CrmEdit.h"
#include "logic/CrmEditLogic.h"
#include "logic/CrmMain.h"
#include "forms/DataForm.h"
#include "forms/DatePopup.h"
#include "report/Export.h"
#include "report/ReportScript.h"
#include "report/designer/ReportDesigner.h"
#include "report/runner/ReportExport.h"
#include "report/runner/ReportUi.h"
#include "report/view/ReportPreview.h"
#include "gui/RequestWaiting.h"
#include "platform/Cancellation.h"
#include "gui/CrmTheme.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>
#include <utility>

using borvik::report::Status;

namespace {

class TWaitCursor {
public:
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

TPrintForm::TPrintForm(QWidget* Parent)
    : QWidget(Parent, Qt::Window)
{
    setWindowTitle(QStringLiteral("CRM Borvik"));
    resize(1000, 700);
    FRequests = new TRequestRunner(this);
    // The template's dialog pages are asked before every preparation.
    FReport.setDialogHandler([this](borvik::report::DialogPage& Page) { return ShowReportDialog(this, Page); });

    FLeftPanel = new QWidget(this);
    FLeftPanel->setObjectName(QStringLiteral("LeftPanel"));
    FLeftPanel->setFixedWidth(ReportPanelWidth);
    FLeftPanel->setAutoFillBackground(true);
    QPalette pal = FLeftPanel->palette();
    pal.setColor(QPalette::Window, QColor(0xF2, 0xF2, 0xF2));
    FLeftPanel->setPalette(pal);

    FViewButton = new QPushButton(Tr("Zobraziť"), FLeftPanel);
    FViewButton->setObjectName(QStringLiteral("ViewReportButton"));
    FViewButton->setGeometry(ViewButtonRect(0));
    connect(FViewButton, &QPushButton::clicked, this, &TPrintForm::ViewReportButtonClick);
    FEditButton = new QPushButton(TranslateText(QStringLiteral("Edit")), FLeftPanel);
    FEditButton->setObjectName(QStringLiteral("EditButton"));
    FEditButton->setGeometry(EditButtonRect(0));
    FEditButton->hide();
    connect(FEditButton, &QPushButton::clicked, this, &TPrintForm::EditButtonClick);

    auto* right = new QWidget(this);
    auto* tools = new QHBoxLayout;
    tools->setContentsMargins(4, 4, 4, 4);
    FExportButton = new QPushButton(Tr("Export"), right);
    FExportMenu = new QMenu(FExportButton);
    borvik::report::addPreviewCommands(FExportMenu, [this](borvik::report::PreviewCommand Command) {
        using borvik::report::PreviewCommand;
        switch (Command) {
        case PreviewCommand::Print: PrintReport(); break;
        case PreviewCommand::Pdf: ExportPdf(); break;
        case PreviewCommand::PdfArchive: ExportPdfArchive(); break;
        case PreviewCommand::Xls: ExportXls(); break;
        case PreviewCommand::Xlsx: ExportXlsx(); break;
        case PreviewCommand::Word: ExportWord(); break;
        }
    });
    FExportButton->setMenu(FExportMenu);
    FPrintButton = new QPushButton(Tr("Tlač"), right);
    connect(FPrintButton, &QPushButton::clicked, this, &TPrintForm::PrintReport);
    FZoomOut = new QPushButton(QStringLiteral("-"), right);
    FZoomFit = new QPushButton(QStringLiteral("100 %"), right);
    FZoomIn = new QPushButton(QStringLiteral("+"), right);
    for (QPushButton* b : {FZoomOut, FZoomIn})
        b->setFixedWidth(28);
    connect(FZoomIn, &QPushButton::clicked, this, &TPrintForm::ZoomIn);
    connect(FZoomOut, &QPushButton::clicked, this, &TPrintForm::ZoomOut);
    connect(FZoomFit, &QPushButton::clicked, this, &TPrintForm::ZoomFit);
    tools->addWidget(FExportButton);
    tools->addWidget(FPrintButton);
    tools->addStretch(1);
    tools->addWidget(FZoomOut);
    tools->addWidget(FZoomFit);
    tools->addWidget(FZoomIn);

    FPreview = new borvik::report::ReportPreview(right);
    FPreview->setObjectName(QStringLiteral("Preview"));
    connect(FPreview, &borvik::report::ReportPreview::pageChanged, this, [this] { UpdateZoomCaption(); });
    connect(FPreview, &borvik::report::ReportPreview::zoomChanged, this, [this] { UpdateZoomCaption(); });
    FPageNavigator = new TPageNavigator(FPreview, right);
    tools->insertWidget(2, FPageNavigator);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(0);
    rightLayout->addLayout(tools);
    rightLayout->addWidget(FPreview, 1);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(FLeftPanel);
    layout->addWidget(right, 1);
    new TRequestWaiting(this, FRequests);
}

TPrintForm::~TPrintForm()
{
    // The designer refers to this window's report.
    delete FDesigner.data();
    if (FBusyCursor)
        QApplication::restoreOverrideCursor();
    // The report refers to the data sources; let go of them first.
    FReport.clearDataSources();
}

void TPrintForm::closeEvent(QCloseEvent* Event)
{
    if (FDesigner && !FDesigner->close()) {
        Event->ignore();
        return;
    }
    QWidget::closeEvent(Event);
}

QString TPrintForm::TemplateFileName() const
{
    if (!CrmApi || ReportFileName.isEmpty())
        return QString();
    // The name comes from the server: it never leaves the folder.
    const QString name = QFileInfo(ReportFileName).fileName();
    if (name.isEmpty() || name == u".." || name == u".")
        return QString();
    return CrmApi->AppDBPath(QStringLiteral("Reports")) + name + QStringLiteral(".fr3");
}

void TPrintForm::ShowMessage(const QString& Text)
{
    if (const auto& show = ReportUi().ShowMessage)
        show(this, Text);
}

QString TPrintForm::MissingReportText(const QString& ReportName)
{
    return Tr("Report don't exist. Report name:") + ReportName;
}

bool TPrintForm::ShowError(const Status& S)
{
    if (S.isOk())
        return false;
    // A preparation stopped by quitting needs no message: the program goes.
    if (borvik::ShutdownRequested())
        return true;
    ShowMessage(FReport.wasCancelled() ? Tr("Zostava nebola pripravená: jej dialóg bol zrušený.") : TranslateText(S.error));
    return true;
}

void TPrintForm::ShowScriptMessages()
{
    // What the template names and the data does not have printed nothing:
    // the person learns why.
    QStringList lines = FReport.missingTexts(TranslateText);
    if (const QString text = ReportScriptMessagesText(FReport.scriptMessages()); !text.isEmpty())
        lines << text;
    // The engine's own findings (a barcode too wide for its frame, a
    // picture it could not read): each once, the script's are above, and a
    // template that finds much says the first few and how many more.
    QStringList said;
    for (const auto& m : FReport.scriptMessages())
        said << m.toString();
    QStringList warnings;
    for (const QString& w : FReport.warnings())
        if (!said.contains(w))
            if (const QString line = TranslatedMessage(w); !warnings.contains(line) && !lines.contains(line))
                warnings << line;
    constexpr int Shown = 10;
    if (warnings.size() > Shown + 1) {
        const qsizetype more = warnings.size() - Shown;
        warnings.resize(Shown);
        warnings << Tr("… a ďalšie upozornenia (%1)").arg(more);
    }
    lines << warnings;
    if (!lines.isEmpty())
        ShowMessage(lines.join(QLatin1Char('\n')));
}

void TPrintForm::Clear()
{
    TakeDataSets();
}

std::vector<std::unique_ptr<TfrCrmDataSet>> TPrintForm::TakeDataSets()
{
    // An answer for the sources going now must not reach the new ones.
    FRequests->Cancel();
    FReport.clearDataSources();
    FQueryList.clear();
    return std::exchange(FDataSets, {});
}

bool TPrintForm::SetupReport(const QString& ReportName, const QString& ID, const QString& JSon, bool OnlySetup)
{
    // Whatever an earlier setup left goes; pages already prepared stay (the
    // script preview puts several records into one report).
    Clear();
    FReport.clearTemplate();
    FReport.clearVariables();
    // The report prints numbers as the grids and forms show them.
    FReport.setLocale(UserNumberLocale());
    qDeleteAll(FParameterControls);
    FParameterControls.clear();
    FParameterValues.clear();
    JSonReportData = JSon;
    ReportFileName.clear();
    JSonTexts.clear();

    TCrmDataSet row;
    if (!JSon.isEmpty())
        row.JSonParse(JSon);
    else
        row.Query(ReportRowSQL(ReportName));
    TReportRow r;
    if (row.RowsCount() > 0) {
        row.First();
        r.QueryData = row.AsString(0);
        r.FileName = row.AsString(1);
        r.Name = row.AsString(2);
        r.ParametersData = row.AsString(3);
        r.IdName = row.AsString(4);
        r.Texts = row.AsString(5);
    }
    if (row.RowsCount() == 0 || r.Definition().trimmed().isEmpty()) {
        ShowMessage(MissingReportText(ReportName));
        return false;
    }
    ReportFileName = r.FileName;
    FCaption = r.Name;
    setWindowTitle(TranslateText(r.Name));
    JSonTexts = r.Texts;

    const TReportDefinition def =
        ParseReportDefinition(r.Definition(), CrmCore ? CrmCore->UserID : QString(), ID);
    if (!def.Error.isEmpty()) {
        ShowMessage(Tr("Definícia zostavy nie je platná: ") + def.Error);
        return false;
    }
    // A record's report (a company's card) run from the list of reports: its
    // queries would fail for want of the record. The designer may open it.
    FNeedsRecord = !ForDesign && NeedsRecord(def);
    if (FNeedsRecord) {
        ShowMessage(Tr("Zostava „%1“ sa tlačí pre jeden záznam: spustite ju z karty toho záznamu.")
                        .arg(TranslateText(r.Name)));
        return false;
    }
    for (const TReportQueryDef& q : def.Queries) {
        auto ds = std::make_unique<TfrCrmDataSet>(q.Name);
        if (q.MasterIndex >= 0) {
            ds->SetMasterSource(FDataSets[size_t(q.MasterIndex)].get());
            ds->LinkedFields = q.LinkedFields;
            ds->MasterFields = q.MasterFields;
        }
        ds->SQL = q.SQL;
        FQueryList << q.SQL;
        FReport.addDataSource(ds.get());
        FDataSets.push_back(std::move(ds));
    }
    if (!OnlySetup)
        BuildParameterPanel(def.Parameters);

    if (CrmApi)
        FReport.setVariable(QStringLiteral("ImagePath"), QuotedReportText(CrmApi->AppPath() + QStringLiteral("Cache/")));

    const QString file = TemplateFileName();
    // The designer says itself that it starts a new report or why the
    // template does not read.
    if (file.isEmpty() || !QFileInfo::exists(file)) {
        if (!ForDesign)
            ShowMessage(Tr("Šablóna zostavy sa nenašla: ") + ReportFileName);
        return false;
    }
    const Status loaded = FReport.loadFromFile(file);
    if (!loaded.isOk()) {
        if (!ForDesign)
            ShowMessage(Tr("Šablóna zostavy %1: %2").arg(ReportFileName, loaded.error));
        return false;
    }
    return true;
}

void TPrintForm::SetupReportById(const QString& ReportID)
{
    struct TRow {
        QString Name, Json;
    };
    FRequests->Read(
        [query = ReportRowByIdSQL(ReportID)] {
            TRow r;
            TCrmDataSet row;
            row.Query(query);
            if (row.RowsCount() > 0) {
                row.First();
                r.Name = row.AsString(4);
                r.Json = row.JSONData();
            }
            return r;
        },
        [this](TRow& r) {
            // No such report: the window that was waiting for it goes.
            if (r.Name.isEmpty()) {
                close();
                return;
            }
            // A record's report has nothing to show here: said, and gone.
            if (!SetupReport(r.Name, QString(), r.Json, false) && FNeedsRecord)
                close();
        });
}

void TPrintForm::DesignReportById(const QString& ReportID)
{
    ForDesign = true;
    // Hidden, the window cannot show that it waits: the program's cursor
    // does, until the designer opens or the action ends.
    QApplication::setOverrideCursor(Qt::BusyCursor);
    FBusyCursor = true;
    auto endWait = [this] {
        if (FBusyCursor)
            QApplication::restoreOverrideCursor();
        FBusyCursor = false;
    };
    struct TRow {
        QString Name, Json;
        bool Found = false;
    };
    FRequests->Read(
        [ReportID] {
            TRow r;
            r.Name = SQL(ReportNameByIdSQL(ReportID));
            if (r.Name.isEmpty())
                return r;
            TCrmDataSet row;
            row.Query(ReportRowSQL(r.Name));
            r.Found = !row.Failed() && row.RowsCount() > 0;
            if (r.Found)
                r.Json = row.JSONData();
            return r;
        },
        [this, endWait](TRow& r) {
            if (r.Found)
                SetupReport(r.Name, QString(), r.Json, true);
            else if (!r.Name.isEmpty())
                ShowMessage(MissingReportText(r.Name));
            if (ReportFileName.isEmpty()) {
                // No such report (already said), or no template name to save to.
                endWait();
                deleteLater();
                return;
            }
            PrepareDataThen([this, endWait](const Status& fetched) {
                endWait();
                // The live preview shows the report with its data.
                ShowError(fetched);
                RunReportDesigner(this, true, true);
            });
        });
}

void TPrintForm::BuildParameterPanel(const QList<TReportParameterDef>& Parameters)
{
    const int width = FLeftPanel->width() > 0 ? qMax(FLeftPanel->width(), ReportPanelWidth) : ReportPanelWidth;
    int n = 0;
    for (const TReportParameterDef& p : Parameters) {
        const QRect rect = ParameterControlRect(n, p.Type, width);
        QWidget* control = nullptr;
        if (p.Type == u"picklist") {
            auto* c = new TCrmComboBox(FLeftPanel);
            c->SetStyle(csOwnerDrawFixed);
            c->SetCrmShowNull(p.ShowEmpty);
            c->CrmDataField = p.Name;
            c->SetCrmLabelSpacing(2);
            if (c->CrmLabel()) {
                c->CrmLabel()->setText(TranslateText(p.Label));
                c->CrmLabel()->adjustSize();
            }
            c->SetCrmSelectorName(p.List);
            if (DataForm)
                c->SetCrmMultiSelector(DataForm->Selector());
            c->CrmUseDataValue = !p.UseText;
            c->setGeometry(rect);
            control = c;
            FParameterValues << c;
        } else {
            auto* e = new TCrmEdit(FLeftPanel);
            if (p.Type == u"date") {
                e->SetCrmKind(ekDate);
                e->SetCrmLabelSpacing(0);
                e->CrmOnButtonClick = [this](TCrmEdit* Sender) { OnDatePicker(Sender); };
            } else if (p.Type == u"lookup") {
                e->SetCrmKind(ekLookup);
                e->CrmLookupName = p.Grid;
                e->SetCrmRecordType(p.RecordType);
                e->SetCrmLabelSpacing(2);
                e->SetCrmUseDataValue(!p.UseText);
            } else {
                e->SetCrmKind(ekText);
                e->SetCrmLabelSpacing(2);
            }
            e->SetCrmDataField(p.Name);
            e->SetCrmLabelCaption(TranslateText(p.Label));
            e->setGeometry(rect);
            e->PlaceSubControls();
            control = e;
            FParameterValues << e;
        }
        control->show();
        FParameterControls << control;
        ++n;
    }
    FViewButton->setGeometry(ViewButtonRect(n, width));
    FEditButton->setGeometry(EditButtonRect(n, width));
    if (!FParameterControls.isEmpty())
        FParameterControls.first()->setFocus();
    else
        FViewButton->setFocus();
}

void TPrintForm::OnDatePicker(QWidget* Edit)
{
    auto* edit = qobject_cast<TCrmEdit*>(Edit);
    if (!edit)
        return;
    auto* popup = new TDatePickerPopup(this);
    popup->Edit = edit;
    popup->move(edit->mapToGlobal(QPoint(0, edit->height())));
    popup->SetDate(edit->AsDate().date());
    popup->show();
}

QStringList TPrintForm::PreparedQueries() const
{
    QList<QPair<QString, QString>> values, idValues;
    for (ICrmEditControl* c : FParameterValues) {
        const QString field = c->GetFieldName();
        if (field.isEmpty())
            continue;
        const QString literal = ParameterSqlLiteral(c->GetSQLValue());
        if (field == u"id")
            idValues.append({field, literal});
        values.append({field, literal});
    }
    QStringList queries;
    for (size_t i = 0; i < FDataSets.size(); ++i) {
        QString sql = FQueryList.value(int(i));
        if (!idValues.isEmpty())
            sql = FillParameters(sql, u':', idValues);
        queries << FillParameters(sql, u'@', values);
    }
    return queries;
}

Status TPrintForm::PrepareData()
{
    // A failed query leaves its source empty; the others are fetched and
    // the texts set all the same, so no report mixes this run's rows with
    // the last one's. The first failure is answered.
    const QStringList queries = PreparedQueries();
    Status first = Status::ok();
    for (size_t i = 0; i < FDataSets.size(); ++i) {
        FDataSets[i]->SQL = queries.value(int(i));
        const Status s = FDataSets[i]->FetchData();
        if (first.isOk() && !s.isOk())
            first = s;
    }
    for (const auto& v : ReportTextVariables(JSonTexts))
        FReport.setVariable(v.first, v.second);
    return first;
}

void TPrintForm::PrepareDataThen(const std::function<void(const Status&)>& Done)
{
    const QStringList queries = PreparedQueries();
    using TFetched = std::vector<std::unique_ptr<TCrmDataSet>>;
    FRequests->Read(
        [queries] {
            // Every source's query, as PrepareData does.
            TFetched fetched;
            for (const QString& sql : queries) {
                auto ds = std::make_unique<TCrmDataSet>();
                ds->SetStart(0);
                ds->SetLimit(0);
                ds->Query(sql);
                fetched.push_back(std::move(ds));
            }
            return fetched;
        },
        [this, queries, Done](TFetched& fetched) {
            Status s = Status::ok();
            for (size_t i = 0; i < FDataSets.size(); ++i) {
                FDataSets[i]->SQL = queries.value(int(i));
                const Status one = i < fetched.size() ? FDataSets[i]->TakeFetched(std::move(fetched[i]))
                                                      : Status::fail(Tr("Zdroj dát zostavy %1: dopyt zlyhal.")
                                                                         .arg(FDataSets[i]->Name()));
                if (s.isOk() && !one.isOk())
                    s = one;
            }
            for (const auto& v : ReportTextVariables(JSonTexts))
                FReport.setVariable(v.first, v.second);
            Done(s);
        });
}

bool TPrintForm::DataBusy() const
{
    return FRequests->Busy();
}

void TPrintForm::ShowPrepared()
{
    FPreview->setReport(FReport.prepared());
    UpdateZoomCaption();
}

void TPrintForm::ViewReportButtonClick()
{
    if (!FReport.hasTemplate() || DataBusy())
        return;
    // A number parameter whose text is no number would run the report for
    // another value than the one shown.
    for (QWidget* control : FParameterControls) {
        const auto* edit = qobject_cast<TCrmEdit*>(control);
        if (edit && !edit->IsValueOk()) {
            ShowMessage(TranslateText(NoNumberText()) + QStringLiteral(": ") + edit->Text());
            return;
        }
    }
    PrepareDataThen([this](const Status& fetched) {
        // A query that failed still leaves a report of what the sources
        // hold (the failed one holds nothing): it is shown, then the error.
        Status s;
        {
            TWaitCursor wait;
            TPrepareProgressWindow progress(this, FReport);
            s = FReport.prepare(true);
            // A stop the person asked for needs no message.
            if (progress.cancelled())
                return;
        }
        if (s.isOk()) {
            ShowPrepared();
            ShowScriptMessages();
        }
        if (!fetched.isOk())
            ShowMessage(fetched.error);
        if (!s.isOk() && (fetched.isOk() || !FReport.wasCancelled()))
            ShowError(s);
    });
}

borvik::report::PreviewCommandTarget TPrintForm::CommandTarget()
{
    return {this, FCaption, &FReport, FPreview, {}};
}

void TPrintForm::PrintReport()
{
    RunPreviewCommand(borvik::report::PreviewCommand::Print, CommandTarget());
}

void TPrintForm::ExportPdf()
{
    RunPreviewCommand(borvik::report::PreviewCommand::Pdf, CommandTarget());
}

void TPrintForm::ExportPdfArchive()
{
    RunPreviewCommand(borvik::report::PreviewCommand::PdfArchive, CommandTarget());
}

void TPrintForm::ExportXls()
{
    if (DataBusy())
        return;
    // The queries run again for the spreadsheet's own preparation.
    PrepareDataThen([this](const Status& fetched) {
        Status s = fetched;
        bool cancelled = false;
        borvik::report::PreviewCommandTarget target = CommandTarget();
        target.prepareAgain = [this, &s, &cancelled] {
            if (s.isOk()) {
                TWaitCursor wait;
                TPrepareProgressWindow progress(this, FReport);
                s = FReport.prepare(true);
                cancelled = progress.cancelled();
            }
            if (cancelled || !s.isOk())
                return false;
            ShowScriptMessages();
            return true;
        };
        RunPreviewCommand(borvik::report::PreviewCommand::Xls, target);
        if (!cancelled)
            ShowError(s);
    });
}

void TPrintForm::ExportXlsx()
{
    RunPreviewCommand(borvik::report::PreviewCommand::Xlsx, CommandTarget());
}

void TPrintForm::ExportWord()
{
    RunPreviewCommand(borvik::report::PreviewCommand::Word, CommandTarget());
}

void TPrintForm::EditButtonClick()
{
    if (DataBusy())
        return;
    PrepareDataThen([this](const Status& s) {
        if (ShowError(s))
            return;
        FReport.setVariable(QStringLiteral("ExportType"), QStringLiteral("'None'"));
        RunReportDesigner(this);
    });
}

void TPrintForm::ZoomIn()
{
    const double z = FPreview->zoom();
    if (z < 3.0 - 1e-9)
        FPreview->setZoom(z + 0.1);
    UpdateZoomCaption();
}

void TPrintForm::ZoomOut()
{
    const double z = FPreview->zoom();
    if (z > 0.3 + 1e-9)
        FPreview->setZoom(z - 0.1);
    UpdateZoomCaption();
}

void TPrintForm::ZoomFit()
{
    FPreview->setZoom(1.0);
    UpdateZoomCaption();
}

void TPrintForm::UpdateZoomCaption()
{
    FZoomFit->setText(QString::number(qRound(FPreview->zoom() * 100)) + QStringLiteral(" %"));
}

void RunReportDesigner(TPrintForm* Form, bool FormGoesWithIt, bool ShowNextTurn)
{
    if (!Form)
        return;
    QString file = Form->Report().fileName();
    if (file.isEmpty())
        file = Form->TemplateFileName();
    QWidget* window = Form->Designer();
    if (!window)
        window = TReportDesigner::OpenOn(file);
    if (window) {
        // One designer per template: two would save over each other.
        if (FormGoesWithIt)
            Form->deleteLater();
        if (const auto& show = ReportUi().ShowWindow)
            show(window);
        return;
    }
    // Not modal and not over the report window: the program goes on
    // working beside it and several templates are designed at once.
    auto* designer = new TReportDesigner(Form->Report(), file, Form->ReportCaption());
    designer->setAttribute(Qt::WA_DeleteOnClose);
    Form->SetDesigner(designer);
    // F5 shows the data as it is now, read as "Zobraziť" reads it: after a
    // query that failed, what the sources hold, and then why.
    designer->SetReadData([form = QPointer<TPrintForm>(Form)](std::function<void()> Done) {
        if (!form) {
            Done();
            return;
        }
        form->PrepareDataThen([form, Done](const borvik::report::Status& S) {
            Done();
            if (form)
                form->ShowError(S);
        });
    });
    if (FormGoesWithIt)
        QObject::connect(designer, &QObject::destroyed, Form, &QObject::deleteLater);
    designer->setWindowState(Qt::WindowMaximized);
    auto show = [designer] {
        if (const auto& shows = ReportUi().ShowWindow)
            shows(designer);
    };
    if (ShowNextTurn)
        QMetaObject::invokeMethod(designer, show, Qt::QueuedConnection);
    else
        show();
}
