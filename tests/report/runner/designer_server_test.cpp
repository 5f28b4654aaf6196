// The report designer opened as the grid action and the script open it,
// on the demo's reports with their data from the server: what it saves is
// read back by pdftotext the same as before, edits reach the file and the
// report window, a report without template starts as a new one, and closing
// asks about unsaved changes.

#include "ReadBack.h"
#include "ReportSession.h"

#include "designers/CodeEditor.h"
#include "report/DesignModel.h"
#include "report/Export.h"
#include "report/designer/DataTree.h"
#include "report/designer/DesignCanvas.h"
#include "report/designer/PropertyInspector.h"
#include "report/designer/ReportDesigner.h"
#include "report/view/PageNavigator.h"
#include "report/view/ReportPreview.h"
#include "script/host/ScriptHost.h"
#include "support/ChildProgram.h"
#include "support/WaitForRequests.h"

#include <Qsci/qsciscintilla.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>

using namespace borvik::report;

namespace {

// The text pdftotext reads from the prepared pages, without the clock.
QString PdfText(const Report& R, const QString& File)
{
    const Status s = exportPdf(R.prepared(), File);
    EXPECT_TRUE(s) << s.error.toStdString();
    QString text = PdfText(File);
    static const QRegularExpression clock(QStringLiteral("\\d{1,2}:\\d{2}:\\d{2}"));
    return text.replace(clock, QStringLiteral("h:mm:ss"));
}

QString PdfPages(const QString& File)
{
    static const QRegularExpression pages(QStringLiteral("Pages:\\s+(\\d+)"));
    return pages.match(PdfInfo(File)).captured(1);
}

// The texts of a page in the order they were laid out.
QStringList Texts(const PreparedPage& Page)
{
    QStringList out;
    for (const Primitive& p : Page.items)
        if (p.kind == Primitive::Kind::Text)
            out << p.text;
    return out;
}

QString ReportId(ReportSession& R, const QString& Name)
{
    return R.F.Row(QStringLiteral("SELECT id FROM sys_print WHERE id_name = '%1'").arg(Name))["id"].toString();
}

// The lines of the designer's message list.
QStringList Listed(const TReportDesigner& Designer)
{
    QStringList texts;
    for (int i = 0; i < Designer.ScriptMessages()->count(); ++i)
        texts << Designer.ScriptMessages()->item(i)->text();
    return texts;
}

} // namespace

TEST(ReportDesignerServer, ATemplateSavedByTheDesignerPrintsTheSamePages)
{
    ReportSession R;
    QTemporaryDir dir;
    const QString first = R.F.Row(QStringLiteral("SELECT id FROM crm_company ORDER BY name LIMIT 1"))["id"].toString();
    for (const auto& [name, id] : {std::pair{QStringLiteral("company_list"), QString()},
                                   std::pair{QStringLiteral("company_card"), first},
                                   std::pair{QStringLiteral("activity_overview"), QString()}}) {
        SCOPED_TRACE(name.toStdString());
        TPrintForm form;
        ASSERT_TRUE(form.SetupReport(name, id, QString(), true));
        ASSERT_TRUE(form.PrepareData());
        ASSERT_TRUE(form.Report().prepare(true));
        const QString before = PdfText(form.Report(), dir.filePath(name + QStringLiteral("-before.pdf")));
        const QString pagesBefore = PdfPages(dir.filePath(name + QStringLiteral("-before.pdf")));
        ASSERT_FALSE(before.trimmed().isEmpty());
        const QString file = form.TemplateFileName();
        {
            TReportDesigner designer(form.Report(), file, form.ReportCaption());
            ASSERT_FALSE(designer.IsNewReport());
            ASSERT_TRUE(designer.Save());
        }
        // The file is the designer's writing now, read afresh.
        ASSERT_TRUE(form.Report().loadFromFile(file));
        ASSERT_TRUE(form.Report().prepare(true));
        const QString after = PdfText(form.Report(), dir.filePath(name + QStringLiteral("-after.pdf")));
        EXPECT_EQ(after, before);
        EXPECT_EQ(PdfPages(dir.filePath(name + QStringLiteral("-after.pdf"))), pagesBefore);
    }
    EXPECT_TRUE(R.Messages.isEmpty()) << R.Messages.join(u'\n').toStdString();
}

namespace {
// Report windows that exist without being shown (the design action's).
int HiddenReportWindows()
{
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<TPrintForm*>(w) && !w->isVisible())
            ++n;
    return n;
}
} // namespace

