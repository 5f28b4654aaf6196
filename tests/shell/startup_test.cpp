// The program's own start-up fills every hook the lower rooms call: a
// script service, a data-module window or the watch over long scripts left
// empty would make its function do nothing in the client.

#include "api/CrmApi.h"
#include "forms/DataForm.h"
#include "script/StdClasses.h"
#include "script/Supervision.h"
#include "script/host/ScriptDialogs.h"
#include "script/host/ScriptHost.h"
#include "report/EngineText.h"
#include "report/Report.h"
#include "report/ScriptPrompts.h"
#include "report/view/PreviewCommands.h"
#include "report/runner/ReportDialog.h"
#include "script/host/ScriptWatch.h"
#include "shell/FormMain.h"
#include "shell/ImgThread.h"
#include "shell/LoginForm.h"
#include "shell/Startup.h"
#include "platform/Cancellation.h"
#include "platform/Modules.h"
#include "support/WhenShown.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <unistd.h>

TEST(Startup, FillsEveryHook)
{
    // A clean slate: whatever an earlier test left is gone.
    TScopedScriptServices Clean{TScriptServices{}};
    borvik::script::setScriptWatch({});
    borvik::report::setTextLookup(nullptr);
    borvik::report::setPreviewCommandRunner({});
    TCrmApi Api;
    ScopedCrmApi Installed(&Api);
    QPointer<TDataForm> Data = new TDataForm();
    DataForm = Data;
    InstallProgramHooks(Data);

    EXPECT_EQ(MissingScriptServices(), QStringList());
    // The report engine's messages go through the program's translations.
    EXPECT_EQ(borvik::report::textLookup(), &TranslateText);
    QStringList Looked;
    Api.OnLookup = [&Looked](const QString& Text, const QString&, bool) { Looked << Text; };
    borvik::report::engineText(QStringLiteral("Zostava nemá stranu"));
    Api.OnLookup = nullptr;
    EXPECT_EQ(Looked, QStringList{QStringLiteral("Zostava nemá stranu")});
    // The designer's preview prints and exports through the report window's commands.
    EXPECT_TRUE(borvik::report::previewCommandRunner());
    // The program's modules are looked for beside it, their failure told
    // through the same lookup.
    EXPECT_EQ(borvik::ModuleFolder(), QCoreApplication::applicationDirPath());
    Looked.clear();
    Api.OnLookup = [&Looked](const QString& Text, const QString&, bool) { Looked << Text; };
    QString Missing;
    EXPECT_EQ(borvik::LoadModule("none", nullptr, 1, &Missing), nullptr);
    Api.OnLookup = nullptr;
    EXPECT_TRUE(Looked.contains(QStringLiteral("Súčasť programu %1 sa nedá načítať (%2). Preinštalujte program.")));
    EXPECT_TRUE(Missing.contains(QCoreApplication::applicationDirPath() + QStringLiteral("/libborvik_none.so")))
        << Missing.toStdString();
    const auto Watch = borvik::script::scriptWatch();
    EXPECT_TRUE(Watch.running && Watch.finished);
    const auto Writes = borvik::script::confinedWrites();
    // A template's script writes into the export cache alone.
    EXPECT_EQ(Writes.folders, QStringList{ExportCacheFolder()});
    EXPECT_TRUE(Writes.refusal);
    const auto Prompts = borvik::report::scriptPrompts();
    EXPECT_TRUE(Prompts.message && Prompts.question && Prompts.input);
    const std::pair<const char*, bool> DataHooks[] = {
        {"RunReportById", bool(Data->RunReportById)},
        {"DesignReportById", bool(Data->DesignReportById)},
        {"ShowGridExport", bool(Data->ShowGridExport)},
        {"EditForm", bool(Data->EditForm)},
        {"EditGrid", bool(Data->EditGrid)},
        {"ShowAdvancedFilter", bool(Data->ShowAdvancedFilter)},
        {"EditTags", bool(Data->EditTags)},
        {"EditProductParameters", bool(Data->EditProductParameters)},
    };
    for (const auto& [Name, Set] : DataHooks)
        EXPECT_TRUE(Set) << Name;

    delete Data.data();
    DataForm = nullptr;
}

