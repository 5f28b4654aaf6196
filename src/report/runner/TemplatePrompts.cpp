#include "report/runner/TemplatePrompts.h"

#include "api/CrmApi.h"
#include "report/kinds/DialogPage.h"
#include "report/ScriptPrompts.h"
#include "script/host/GuiThread.h"
#include "script/host/ScriptWatch.h"
#include "gui/CrmTheme.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include <algorithm>
#include <iterator>
#include <vector>

namespace {

// Over the window the user works in, and modal to it alone: the script
// watch's "Zastaviť" stays within reach while the prompt is open.
QWidget* PromptOwner()
{
    QWidget* Over = QApplication::activeModalWidget();
    if (!Over)
        Over = QApplication::activeWindow();
    return Over == ScriptWatchWindow() ? nullptr : Over;
}

// Runs the dialog as a stop point of its script (ScriptWatch.h): a stop
// asked for the script closes it, as cancelled. The dialog is held by a
// guard: a window that goes while it is open takes it along.
template <class D>
int RunPrompt(const QPointer<D>& Dialog)
{
    Dialog->setWindowModality(Qt::WindowModal);
    return ExecScriptModal(*Dialog);
}

void Message(const QString& Text)
{
    OnGuiThread([&] {
        const QPointer<QMessageBox> Box =
            new QMessageBox(QMessageBox::Information, QApplication::applicationDisplayName(), Text, QMessageBox::NoButton,
                            PromptOwner());
        Box->addButton(Tr("OK"), QMessageBox::AcceptRole);
        RunPrompt(Box);
        delete Box.data();
    });
}

int Question(const QString& Text, int Type, const QList<int>& Buttons)
{
    // The format's message types and buttons, in its numbering.
    struct Kind {
        const char* Caption;
        QMessageBox::Icon Icon;
    };
    static const Kind Kinds[] = {{"Upozornenie", QMessageBox::Warning},
                                 {"Chyba", QMessageBox::Critical},
                                 {"Informácia", QMessageBox::Information},
                                 {"Potvrdenie", QMessageBox::Question}};
    struct Button {
        const char* Text;
        QMessageBox::ButtonRole Role;
        int Result;
    };
    using namespace borvik::report;
    static const Button Known[] = {{"Áno", QMessageBox::YesRole, mrYes},
                                   {"Nie", QMessageBox::NoRole, mrNo},
                                   {"OK", QMessageBox::AcceptRole, mrOk},
                                   {"Zrušiť", QMessageBox::RejectRole, mrCancel},
                                   {"Prerušiť", QMessageBox::RejectRole, mrAbort},
                                   {"Opakovať", QMessageBox::AcceptRole, mrRetry},
                                   {"Ignorovať", QMessageBox::AcceptRole, mrIgnore}};
    return OnGuiThread([&] {
        const bool Typed = Type >= 0 && Type < int(std::size(Kinds));
        const QPointer<QMessageBox> Box =
            new QMessageBox(Typed ? Kinds[Type].Icon : QMessageBox::NoIcon,
                            Typed ? Tr(Kinds[Type].Caption) : QApplication::applicationDisplayName(), Text,
                            QMessageBox::NoButton, PromptOwner());
        std::vector<std::pair<QPushButton*, int>> Added;
        for (int B = 0; B < int(std::size(Known)); ++B)
            if (Buttons.contains(B))
                Added.emplace_back(Box->addButton(Tr(Known[B].Text), Known[B].Role), Known[B].Result);
        // A question without buttons of its own is only read.
        if (Added.empty())
            Added.emplace_back(Box->addButton(Tr("OK"), QMessageBox::AcceptRole), mrOk);
        // Escape answers the way out the question offers.
        for (int Out : {mrCancel, mrNo, mrAbort, mrOk})
            if (auto It = std::find_if(Added.begin(), Added.end(), [Out](const auto& A) { return A.second == Out; });
                It != Added.end()) {
                Box->setEscapeButton(It->first);
                break;
            }
        RunPrompt(Box);
        int Answer = mrCancel;
        if (Box)
            for (const auto& [Button, Result] : Added)
                if (Box->clickedButton() == Button)
                    Answer = Result;
        delete Box.data();
        return Answer;
    });
}

bool Input(const QString& Caption, const QString& Prompt, QString& Value)
{
    return OnGuiThread([&] {
        const QPointer<QInputDialog> Dialog = new QInputDialog(PromptOwner());
        Dialog->setWindowTitle(Caption);
        Dialog->setLabelText(Prompt);
        Dialog->setTextValue(Value);
        Dialog->setOkButtonText(Tr("OK"));
        Dialog->setCancelButtonText(Tr("Zrušiť"));
        const bool Ok = RunPrompt(Dialog) == QDialog::Accepted && Dialog;
        if (Ok)
            Value = Dialog->textValue();
        delete Dialog.data();
        return Ok;
    });
}

} // namespace

void InstallTemplatePrompts()
{
    borvik::report::setScriptPrompts({&Message, &Question, &Input});
}