TEST(ReportDesignerServer, TheGridActionDesignsWithTheDataAndSavesIntoTheReportWindow)
{
    ReportSession R;
    bool ran = false;
    QString file;
    R.OnModal = [&](QDialog* D) {
        auto* designer = qobject_cast<TReportDesigner*>(D);
        ASSERT_TRUE(designer);
        ran = true;
        // The program's cursor waited until the designer opened.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        file = designer->FileName();
        // The data of the last PrepareData: the source and its fields.
        const QList<QTreeWidgetItem*> city = designer->DataTree()->findItems(
            QStringLiteral("city"), Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_EQ(city.size(), 1);
        EXPECT_EQ(city[0]->parent()->text(0), QStringLiteral("Company"));
        // The preview prepares with that data, without saving.
        ASSERT_TRUE(designer->RefreshPreview());
        EXPECT_GT(designer->Preview()->pageCount(), 0);
        // The title's text changed in the inspector; a field the data does
        // not have is said in the status line.
        DesignModel* m = designer->Model();
        designer->Canvas()->select({m->findByName(QStringLiteral("Title"))});
        QCoreApplication::processEvents();
        designer->Inspector()->commit(QStringLiteral("Text"), QStringLiteral("[Company.\"phone\"]"));
        ASSERT_TRUE(designer->RefreshPreview());
        EXPECT_TRUE(designer->StatusText().endsWith(QStringLiteral(": Zdroj údajov Company nemá pole phone"))) << designer->StatusText().toStdString();
        designer->Inspector()->commit(QStringLiteral("Text"), QStringLiteral("Firmy spolu"));
        EXPECT_TRUE(designer->IsModified());
        EXPECT_TRUE(designer->windowTitle().endsWith(u'*'));
        ASSERT_TRUE(designer->Save());
        EXPECT_FALSE(designer->IsModified());
        designer->reject(); // nothing to ask
    };
    R.F.Data.DesignReportById(ReportId(R, QStringLiteral("company_list")));
    // The action returns before the server answered, the cursor saying
    // that the program waits; the designer comes once the data is in.
    EXPECT_FALSE(ran);
    ASSERT_TRUE(QApplication::overrideCursor());
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ran; }, 60000));
    // Its hidden report window has gone with the designer.
    EXPECT_TRUE(QTest::qWaitFor([] { return HiddenReportWindows() == 0; }, 5000));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(f.readAll()).contains(u"Text=\"Firmy spolu\""));
    EXPECT_TRUE(R.Messages.isEmpty()) << R.Messages.join(u'\n').toStdString();

    // The report window's hidden button opens the designer on its own
    // report, which prints what the designer saved.
    TPrintForm form;
    ASSERT_TRUE(form.SetupReport(QStringLiteral("company_list"), QString(), QString(), false));
    R.OnModal = [&](QDialog* D) {
        auto* designer = qobject_cast<TReportDesigner*>(D);
        ASSERT_TRUE(designer);
        designer->Model()->setAttribute({designer->Model()->findByName(QStringLiteral("Title"))},
                                        QStringLiteral("Text"), QStringLiteral("Zoznam z návrhára"));
        ASSERT_TRUE(designer->Save());
    };
    form.EditButtonClick();
    ASSERT_TRUE(WaitForRequests(&form));
    ASSERT_TRUE(form.Report().prepare(true));
    EXPECT_EQ(Texts(form.Report().prepared().pages[0]).value(0), QStringLiteral("Zoznam z návrhára"));
}

