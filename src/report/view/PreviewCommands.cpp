#include "report/view/PreviewCommands.h"

#include "report/EngineText.h"

#include <QAction>
#include <QMenu>

namespace borvik::report {

namespace {

constexpr PreviewCommandItem kCommands[] = {
    {PreviewCommand::Print, "Tlač", true},
    {PreviewCommand::Pdf, "Export do PDF", true},
    {PreviewCommand::PdfArchive, "Export do PDF (experimentálny)", true},
    {PreviewCommand::Xls, "Export do Excel formátu", true},
    {PreviewCommand::Xlsx, "Export do Excel 2007 +", true},
    {PreviewCommand::Word, "Export do Word-u", false},
};

PreviewCommandRunner& runnerSlot()
{
    static PreviewCommandRunner runner;
    return runner;
}

} // namespace

std::span<const PreviewCommandItem> previewCommands()
{
    return kCommands;
}

void setPreviewCommandRunner(PreviewCommandRunner runner)
{
    runnerSlot() = std::move(runner);
}

const PreviewCommandRunner& previewCommandRunner()
{
    return runnerSlot();
}

void addPreviewCommands(QMenu* menu, const std::function<void(PreviewCommand)>& run)
{
    for (const PreviewCommandItem& item : kCommands) {
        QAction* action = menu->addAction(engineText(QString::fromUtf8(item.caption)));
        action->setVisible(item.visible);
        QObject::connect(action, &QAction::triggered, menu, [run, command = item.command] { run(command); });
    }
}

} // namespace borvik::report