TEST(Startup, ScriptFileFiltersBecomeDialogFilters)
{
    EXPECT_EQ(FileDialogFilter(QStringLiteral("Any file|*.*|Text file|*.txt|CSV file|*.csv")), QStringLiteral("Any file (*.*);;Text file (*.txt);;CSV file (*.csv)"));
    EXPECT_EQ(FileDialogFilter(QStringLiteral("Obrázky|*.png;*.jpg")), QStringLiteral("Obrázky (*.png *.jpg)"));
}

namespace {

// The program's start-up on a data module of its own, gone with the test.
struct StartedProgram {
    TScopedScriptServices Clean{TScriptServices{}};
    TCrmApi Api;
    ScopedCrmApi Installed{&Api};
    QPointer<TDataForm> Data = new TDataForm();
    StartedProgram()
    {
        DataForm = Data;
        InstallProgramHooks(Data);
    }
    ~StartedProgram()
    {
        delete Data.data();
        DataForm = nullptr;
    }
};

// A template whose title band (with titleAttrs) holds one memo of text,
// with the given script.
QByteArray ScriptedTemplate(const QString& Script, const QString& TitleAttrs, const QString& Text)
{
    return QStringLiteral(R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport Version="4.9" ScriptLanguage="PascalScript" ScriptText.Text="%1">
  <TfrxReportPage Name="Page1" PaperWidth="210" PaperHeight="297">
    <TfrxReportTitle Name="Title" Left="0" Top="0" Width="718" Height="40" %2>
      <TfrxMemoView Name="M" Left="0" Top="0" Width="400" Height="20" Text="%3"/>
    </TfrxReportTitle>
  </TfrxReportPage>
</TfrxReport>)")
        .arg(QString(Script).toHtmlEscaped().replace(QLatin1String("\n"), QLatin1String("&#13;&#10;")), TitleAttrs,
             Text)
        .toUtf8();
}

} // namespace

// A template's script asks the person through the windows the start-up
// installs: Slovak captions and buttons, the answers back in the script.
TEST(Startup, TemplateScriptsAskThePerson)
{
    StartedProgram Program;

    const QString Script = QStringLiteral(
        "var Answer, Name, Code: String;\n"
        "begin\n"
        "  ShowMessage('Pozor na sumy');\n"
        "  if MessageDlg('Pokračovať?', mtConfirmation, [mbYes, mbNo], 0) = mrYes then Answer := 'áno' else Answer := 'nie';\n"
        "  Name := InputBox('Meno', 'Zadajte meno', 'Eva');\n"
        "  Code := 'A1';\n"
        "  if not InputQuery('Kód', 'Zadajte kód', Code) then Code := 'zrušené';\n"
        "  Set('Said', '''' + Answer + '|' + Name + '|' + Code + '''');\n"
        "end.");
    const QByteArray Xml = ScriptedTemplate(Script, QString(), QStringLiteral("[Said]"));

    QStringList Seen;
    WhenShown<QMessageBox>([&](QMessageBox& Box) {
        Seen << Box.text();
        Box.buttons().value(0)->click();
        WhenShown<QMessageBox>([&](QMessageBox& Question) {
            QStringList Buttons;
            QAbstractButton* Yes = nullptr;
            for (QAbstractButton* B : Question.buttons()) {
                Buttons << B->text();
                if (B->text() == u"Áno")
                    Yes = B;
            }
            Buttons.sort();
            Seen << Question.windowTitle() + QStringLiteral(": ") + Buttons.join(u',');
            ASSERT_TRUE(Yes);
            Yes->click();
            WhenShown<QInputDialog>([&](QInputDialog& Input) {
                Seen << Input.windowTitle() + QStringLiteral(": ") + Input.textValue();
                Input.setTextValue(QStringLiteral("Jana"));
                Input.accept();
                WhenShown<QInputDialog>([&](QInputDialog& Query) {
                    Seen << Query.labelText() + QStringLiteral(": ") + Query.textValue();
                    Query.reject();
                });
            });
        });
    });
    borvik::report::Report Report;
    ASSERT_TRUE(Report.loadFromBytes(Xml).isOk());
    ASSERT_TRUE(Report.prepare().isOk());
    EXPECT_TRUE(Report.scriptMessages().empty()) << Report.scriptMessages().front().text.toStdString();
    // The question comes right after the message: as any box shown again
    // within a moment, it offers to stop the script too.
    EXPECT_EQ(Seen, QStringList({QStringLiteral("Pozor na sumy"), QStringLiteral("Potvrdenie: Nie,Zastaviť skript,Áno"),
                                 QStringLiteral("Meno: Eva"), QStringLiteral("Zadajte kód: A1")}));
    ASSERT_EQ(Report.pageCount(), 1);
    QStringList Printed;
    for (const auto& P : Report.prepared().pages.front().items)
        Printed << P.text;
    EXPECT_TRUE(Printed.contains(QStringLiteral("áno|Jana|zrušené"))) << Printed.join(u'/').toStdString();

}

