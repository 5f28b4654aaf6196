#include "report/designer/RichTextEditor.h"

#include "api/CrmApi.h"
#include "report/Rtf.h"
#include "report/designer/DataTree.h"
#include "report/designer/DesignerUi.h"
#include "gui/CrmTheme.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace borvik::report {

namespace {

} // namespace

TRichTextEditor::TRichTextEditor(const QString& stored, const QMap<QString, QStringList>& fields,
                                 const QStringList& variables, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(Tr("Formátovaný text"));
    resize(640, 420);
    FEdit = new QTextEdit(this);
    FEdit->setAcceptRichText(true);
    QTextDocument document;
    if (readRtf(decodeRichText(stored), document))
        FEdit->setDocument(document.clone(FEdit));
    else
        FEdit->setPlainText(stored);

    auto* tools = new QHBoxLayout;
    auto toggle = [this, tools](const char* caption, const char* tip, auto apply) {
        auto* b = new QToolButton(this);
        b->setText(QString::fromUtf8(caption));
        b->setToolTip(Tr(tip));
        b->setCheckable(true);
        connect(b, &QToolButton::clicked, this, [this, apply](bool on) {
            QTextCharFormat f;
            apply(f, on);
            FEdit->mergeCurrentCharFormat(f);
            FEdit->setFocus();
        });
        tools->addWidget(b);
        return b;
    };
    toggle("B", "Tučné", [](QTextCharFormat& f, bool on) { f.setFontWeight(on ? QFont::Bold : QFont::Normal); });
    toggle("I", "Kurzíva", [](QTextCharFormat& f, bool on) { f.setFontItalic(on); });
    toggle("U", "Podčiarknuté", [](QTextCharFormat& f, bool on) { f.setFontUnderline(on); });
    auto* size = new QSpinBox(this);
    size->setRange(6, 72);
    size->setValue(10);
    size->setSuffix(QStringLiteral(" pt"));
    connect(size, &QSpinBox::valueChanged, this, [this](int v) {
        QTextCharFormat f;
        f.setFontPointSize(v);
        FEdit->mergeCurrentCharFormat(f);
    });
    tools->addWidget(size);
    auto* colour = new QToolButton(this);
    colour->setText(Tr("Farba"));
    connect(colour, &QToolButton::clicked, this, [this] {
        const QColor c = ReportDesignerUi().ChooseColor ? ReportDesignerUi().ChooseColor(this, FEdit->textColor())
                                                        : QColor();
        if (c.isValid())
            FEdit->setTextColor(c);
    });
    tools->addWidget(colour);
    for (const auto& [caption, tip, align] :
         {std::tuple{"⇤", "Vľavo", Qt::AlignLeft}, std::tuple{"↔", "Na stred", Qt::AlignHCenter},
          std::tuple{"⇥", "Vpravo", Qt::AlignRight}}) {
        auto* b = new QToolButton(this);
        b->setText(QString::fromUtf8(caption));
        b->setToolTip(Tr(tip));
        connect(b, &QToolButton::clicked, this, [this, align = align] { FEdit->setAlignment(align); });
        tools->addWidget(b);
    }
    auto* insert = new QToolButton(this);
    insert->setText(Tr("Vložiť pole"));
    insert->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(insert);
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        QMenu* source = menu->addMenu(it.key());
        for (const QString& f : it.value())
            source->addAction(f, this, [this, ds = it.key(), f] {
                FEdit->insertPlainText(QStringLiteral("[%1.\"%2\"]").arg(ds, f));
            });
    }
    QMenu* vars = menu->addMenu(Tr("Premenná"));
    for (const QString& v : variables + TDataTree::systemVariables())
        vars->addAction(v, this, [this, v] { FEdit->insertPlainText(QLatin1Char('[') + v + QLatin1Char(']')); });
    insert->setMenu(menu);
    tools->addWidget(insert);
    tools->addStretch(1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(Tr("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(Tr("Zrušiť"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(tools);
    layout->addWidget(FEdit, 1);
    layout->addWidget(buttons);
}

QString TRichTextEditor::rtf() const
{
    return QString::fromLatin1(writeRtf(*FEdit->document()));
}

} // namespace borvik::report
