#include "report/runner/ReportEditor.h"

#include "api/CrmApi.h"
#include "report/runner/PrintForm.h"
#include "report/runner/ReportUi.h"
#include "report/view/ReportPreview.h"

#include <Qsci/qscilexerxml.h>
#include <Qsci/qsciscintilla.h>

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

TReportEditor::TReportEditor(TPrintForm* Form, QWidget* Parent)
    : QDialog(Parent)
    , FForm(Form)
{
    setWindowTitle(QStringLiteral("Report designer - ") + Form->ReportCaption());
    resize(1200, 800);
    FFileName = Form->Report().fileName();
    if (FFileName.isEmpty())
        FFileName = Form->TemplateFileName();

    FEditor = new QsciScintilla(this);
    auto* lexer = new QsciLexerXML(FEditor);
    FEditor->setLexer(lexer);
    FEditor->setUtf8(true);
    FEditor->setMarginType(0, QsciScintilla::NumberMargin);
    FEditor->setMarginWidth(0, QStringLiteral("00000"));
    FEditor->setAutoIndent(true);
    FPreview = new borvik::report::ReportPreview(this);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->addWidget(FEditor);
    splitter->addWidget(FPreview);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 1);

    FStatus = new QLabel(this);
    auto* save = new QPushButton(TranslateText(QStringLiteral("Uložiť")), this);
    auto* refresh = new QPushButton(TranslateText(QStringLiteral("Náhľad")), this);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    connect(save, &QPushButton::clicked, this, [this] { Save(); });
    connect(refresh, &QPushButton::clicked, this, [this] { RefreshPreview(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(FStatus, 1);
    buttons->addWidget(refresh);
    buttons->addWidget(save);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter, 1);
    layout->addLayout(buttons);

    FTimer = new QTimer(this);
    FTimer->setSingleShot(true);
    FTimer->setInterval(600);
    connect(FTimer, &QTimer::timeout, this, [this] { RefreshPreview(); });

    QString text;
    const QByteArray bytes = Form->Report().templateBytes();
    if (!bytes.isEmpty()) {
        text = QString::fromUtf8(bytes);
    } else if (QFile f(FFileName); !FFileName.isEmpty() && f.open(QIODevice::ReadOnly)) {
        text = QString::fromUtf8(f.readAll());
    }
    SetText(text);
    connect(FEditor, &QsciScintilla::textChanged, FTimer, qOverload<>(&QTimer::start));
    if (!text.isEmpty())
        RefreshPreview();
}

TReportEditor::~TReportEditor() = default;

QString TReportEditor::Text() const
{
    return FEditor->text();
}

void TReportEditor::SetText(const QString& Text)
{
    FEditor->setText(Text);
}

QString TReportEditor::StatusText() const
{
    return FStatus->text();
}

bool TReportEditor::RefreshPreview()
{
    FTimer->stop();
    borvik::report::Report& report = FForm->Report();
    borvik::report::Status s = report.loadFromBytes(Text().toUtf8());
    if (s.isOk())
        s = report.prepare(true);
    if (!s.isOk()) {
        FStatus->setText(s.error);
        return false;
    }
    FPreview->setReport(report.prepared());
    FStatus->setText(report.warnings().join(QStringLiteral("; ")));
    return true;
}

bool TReportEditor::Save()
{
    QSaveFile f(FFileName);
    const QByteArray bytes = Text().toUtf8();
    if (FFileName.isEmpty() || !f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        const QString why = FFileName.isEmpty() ? QStringLiteral("no file name") : f.errorString();
        FStatus->setText(QStringLiteral("Can't save the template: ") + why);
        if (const auto& show = ReportUi().ShowMessage)
            show(this, FStatus->text());
        return false;
    }
    FStatus->setText(TranslateText(QStringLiteral("Uložené")) + QStringLiteral(": ") + FFileName);
    return true;
}

void RunReportDesigner(TPrintForm* Form)
{
    if (!Form)
        return;
    TReportEditor editor(Form, Form->isVisible() ? Form : nullptr);
    if (const auto& run = ReportUi().RunModal)
        run(&editor);
}