// A stop asked for while a template's prompt is open (the script watch's
// "Zastaviť") closes the prompt and ends the script for the rest of the
// preparation: no further prompt, no further handler.
TEST(Startup, AStoppedTemplateScriptClosesItsPromptAndAsksNoMore)
{
    StartedProgram Program;

    const QString Script = QStringLiteral(
        "var I: Integer;\n"
        "procedure TitleBeforePrint(Sender: TfrxComponent);\n"
        "begin\n"
        "  ShowMessage('Pásmo');\n"
        "end;\n"
        "begin\n"
        "  for I := 1 to 3 do ShowMessage('Znova ' + IntToStr(I));\n"
        "end.");
    const QByteArray Xml = ScriptedTemplate(Script, QStringLiteral(R"(OnBeforePrint="TitleBeforePrint")"), QStringLiteral("Zostava"));
    QStringList Seen;
    QPointer<QMessageBox> Last;
    // Every prompt is recorded; the first is stopped, later ones (there
    // should be none) are answered so that the test ends either way.
    QTimer Poll;
    QObject::connect(&Poll, &QTimer::timeout, [&] {
        auto* Box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // The stopped prompt closes at its next look at its script.
        if (!Box || !Box->isVisible() || Last == Box)
            return;
        Last = Box;
        Seen << Box->text();
        if (Seen.size() == 1) {
            ASSERT_TRUE(borvik::script::currentScriptRun());
            borvik::script::currentScriptRun()->requestStop();
        } else {
            Box->buttons().value(0)->click();
        }
    });
    Poll.start(10);
    borvik::report::Report Report;
    ASSERT_TRUE(Report.loadFromBytes(Xml).isOk());
    ASSERT_TRUE(Report.prepare().isOk());
    EXPECT_EQ(Seen, QStringList{QStringLiteral("Znova 1")});
    ASSERT_EQ(Report.scriptMessages().size(), 1u);
    EXPECT_EQ(Report.scriptMessages().front().text, QStringLiteral("Script stopped"));
    EXPECT_EQ(Report.pageCount(), 1);

}

