/*
 * Edits one memo's text in a modal dialog with helper menus above it. The constructor builds four
 * popup tool buttons. Their actions either insert a bracketed expression at the cursor through
 * insert(), or pick a display format through setFormat(), which stores the kind and format string
 * and redraws the label through showFormat(). Text arrives with CR LF breaks, is edited with
 * single LF breaks, and text() turns them back into CR LF. The same preset list fills the format
 * menu and lets showFormat() turn a kind/format pair back into a caption.
 */
#include "report/designer/MemoEditor.h"
#include "report/designer/DesignerUi.h"

#include "api/CrmApi.h"
#include "report/designer/DataTree.h"
#include "gui/CrmTheme.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace borvik::report {

// Each preset is a caption, a format kind and a format string. showFormat() matches the current
// kind and string against this list, so only a pair listed here is shown by its caption.
QList<TMemoTextEditor::FormatPreset> TMemoTextEditor::formatPresets()
{
    return {
        {QStringLiteral("Bez formátu"), QStringLiteral("fkText"), QString()},
        {QStringLiteral("Číslo, 2 desatinné miesta"), QStringLiteral("fkNumeric"), QStringLiteral("%2.2n")},
        {QStringLiteral("Celé číslo"), QStringLiteral("fkNumeric"), QStringLiteral("%2.0n")},
        {QStringLiteral("Mena"), QStringLiteral("fkNumeric"), QStringLiteral("%2.2m")},
        {QStringLiteral("Dátum"), QStringLiteral("fkDateTime"), QStringLiteral("dd.mm.yyyy")},
        {QStringLiteral("Dátum a čas"), QStringLiteral("fkDateTime"), QStringLiteral("dd.mm.yyyy hh:nn")},
        {QStringLiteral("Áno / nie"), QStringLiteral("fkBoolean"), QStringLiteral("nie,áno")},
    };
}