TEST(ReportDesignerServer, AReportWithoutTemplateStartsNewAndPrintsOnceSaved)
{
    ReportSession R;
    // The grid's design action opens a new report without a word of the
    // missing template; the designer says it starts a new one.
    bool opened = false;
    R.OnModal = [&](QDialog* D) {
        auto* designer = qobject_cast<TReportDesigner*>(D);
        ASSERT_TRUE(designer);
        opened = true;
        EXPECT_TRUE(designer->IsNewReport());
        EXPECT_EQ(designer->StatusText(), QStringLiteral("Nová zostava"));
        designer->reject();
    };
    R.F.Data.DesignReportById(ReportId(R, QStringLiteral("no_template")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return opened; }, 60000));
    EXPECT_TRUE(R.Messages.isEmpty()) << R.Messages.join(u'\n').toStdString();
    // An ID without report opens nothing, says nothing, and leaves neither
    // a window nor the waiting cursor behind.
    R.F.Data.DesignReportById(QStringLiteral("no-such-report"));
    EXPECT_TRUE(QTest::qWaitFor([] { return HiddenReportWindows() == 0 && !QApplication::overrideCursor(); }, 60000));
    EXPECT_TRUE(R.Messages.isEmpty()) << R.Messages.join(u'\n').toStdString();

    TPrintForm form;
    form.SetupReport(QStringLiteral("company_list"), QString(), QString(), true);
    const QString file = form.TemplateFileName();
    ASSERT_TRUE(QFile::remove(file));
    form.Report().clearTemplate();
    ASSERT_TRUE(form.PrepareData());
    TReportDesigner designer(form.Report(), file, form.ReportCaption());
    ASSERT_TRUE(designer.IsNewReport());
    DesignModel* m = designer.Model();
    TemplateNode* master = m->findByName(QStringLiteral("MasterData1"));
    ASSERT_TRUE(master);
    EXPECT_EQ(DesignModel::dataSetOf(master), QStringLiteral("Company"));
    m->insertFieldMemo(master, QStringLiteral("Company"), QStringLiteral("name"), QRectF(0, 0, 300, 20), nullptr, {});
    ASSERT_TRUE(designer.Save());
    ASSERT_TRUE(QFile::exists(file));
    ASSERT_TRUE(form.Report().prepare(true));
    const int pages = form.Report().pageCount();
    ASSERT_GT(pages, 0);
    const QStringList last = Texts(form.Report().prepared().pages.back());
    EXPECT_EQ(last.last(), QStringLiteral("%1 / %1").arg(pages));
    const QString someCompany = R.F.Row(QStringLiteral("SELECT name FROM crm_company ORDER BY name LIMIT 1"))["name"].toString();
    QStringList all;
    for (const PreparedPage& p : form.Report().prepared().pages)
        all += Texts(p);
    EXPECT_TRUE(all.contains(someCompany)) << someCompany.toStdString();
}

TEST(ReportDesignerServer, TheDesignerIsAWindowOfItsOwnBesideTheProgram)
{
    ReportSession R;
    // The program's window, which must go on taking clicks.
    QWidget main;
    auto* button = new QPushButton(QStringLiteral("Firmy"), &main);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));

    ScriptServices().EditReport(QStringLiteral("company_list"), QString());
    // The action returned with the designer open and shown.
    ASSERT_EQ(R.Shown.size(), 1);
    auto* designer = qobject_cast<TReportDesigner*>(R.Shown[0].data());
    ASSERT_TRUE(designer);
    designer->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(designer));
    EXPECT_FALSE(designer->isModal());
    EXPECT_EQ(designer->parentWidget(), nullptr);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    // Escape does not close it.
    QTest::keyClick(designer, Qt::Key_Escape);
    EXPECT_TRUE(designer->isVisible());

    // The same template again, from the script or from its report window:
    // that designer comes to the front, no second one saves over it.
    ScriptServices().EditReport(QStringLiteral("company_list"), QString());
    ASSERT_EQ(R.Shown.size(), 2);
    EXPECT_EQ(R.Shown[1].data(), designer);
    {
        TPrintForm form;
        ASSERT_TRUE(form.SetupReport(QStringLiteral("company_list"), QString(), QString(), false));
        form.EditButtonClick();
        ASSERT_TRUE(WaitForRequests(&form));
        ASSERT_EQ(R.Shown.size(), 3);
        EXPECT_EQ(R.Shown[2].data(), designer);
    }
    EXPECT_TRUE(R.Shown[0]); // the window that asked went, the designer stays
    // Another template gets a designer of its own, beside the first.
    ScriptServices().EditReport(QStringLiteral("company_card"),
                                R.F.Row(QStringLiteral("SELECT id FROM crm_company LIMIT 1"))["id"].toString());
    ASSERT_EQ(R.Shown.size(), 4);
    auto* second = qobject_cast<TReportDesigner*>(R.Shown[3].data());
    ASSERT_TRUE(second);
    EXPECT_NE(second, designer);

    // Closed by the window's close (or Ctrl+W): it goes, with the hidden
    // report window it had.
    QTest::keyClick(designer, Qt::Key_W, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !R.Shown[0]; }, 5000));
    second->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !R.Shown[3] && HiddenReportWindows() == 0; }, 5000));

    // A report window closing takes its designer along, asking first.
    auto* form = new TPrintForm;
    form->setAttribute(Qt::WA_DeleteOnClose);
    ASSERT_TRUE(form->SetupReport(QStringLiteral("company_list"), QString(), QString(), false));
    form->show();
    form->EditButtonClick();
    ASSERT_TRUE(WaitForRequests(form));
    ASSERT_EQ(R.Shown.size(), 5);
    QPointer<QWidget> third = R.Shown[4];
    QPointer<TPrintForm> window = form;
    auto* d = qobject_cast<TReportDesigner*>(third.data());
    ASSERT_TRUE(d);
    d->show();
    d->Model()->remove({d->Model()->findByName(QStringLiteral("Title"))});
    R.F.Answers.push_back(TScriptAnswer::Cancel);
    EXPECT_FALSE(form->close());
    EXPECT_TRUE(window && third);
    R.F.Answers.push_back(TScriptAnswer::No);
    EXPECT_TRUE(form->close());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window && !third; }, 5000));
    EXPECT_TRUE(R.Messages.isEmpty()) << R.Messages.join(u'\n').toStdString();
}