// A template's script learns the cache folder from [ImagePath]; it must
// not write there (the web synchronisation uploads what it finds), nor
// over another template or the settings, nor through a link out of the
// folder it may write: only its own folder, the export cache.
TEST(Startup, TemplateScriptsWriteOnlyIntoTheirOwnFolder)
{
    StartedProgram Program;
    QTemporaryDir Elsewhere;
    const QString Outside = Elsewhere.filePath(QStringLiteral("contract.txt"));
    {
        QFile F(Outside);
        ASSERT_TRUE(F.open(QIODevice::WriteOnly));
        F.write("signed");
    }
    const QString Own = ExportCacheFolder();
    ASSERT_FALSE(Own.isEmpty());
    ASSERT_TRUE(QFile::link(Outside, Own + QStringLiteral("linked.txt")));
    ASSERT_EQ(::link(QFile::encodeName(Outside).constData(), QFile::encodeName(Own + QStringLiteral("second-name.txt")).constData()), 0);
    const QString Web = Program.Api.AppPath() + QStringLiteral("Cache/web/");
    const QString Templates = Program.Api.AppDataPath() + QStringLiteral("USER DATA/demo/Reports/");
    ASSERT_TRUE(QDir().mkpath(Web) && QDir().mkpath(Templates));
    const struct {
        QString Path;
        bool Written;
    } Cases[] = {
        {Web + QStringLiteral("evil.html"), false},
        {Templates + QStringLiteral("company_card.fr3"), false},
        {Program.Api.AppDataPath() + QStringLiteral("settings.json"), false},
        {Own + QStringLiteral("linked.txt"), false},
        {Own + QStringLiteral("second-name.txt"), false},
        {Own + QStringLiteral("report.csv"), true},
    };
    QString Calls;
    for (const auto& Case : Cases)
        Calls += QStringLiteral("  Save('%1');\n").arg(Case.Path);
    const QString Script = QStringLiteral("var L: TStringList; R: String;\n"
                                          "procedure Save(const F: String);\nbegin\n"
                                          "  try\n    L.SaveToFile(F);\n    R := R + 'written|';\n"
                                          "  except\n    R := R + ExceptionMessage + '|';\n  end;\nend;\n"
                                          "begin\n  L := TStringList.Create;\n  L.Add('<script>evil</script>');\n%1"
                                          "  Set('Said', '''' + R + '''');\nend.")
                               .arg(Calls);
    borvik::report::Report Report;
    ASSERT_TRUE(Report.loadFromBytes(ScriptedTemplate(Script, QString(), QStringLiteral("[Said]"))).isOk());
    ASSERT_TRUE(Report.prepare().isOk());
    ASSERT_EQ(Report.pageCount(), 1);
    const QStringList Said = Report.prepared().pages.front().items.value(0).text.split(u'|');
    ASSERT_EQ(Said.size(), int(std::size(Cases)) + 1) << Said.join(u'\n').toStdString();
    for (size_t I = 0; I < std::size(Cases); ++I) {
        SCOPED_TRACE(Cases[I].Path.toStdString());
        if (Cases[I].Written) {
            EXPECT_EQ(Said[qsizetype(I)], QStringLiteral("written"));
            EXPECT_TRUE(QFile::exists(Cases[I].Path));
        } else {
            EXPECT_EQ(Said[qsizetype(I)], QStringLiteral("Skript šablóny zostavy nesmie zapisovať do súboru %1: "
                                                         "zapisovať smie len do svojho priečinka %2.")
                                              .arg(Cases[I].Path, Own));
        }
    }
    EXPECT_FALSE(QFile::exists(Web + QStringLiteral("evil.html")));
    EXPECT_FALSE(QFile::exists(Templates + QStringLiteral("company_card.fr3")));
    QFile Contract(Outside);
    ASSERT_TRUE(Contract.open(QIODevice::ReadOnly));
    EXPECT_EQ(Contract.readAll(), "signed");
    QFile::remove(Own + QStringLiteral("linked.txt"));
    QFile::remove(Own + QStringLiteral("second-name.txt"));
    QFile::remove(Own + QStringLiteral("report.csv"));
}