TMemoTextEditor::TMemoTextEditor(const QString& text, const QString& formatKind, const QString& formatString,
                                 const QMap<QString, QStringList>& fields, const QStringList& variables,
                                 const QString& dataBand, QWidget* parent)
    : QDialog(parent), FKind(formatKind), FFormat(formatString)
{
    setWindowTitle(Tr("Text objektu"));
    resize(560, 360);
    FEdit = new QPlainTextEdit(this);
    QString shown = text;
    // The editor works with single LF breaks, and text() restores CR LF. For example, "a\r\nb" is
    // shown as "a\nb".
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    FEdit->setPlainText(shown);
    // Tab moves focus out of the editor instead of typing a tab character.
    FEdit->setTabChangesFocus(true);

    // Each helper is a tool button whose menu opens on a plain press. The menu is a child of its
    // button.
    auto button = [this](const char* caption) {
        auto* b = new QToolButton(this);
        b->setText(Tr(caption));
        b->setPopupMode(QToolButton::InstantPopup);
        b->setMenu(new QMenu(b));
        return b;
    };
    QToolButton* field = button("Vložiť pole");
    field->setObjectName(QStringLiteral("fieldButton"));
    // One submenu per data set, with one action per field. Data set Orders and field Total insert
    // [Orders."Total"].
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        QMenu* source = field->menu()->addMenu(it.key());
        for (const QString& f : it.value())
            source->addAction(f, this, [this, ds = it.key(), f] { insert(QStringLiteral("[%1.\"%2\"]").arg(ds, f)); });
    }
    QToolButton* variable = button("Premenná");
    // The caller's variables come first, followed by the system variables. Each is inserted as
    // [name].
    for (const QString& v : variables + TDataTree::systemVariables())
        variable->menu()->addAction(v, this, [this, v] { insert(QLatin1Char('[') + v + QLatin1Char(']')); });

    QToolButton* function = button("Funkcia");
    // Aggregates name MasterData1 when the caller gives no data band.
    const QString band = dataBand.isEmpty() ? QStringLiteral("MasterData1") : dataBand;
    // Each of SUM, AVG, MIN and MAX gets a submenu listing every field. SUM on Orders.Total over
    // MasterData1 inserts [SUM(<Orders."Total">, MasterData1)].
    for (const char* aggregate : {"SUM", "AVG", "MIN", "MAX"}) {
        QMenu* menu = function->menu()->addMenu(QString::fromLatin1(aggregate));
        for (auto it = fields.cbegin(); it != fields.cend(); ++it)
            for (const QString& f : it.value())
                menu->addAction(QStringLiteral("%1.%2").arg(it.key(), f), this, [=, this] {
                    insert(QStringLiteral("[%1(<%2.\"%3\">, %4)]").arg(QString::fromLatin1(aggregate), it.key(), f, band));
                });
    }
    // COUNT counts the rows of the same band the aggregates use.
    function->menu()->addAction(QStringLiteral("COUNT"), this,
                                [this, band] { insert(QStringLiteral("[COUNT(%1)]").arg(band)); });
    // IIF and the two Format functions insert templates whose placeholders in angle brackets the
    // user replaces.
    function->menu()->addAction(QStringLiteral("IIF"), this,
                                [this] { insert(QStringLiteral("[IIF(<podmienka>, 'áno', 'nie')]")); });
    function->menu()->addAction(QStringLiteral("FormatFloat"), this,
                                [this] { insert(QStringLiteral("[FormatFloat('#,##0.00', <hodnota>)]")); });
    function->menu()->addAction(QStringLiteral("FormatDateTime"), this,
                                [this] { insert(QStringLiteral("[FormatDateTime('dd.mm.yyyy', <Date>)]")); });

    QToolButton* format = button("Formát");
    format->setObjectName(QStringLiteral("formatButton"));
    // Captions are translated for the menu, but setFormat() receives the untranslated kind and
    // format string.
    for (const FormatPreset& p : formatPresets())
        format->menu()->addAction(TranslateText(p.caption), this, [this, p] { setFormat(p.kind, p.format); });
    FFormatLabel = new QLabel(this);

    auto* tools = new QHBoxLayout;
    tools->addWidget(field);
    tools->addWidget(variable);
    tools->addWidget(function);
    tools->addWidget(format);
    // The label gets stretch factor 1, so it takes the spare width of the row.
    tools->addWidget(FFormatLabel, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(Tr("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(Tr("Zrušiť"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(tools);
    layout->addWidget(FEdit, 1);
    layout->addWidget(buttons);
    // Runs only after FFormatLabel exists, so the label shows the format passed to the
    // constructor.
    showFormat();
    FEdit->setFocus();
}

// Converts every LF back to CR LF. replace() works on the temporary copy returned by
// toPlainText().
QString TMemoTextEditor::text() const
{
    // Templates keep line breaks as CR LF.
    return FEdit->toPlainText().replace(QLatin1Char('\n'), QLatin1String("\r\n"));
}

void TMemoTextEditor::insert(const QString& text)
{
    // The text goes in through the editor's cursor. Focus comes back to the editor because the
    // menu click took it.
    FEdit->insertPlainText(text);
    FEdit->setFocus();
}

// Takes any kind and string without checking them; the label then shows the raw string if no
// preset matches.
void TMemoTextEditor::setFormat(const QString& kind, const QString& format)
{
    FKind = kind;
    FFormat = format;
    showFormat();
}

// The last matching preset sets the caption. Without a match, an empty kind or fkText shows the
// "Bez formátu" caption, and any other kind shows the raw string: fkNumeric with "%3.1n" shows
// "%3.1n".
void TMemoTextEditor::showFormat()
{
    QString caption;
    for (const FormatPreset& p : formatPresets())
        if (p.kind == FKind && p.format == FFormat)
            caption = TranslateText(p.caption);
    if (caption.isEmpty())
        caption = FKind.isEmpty() || FKind == u"fkText" ? TranslateText(QStringLiteral("Bez formátu")) : FFormat;
    FFormatLabel->setText(Tr("Formát zobrazenia: %1").arg(caption));
}

} // namespace borvik::report