TEST(ReportDesignerServer, ClosingWithUnsavedChangesAsks)
{
    struct Case {
        const char* name;
        TScriptAnswer answer;
        bool closed;
        bool saved;
    };
    for (const Case& c : {Case{"yes saves and closes", TScriptAnswer::Yes, true, true},
                          Case{"no closes without saving", TScriptAnswer::No, true, false},
                          Case{"cancel stays", TScriptAnswer::Cancel, false, false}}) {
        SCOPED_TRACE(c.name);
        ReportSession R;
        TPrintForm form;
        ASSERT_TRUE(form.SetupReport(QStringLiteral("company_list"), QString(), QString(), true));
        const QString file = form.TemplateFileName();
        TReportDesigner designer(form.Report(), file, form.ReportCaption());
        designer.show();
        designer.Model()->remove({designer.Model()->findByName(QStringLiteral("Title"))});
        R.F.Answers.push_back(c.answer);
        designer.reject();
        // Which template: the program quitting asks each one open.
        EXPECT_EQ(R.F.Messages, QStringList{QStringLiteral("Uložiť zmeny v šablóne Zoznam firiem (company_list.fr3)?")});
        EXPECT_EQ(designer.isVisible(), !c.closed);
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(!QString::fromUtf8(f.readAll()).contains(u"Name=\"Title\""), c.saved);
    }
}

namespace {

// The company list's template file, its bytes replaced by what Fill
// writes; empty when it could not be written.
QString ReplacedTemplate(TPrintForm& Form, const std::function<bool(QFile&)>& Fill)
{
    Form.SetupReport(QStringLiteral("company_list"), QString(), QString(), true);
    const QString file = Form.TemplateFileName();
    QFile f(file);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && Fill(f) ? file : QString();
}

} // namespace

TEST(ReportDesignerServer, ATemplateThatDoesNotReadOpensInTheXmlTabAndIsKept)
{
    ReportSession R;
    TPrintForm form;
    const QString file = ReplacedTemplate(form, [](QFile& f) { return f.write("<TfrxReport><TfrxReportPage Name=\"Page1\">") > 0; });
    ASSERT_FALSE(file.isEmpty());
    TReportDesigner designer(form.Report(), file, form.ReportCaption());
    ASSERT_EQ(R.Messages.size(), 1);
    EXPECT_TRUE(R.Messages[0].startsWith(QStringLiteral("Šablónu sa nepodarilo prečítať: "))) << R.Messages[0].toStdString();
    EXPECT_EQ(designer.Tabs()->currentIndex(), 2);
    EXPECT_FALSE(designer.Tabs()->isTabEnabled(0));
    // Saving what does not read writes nothing over the file.
    EXPECT_FALSE(designer.Save());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("<TfrxReport><TfrxReportPage Name=\"Page1\">"));
    f.close();
    // Once the XML reads, the design tab opens and the save goes through.
    designer.XmlEditor()->SetText(QStringLiteral("<TfrxReport><TfrxReportPage Name=\"Page1\"/></TfrxReport>"));
    designer.XmlEditor()->SetModified(true);
    ASSERT_TRUE(designer.Save());
    EXPECT_TRUE(designer.Tabs()->isTabEnabled(0));
    EXPECT_EQ(designer.Model()->pages().size(), 1);
}

