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
#include "shell/Startup.h"
#include "support/WhenShown.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

TEST(Startup, FillsEveryHook)
{
    // A clean slate: whatever an earlier test left is gone.
    TScopedScriptServices Clean{TScriptServices{}};
    borvik::script::setScriptWatch({});
    borvik::report::setTextLookup(nullptr);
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
    const auto Watch = borvik::script::scriptWatch();
    EXPECT_TRUE(Watch.running && Watch.finished);
    const auto Writes = borvik::script::confinedWrites();
    EXPECT_EQ(Writes.folders.size(), 3);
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
    EXPECT_EQ(Seen, QStringList({QStringLiteral("Pozor na sumy"), QStringLiteral("Potvrdenie: Nie,Áno"),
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