// A template that shows its dialog page again every time it is closed:
// from the second time on the stop window comes with it, within reach over
// the modal page, and its button ends the script; the report then goes on.
TEST(Startup, ADialogPageShownAgainAndAgainBringsTheStopWindow)
{
    StartedProgram Program;
    const QString Script = QStringLiteral("begin\n  while True do\n    Ask.ShowModal;\nend.");
    QByteArray Xml = ScriptedTemplate(Script, QString(), QStringLiteral("Zostava"));
    Xml.replace("<TfrxReportPage", R"(<TfrxDialogPage Name="Ask" Caption="Výber" ClientWidth="200" ClientHeight="100">
    <TfrxButtonControl Name="Ok" Left="60" Top="60" Width="75" Height="25" Caption="OK" ModalResult="1"/>
  </TfrxDialogPage>
  <TfrxReportPage)");
    borvik::report::Report Report;
    ASSERT_TRUE(Report.loadFromBytes(Xml).isOk());
    Report.setDialogHandler([](borvik::report::DialogPage& Page) { return ShowReportDialog(nullptr, Page); });
    int Closed = 0;
    bool Reached = false, Stopped = false;
    QPointer<QDialog> Last;
    QTimer Poll;
    QObject::connect(&Poll, &QTimer::timeout, [&] {
        auto* Dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!Dialog || !Dialog->isVisible() || Dialog->objectName() != u"Ask")
            return;
        if (Stopped) {
            Dialog->accept(); // the report's own showing of the page, after the script
            return;
        }
        if (QWidget* Watch = ScriptWatchWindow(); Watch && Watch->isVisible()) {
            auto* Stop = Watch->findChild<QPushButton*>(QStringLiteral("ScriptStop"));
            ASSERT_TRUE(Stop);
            // A click as the person makes it, through the window system: a
            // window the modal page blocks would not get it.
            QTest::mouseClick(Watch->window()->windowHandle(), Qt::LeftButton, {},
                              Stop->mapTo(Watch->window(), Stop->rect().center()));
            Reached = borvik::script::currentScriptRun() && borvik::script::currentScriptRun()->stopRequested();
            Stopped = true;
            if (!Reached) // blocked: end it all the same, so that the test ends
                borvik::script::currentScriptRun()->outermost()->requestStop();
            return;
        }
        if (Dialog == Last)
            return;
        Last = Dialog;
        if (++Closed > 20) {
            Stopped = true;
            borvik::script::currentScriptRun()->outermost()->requestStop();
            return;
        }
        Dialog->reject();
    });
    Poll.start(10);
    const borvik::report::Status Prepared = Report.prepare();
    Poll.stop();
    EXPECT_TRUE(Prepared.isOk()) << Prepared.error.toStdString();
    EXPECT_TRUE(Reached);
    EXPECT_LE(Closed, 2);
    ASSERT_EQ(Report.scriptMessages().size(), 1u);
    EXPECT_EQ(Report.scriptMessages().front().text, QStringLiteral("Script stopped"));
    EXPECT_EQ(Report.scriptMessages().front().line, 3);
    EXPECT_EQ(Report.pageCount(), 1);
}

// The login window comes first: the main window, hidden until the login
// succeeds, is built only once the login window has painted (the icon sheets
// are read from then on too), and never when the login window is closed
// before.
TEST(Startup, TheMainWindowIsBuiltAfterTheLoginWindowHasPainted)
{
    TCrmApi Api;
    ScopedCrmApi Installed(&Api);
    QPointer<TFormMain> Main;
    int Built = 0;
    bool PaintedFirst = false;
    qsizetype LoadersFirst = 0;
    QPointer<TLoginForm> Login = new TLoginForm([&] {
        ++Built;
        PaintedFirst = Login && Login->isVisible() && !Login->visibleRegion().isEmpty();
        LoadersFirst = Login->findChildren<TImgThread*>().size();
        Main = new TFormMain;
        return Main.data();
    });
    Login->show();
    // Nor are the icon sheets read before: they start with the main window.
    EXPECT_EQ(Built, 0);
    EXPECT_EQ(Login->findChildren<TImgThread*>().size(), 0);
    QTRY_COMPARE(Built, 1);
    EXPECT_TRUE(PaintedFirst);
    EXPECT_EQ(LoadersFirst, 2);
    QTRY_COMPARE(Login->ImgDone, 2);
    ASSERT_TRUE(Main);
    EXPECT_FALSE(Main->isVisible());
    EXPECT_EQ(Login->MainWindow(), Main.data());
    EXPECT_EQ(Built, 1);
    Login->CloseApplication = false;
    delete Login.data();
    delete Main.data();

    // Closed at once (Escape, the cancel button): the program ends, and the
    // main window that would have ended it is never built.
    Login = new TLoginForm([&] {
        ++Built;
        return new TFormMain;
    });
    Login->show();
    Login->close();
    EXPECT_TRUE(borvik::ShutdownRequested());
    borvik::ResetShutdownForTests();
    QTest::qWait(50);
    EXPECT_EQ(Built, 1);
    EXPECT_FALSE(Login);
}