TEST(ReportDesignerServer, ATemplateOverTheLimitIsRefusedInTheUsersWords)
{
    ReportSession R;
    TPrintForm form;
    const QString file = ReplacedTemplate(form, [](QFile& f) { return f.resize((qint64(64) << 20) + 1); });
    ASSERT_FALSE(file.isEmpty());
    TReportDesigner designer(form.Report(), file, form.ReportCaption());
    ASSERT_EQ(R.Messages.size(), 1);
    EXPECT_EQ(R.Messages[0], QStringLiteral("Šablónu sa nepodarilo prečítať: Šablóna zostavy %1 je väčšia ako 64 MB").arg(file));
    EXPECT_EQ(designer.Tabs()->currentIndex(), 2);
}

TEST(ReportDesignerServer, TheInterpretersAndTheEnginesMessagesAreListedInTheUsersLanguage)
{
    ReportSession R;
    R.F.S.Api.LoadLangTexts();
    TPrintForm form;
    ASSERT_TRUE(form.SetupReport(QStringLiteral("company_list"), QString(), QString(), true));
    ASSERT_TRUE(form.PrepareData());
    TReportDesigner designer(form.Report(), form.TemplateFileName(), form.ReportCaption());
    DesignModel* m = designer.Model();
    // A memo summing over a band the template does not have.
    TemplateNode* memo = m->insertObject(m->findByName(QStringLiteral("Title")) ? m->findByName(QStringLiteral("Title"))->parent
                                                                                : m->bands(m->pages().back()).front(),
                                         QStringLiteral("TfrxMemoView"), QRectF(400, 0, 200, 18));
    m->setAttribute({memo}, QStringLiteral("Text"), QStringLiteral("[SUM(<Company.\"turnover\">, MasterDataX)]"));
    // Faults in two routines and in the main block: each is listed once,
    // with its line.
    m->setScriptText(QStringLiteral("procedure ProcA;\r\nbegin\r\n  UnknownProc;\r\n  UnknownProc;\r\nend;\r\n"
                                    "procedure ProcB;\r\nvar i: Integer;\r\nbegin\r\n  i := 'text';\r\n"
                                    "  i := (1 + ;\r\nend;\r\nbegin\r\n  ProcA\r\n  ProcB;\r\nend."));
    EXPECT_FALSE(designer.CheckScript());
    QListWidget* list = designer.ScriptMessages();
    const QStringList want{
        QStringLiteral("Riadok 3: Neznámy identifikátor 'UnknownProc'"),
        QStringLiteral("Riadok 9: Nekompatibilné typy: 'Integer' a 'String'"),
        QStringLiteral("Riadok 10: Očakáva sa výraz, no je tu ';'"),
        QStringLiteral("Riadok 14: Očakáva sa ';', no je tu 'ProcB'"),
    };
    QStringList got;
    for (int i = 0; i < list->count(); ++i)
        got << list->item(i)->text();
    EXPECT_EQ(got, want);
    // A double click leads to each one's line.
    const int lines[] = {3, 9, 10, 14};
    for (int i = 0; i < 4 && i < list->count(); ++i) {
        emit list->itemDoubleClicked(list->item(i));
        int line = -1, index = -1;
        designer.ScriptEditor()->Editor()->getCursorPosition(&line, &index);
        EXPECT_EQ(line + 1, lines[i]) << i;
    }
    // The preview lists the engine's findings with the script's.
    m->setScriptText(QStringLiteral("begin\r\nend."));
    ASSERT_TRUE(designer.RefreshPreview());
    const QStringList texts = Listed(designer);
    EXPECT_TRUE(texts.contains(QStringLiteral("Zostava nemá pás MasterDataX"))) << texts.join(u'|').toStdString();
    EXPECT_TRUE(designer.StatusText().contains(QStringLiteral("Zostava nemá pás MasterDataX"))) << designer.StatusText().toStdString();
}

TEST(ReportDesignerServer, AFieldTheSourceLacksIsSaidOnceWhereverItPrintsAndGoesWithIt)
{
    ReportSession R;
    R.F.S.Api.LoadLangTexts();
    TPrintForm form;
    ASSERT_TRUE(form.SetupReport(QStringLiteral("company_list"), QString(), QString(), true));
    ASSERT_TRUE(form.PrepareData());
    TReportDesigner designer(form.Report(), form.TemplateFileName(), form.ReportCaption());
    DesignModel* m = designer.Model();
    const QString said = QStringLiteral("Zdroj údajov Company nemá pole nope");
    // On every row, on every page, and after the last row (the summary).
    for (const char* band : {"MasterData1", "PageHeader1", "ReportSummary1"}) {
        SCOPED_TRACE(band);
        TemplateNode* memo = m->insertObject(m->findByName(QString::fromLatin1(band)), QStringLiteral("TfrxMemoView"),
                                             QRectF(600, 0, 100, 18));
        m->setAttribute({memo}, QStringLiteral("Text"), QStringLiteral("X[Company.\"nope\"]X"));
        ASSERT_TRUE(designer.RefreshPreview());
        EXPECT_EQ(Listed(designer), QStringList{said});
        EXPECT_TRUE(designer.StatusText().endsWith(QStringLiteral(": ") + said)) << designer.StatusText().toStdString();
        // Without the memo the next preview says nothing of it.
        m->remove({memo});
        ASSERT_TRUE(designer.RefreshPreview());
        EXPECT_EQ(Listed(designer), QStringList());
        EXPECT_TRUE(designer.StatusText().startsWith(QStringLiteral("Strany: "))) << designer.StatusText().toStdString();
    }
}

TEST(ReportDesignerServer, APreviewWhoseScriptFailedSaysWhereAndWhatItIsWithoutInTheUsersLanguage)
{
    ReportSession R;
    R.F.S.Api.LoadLangTexts();
    TPrintForm form;
    ASSERT_TRUE(form.SetupReport(QStringLiteral("company_list"), QString(), QString(), true));
    ASSERT_TRUE(form.PrepareData());
    TReportDesigner designer(form.Report(), form.TemplateFileName(), form.ReportCaption());
    DesignModel* m = designer.Model();
    const QString prefix = QStringLiteral("Šablóna %1: ").arg(form.TemplateFileName());

    // A script that does not compile: the pages are without all of it.
    m->setScriptText(QStringLiteral("begin\r\n  Nope;\r\nend."));
    ASSERT_TRUE(designer.RefreshPreview());
    EXPECT_EQ(designer.StatusText(), prefix + QStringLiteral("Skript šablóny má chybu na riadku 2: Neznámy identifikátor 'Nope'; "
                                                             "Zostava sa pripravila bez skriptu."));

    // Errors while it runs, each in the words of the person, with the
    // values the interpreter names.
    TemplateNode* memo = m->insertObject(m->findByName(QStringLiteral("MasterData1")), QStringLiteral("TfrxMemoView"),
                                         QRectF(600, 0, 100, 18));
    m->setAttribute({memo}, QStringLiteral("OnBeforePrint"), QStringLiteral("CheckOnBeforePrint"));
    const struct {
        const char* statement;
        const char* said;
    } cases[] = {
        {"i := 10 div i;", "Delenie nulou"},
        {"i := StrToInt('abc');", "'abc' nie je platné celé číslo"},
        {"l := TStringList.Create; s := l[5];", "Index zoznamu mimo rozsahu (5)"},
        {"l := nil; s := l.Text;", "Prístup k objektu, ktorý nie je (nil)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statement);
        m->setScriptText(QStringLiteral("procedure CheckOnBeforePrint(Sender: TfrxComponent);\r\n"
                                        "var i: Integer; s: String; l: TStringList;\r\nbegin\r\n  i := 0;\r\n  %1\r\nend;\r\n"
                                        "begin\r\nend.")
                             .arg(QString::fromUtf8(c.statement)));
        ASSERT_TRUE(designer.RefreshPreview());
        const QString error = QStringLiteral("Chyba skriptu šablóny v CheckOnBeforePrint (riadok 5): ") + QString::fromUtf8(c.said);
        EXPECT_EQ(designer.StatusText(),
                  prefix + error + QStringLiteral("; Zostava sa pripravila bez toho, čo mala CheckOnBeforePrint urobiť po chybe."));
        EXPECT_EQ(Listed(designer), QStringList{QStringLiteral("Riadok 5: CheckOnBeforePrint: ") + QString::fromUtf8(c.said)});
    }
}

TEST(ReportDesignerServer, F5ShowsTheDataAsItIsNow)
{
    ReportSession R;
    TPrintForm form;
    ASSERT_TRUE(form.SetupReport(QStringLiteral("company_list"), QString(), QString(), false));
    QPointer<TReportDesigner> designer;
    R.OnModal = [&](QDialog* D) { designer = qobject_cast<TReportDesigner*>(D); };
    form.EditButtonClick();
    ASSERT_TRUE(WaitForRequests(&form));
    ASSERT_TRUE(designer);
    auto f5 = [&] {
        designer->Action(QStringLiteral("preview"))->trigger();
        EXPECT_TRUE(WaitForRequests(&form));
        QStringList texts;
        for (const PreparedPage& page : designer->Preview()->report().pages)
            texts << Texts(page);
        return texts;
    };
    const QString first = R.F.S.FirstRow(QStringLiteral("SELECT name FROM crm_company ORDER BY name"))["name"].toString();
    ASSERT_FALSE(first.isEmpty());
    EXPECT_TRUE(f5().contains(first));
    // Changed in the database after the designer opened: F5 reads it, as
    // the report window's "Zobraziť" does.
    R.F.S.Sql(QStringLiteral("UPDATE crm_company SET name = 'AAA Nová firma' WHERE name = '%1'").arg(first));
    const QStringList now = f5();
    EXPECT_TRUE(now.contains(QStringLiteral("AAA Nová firma"))) << now.join(u'|').toStdString();
    EXPECT_FALSE(now.contains(first));
    EXPECT_TRUE(designer->StatusText().startsWith(QStringLiteral("Strany: "))) << designer->StatusText().toStdString();
}

TEST(ReportDesignerServer, DeletingABandOrAPageAsksFirstAndAnObjectGoesAtOnce)
{
    ReportSession R;
    TPrintForm form;
    ASSERT_TRUE(form.SetupReport(QStringLiteral("company_list"), QString(), QString(), true));
    TReportDesigner designer(form.Report(), form.TemplateFileName(), form.ReportCaption());
    DesignModel* m = designer.Model();
    designer.Canvas()->select({m->findByName(QStringLiteral("Title"))});
    designer.Action(QStringLiteral("delete"))->trigger();
    EXPECT_TRUE(R.F.Messages.isEmpty());
    EXPECT_FALSE(m->findByName(QStringLiteral("Title")));

    TemplateNode* page = m->insertPage(false);
    ASSERT_TRUE(page);
    const qsizetype pages = m->pages().size();
    for (const TScriptAnswer answer : {TScriptAnswer::No, TScriptAnswer::Cancel, TScriptAnswer::Yes}) {
        SCOPED_TRACE(int(answer));
        const bool kept = answer != TScriptAnswer::Yes;
        R.F.Messages.clear();
        R.F.Answers.push_back(answer);
        designer.ShowPage(m->pages().front());
        designer.Canvas()->select({m->findByName(QStringLiteral("PageHeader1"))});
        ASSERT_EQ(designer.Canvas()->selection().size(), 1);
        designer.Action(QStringLiteral("delete"))->trigger();
        EXPECT_EQ(R.F.Messages, QStringList{QStringLiteral("Vymazať pás PageHeader1 so všetkými jeho objektmi?")});
        EXPECT_EQ(m->findByName(QStringLiteral("PageHeader1")) != nullptr, kept);

        R.F.Messages.clear();
        R.F.Answers.push_back(answer);
        designer.ShowPage(page);
        designer.Action(QStringLiteral("page:delete"))->trigger();
        ASSERT_EQ(R.F.Messages.size(), 1);
        EXPECT_TRUE(R.F.Messages[0].startsWith(QStringLiteral("Vymazať stránku "))) << R.F.Messages[0].toStdString();
        EXPECT_TRUE(R.F.Messages[0].endsWith(QStringLiteral(" so všetkým, čo je na nej?")));
        EXPECT_EQ(m->pages().size(), kept ? pages : pages - 1);
    }
}

// The designer's preview is the report window's: its page buttons turn the
// pages, and its "Export" menu offers the report window's commands and
// writes the pages shown (the template as edited, not yet saved).
TEST(ReportDesignerServer, ThePreviewTurnsPagesWithItsButtonsAndExportsAsTheReportWindow)
{
    ReportSession R;
    QTemporaryDir dir;
    TPrintForm form;
    ASSERT_TRUE(form.SetupReport(QStringLiteral("company_list"), QString(), QString(), true));
    ASSERT_TRUE(form.PrepareData());
    TReportDesigner designer(form.Report(), form.TemplateFileName(), form.ReportCaption());
    ASSERT_TRUE(designer.ExportButton() && designer.PageNavigator());
    auto visibleTexts = [](const QMenu* Menu) {
        QStringList texts;
        for (const QAction* a : Menu->actions())
            if (a->isVisible())
                texts << a->text();
        return texts;
    };
    EXPECT_EQ(visibleTexts(designer.ExportButton()->menu()), visibleTexts(form.ExportMenu()));
    auto command = [&](const char* Caption) {
        for (QAction* a : designer.ExportButton()->menu()->actions())
            if (a->text() == QString::fromUtf8(Caption)) {
                a->trigger();
                return;
            }
        ADD_FAILURE() << Caption;
    };

    // Before the first F5 there is nothing to export: said, no file asked for.
    command("Export do PDF");
    EXPECT_EQ(R.Messages, QStringList{QStringLiteral("Nie sú žiadne strany na export")});
    EXPECT_TRUE(R.SaveFilters.isEmpty());
    R.Messages.clear();

    // A company a page, so that every page says which it is.
    DesignModel* m = designer.Model();
    ASSERT_TRUE(m->setAttribute({m->findByName(QStringLiteral("MasterData1"))}, QStringLiteral("StartNewPage"),
                                QStringLiteral("True")));
    ASSERT_TRUE(designer.RefreshPreview());
    QStringList names;
    for (const QJsonValue& row : R.F.S.Sql(QStringLiteral("SELECT name FROM crm_company ORDER BY name")))
        names << row.toObject().value(QStringLiteral("name")).toString();
    const int pages = designer.Preview()->pageCount();
    ASSERT_GE(names.size(), 3);
    ASSERT_EQ(pages, names.size());
    const QString total = QString::number(pages);

    TPageNavigator* nav = designer.PageNavigator();
    EXPECT_TRUE(nav->isVisibleTo(&designer));
    auto shown = [&] {
        return std::pair{nav->Counter()->text(), Texts(designer.Preview()->report().pages[designer.Preview()->currentPage()])};
    };
    EXPECT_EQ(nav->Counter()->text(), QStringLiteral("1 / ") + total);
    EXPECT_FALSE(nav->PriorButton()->isEnabled());
    nav->NextButton()->click();
    EXPECT_EQ(shown().first, QStringLiteral("2 / ") + total);
    EXPECT_TRUE(shown().second.contains(names[1]));
    nav->LastButton()->click();
    EXPECT_EQ(shown().first, total + QStringLiteral(" / ") + total);
    EXPECT_TRUE(shown().second.contains(names.back()));
    EXPECT_FALSE(nav->NextButton()->isEnabled());
    EXPECT_FALSE(nav->LastButton()->isEnabled());
    nav->PriorButton()->click();
    EXPECT_EQ(designer.Preview()->currentPage(), pages - 2);
    nav->FirstButton()->click();
    EXPECT_EQ(shown().first, QStringLiteral("1 / ") + total);
    EXPECT_TRUE(shown().second.contains(names[0]));

    const QString pdf = dir.filePath(QStringLiteral("list.pdf"));
    const QString xlsx = dir.filePath(QStringLiteral("list.xlsx"));
    const QString xls = dir.filePath(QStringLiteral("list.xls"));
    R.SaveAnswers = {pdf, xlsx, xls};
    command("Export do PDF");
    command("Export do Excel 2007 +");
    // The spreadsheet is prepared again for its own layout.
    command("Export do Excel formátu");
    EXPECT_TRUE(R.Messages.isEmpty()) << R.Messages.join(u'\n').toStdString();
    EXPECT_EQ(R.SaveFilters, QStringList({QStringLiteral("Dokument Adobe PDF (*.pdf)"),
                                          QStringLiteral("Dokument MS Excel (*.xlsx)"),
                                          QStringLiteral("Dokument MS Excel (*.xls)")}));
    // The PDF and the XLSX open once written, as from the report window.
    EXPECT_EQ(R.Opened, QStringList({pdf, xlsx}));
    EXPECT_EQ(PdfPages(pdf), total);
    const QString text = PdfText(pdf);
    const QString xlsxCells = SheetCells(xlsx);
    const QString xlsCells = SheetCells(xls);
    for (const QString& name : names) {
        // Each word: a character beyond the BMP (a company's emoji) has no
        // glyph in the PDF's font, whatever pdftotext makes of its place.
        for (const QString& word : name.split(u' ', Qt::SkipEmptyParts))
            if (!std::any_of(word.begin(), word.end(), [](QChar c) { return c.isSurrogate(); })) {
                EXPECT_TRUE(text.contains(word)) << name.toStdString();
            }
        EXPECT_TRUE(xlsxCells.split(u'\n').contains(name)) << name.toStdString();
        EXPECT_TRUE(xlsCells.split(u'\n').contains(name)) << name.toStdString();
    }
    // The preview goes on showing what it showed.
    EXPECT_EQ(designer.Preview()->pageCount(), pages);
    EXPECT_EQ(shown().first, QStringLiteral("1 / ") + total);
}
