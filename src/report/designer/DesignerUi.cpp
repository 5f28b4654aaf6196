/*
 * Implements the designer's dialog hooks and the font and number helpers that go with them.
 * ReportDesignerUi keeps one hook set, built once by DefaultUi from Qt dialogs and the font dialog
 * below, and ChooseFontValue reads it on each call, so hooks replaced in that set are what it
 * reaches. A font value goes through fontOfValue into the dialog and back through fontValueOf, and
 * PlainFontFamily strips foundry suffixes on both sides. DesignNumberText formats the designer's
 * numbers in the user's locale without group separators.
 */
#include "report/designer/DesignerUi.h"

#include "api/CrmApi.h"
#include "report/DesignCatalog.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// The font of a template object. Templates name the families of the
// machine they were made on: the family is offered and kept as named, with
// every style, and only drawing maps it to a face installed here. What the
// author does not touch comes back exactly as it went in.
class TReportFontDialog : public QDialog {
public:
    // Current is kept in FCurrent so Chosen can tell which fields the author actually edited; each
    // control's change signal redraws the sample.
    TReportFontDialog(const QFont& Current, QWidget* Parent)
        : QDialog(Parent)
        , FCurrent(Current)
    {
        setWindowTitle(TranslateText(QStringLiteral("Písmo")));
        FFamily = new QComboBox(this);
        FFamily->setObjectName(QStringLiteral("family"));
        // With the combo editable but NoInsert, a family that is not installed can be typed and
        // kept as text, yet it is never added to the list.
        FFamily->setEditable(true);
        FFamily->setInsertPolicy(QComboBox::NoInsert);
        FFamily->addItems(ReportFontFamilies(Current.family()));
        FFamily->setCurrentText(Current.family());
        FFamily->setMinimumWidth(240);
        FSize = new QDoubleSpinBox(this);
        FSize->setObjectName(QStringLiteral("size"));
        FSize->setRange(1, 400);
        FSize->setDecimals(1);
        FSize->setSuffix(QStringLiteral(" pt"));
        // The spin box starts from the rounded value ShownPoints gives, and Chosen compares
        // against that same value.
        FSize->setValue(ShownPoints(Current));
        // Builds one style checkbox with an object name and its starting state, wired so toggling
        // it redraws the sample.
        auto style = [this](const char* Name, const char* Caption, bool On) {
            auto* box = new QCheckBox(TranslateText(QString::fromUtf8(Caption)), this);
            box->setObjectName(QString::fromLatin1(Name));
            box->setChecked(On);
            connect(box, &QCheckBox::toggled, this, [this] { UpdateSample(); });
            return box;
        };
        FBold = style("bold", "Tučné", Current.bold());
        FItalic = style("italic", "Kurzíva", Current.italic());
        FUnderline = style("underline", "Podčiarknuté", Current.underline());
        FStrikeOut = style("strikeOut", "Prečiarknuté", Current.strikeOut());
        FSample = new QLabel(QStringLiteral("AaBbČčŠšŽž 123"), this);
        FSample->setObjectName(QStringLiteral("sample"));
        FSample->setMinimumHeight(60);
        FSample->setAlignment(Qt::AlignCenter);
        FSample->setFrameShape(QFrame::StyledPanel);
        connect(FFamily, &QComboBox::currentTextChanged, this, [this] { UpdateSample(); });
        connect(FSize, &QDoubleSpinBox::valueChanged, this, [this] { UpdateSample(); });

        auto* form = new QFormLayout;
        form->addRow(TranslateText(QStringLiteral("Písmo:")), FFamily);
        form->addRow(TranslateText(QStringLiteral("Veľkosť:")), FSize);
        auto* styles = new QHBoxLayout;
        for (QCheckBox* b : {FBold, FItalic, FUnderline, FStrikeOut})
            styles->addWidget(b);
        styles->addStretch(1);
        form->addRow(TranslateText(QStringLiteral("Štýl:")), styles);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        buttons->button(QDialogButtonBox::Ok)->setText(TranslateText(QStringLiteral("OK")));
        buttons->button(QDialogButtonBox::Cancel)->setText(TranslateText(QStringLiteral("Zrušiť")));
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        auto* layout = new QVBoxLayout(this);
        layout->addLayout(form);
        layout->addWidget(FSample, 1);
        layout->addWidget(buttons);
        UpdateSample();
    }

    // Starts from FCurrent, so any property of the font that the dialog has no control for comes
    // back unchanged.
    QFont Chosen() const
    {
        QFont f = FCurrent;
        // An empty field or the same family keeps FCurrent's family as it was, foundry suffix
        // included, so clearing the box cannot blank the font.
        const QString family = PlainFontFamily(FFamily->currentText().trimmed());
        if (!family.isEmpty() && family != FCurrent.family())
            f.setFamily(family);
        // The size shown is rounded: unchanged, the stored pixels stay.
        if (std::abs(FSize->value() - ShownPoints(FCurrent)) > 1e-6)
            f.setPixelSize(int(borvik::report::fontPixelsOfPoints(FSize->value())));
        // The four style flags are always written from the boxes, changed or not.
        f.setBold(FBold->isChecked());
        f.setItalic(FItalic->isChecked());
        f.setUnderline(FUnderline->isChecked());
        f.setStrikeOut(FStrikeOut->isChecked());
        return f;
    }

private:
    // A pixel-sized font is shown through fontPointsOfPixels; a point-sized one is rounded to a
    // tenth, e.g. 10.46 becomes 104.6, then 105, then 10.5.
    static double ShownPoints(const QFont& F)
    {
        return F.pixelSize() > 0 ? borvik::report::fontPointsOfPixels(F.pixelSize())
                                 : std::round(F.pointSizeF() * 10) / 10;
    }

    // Only the sample is clamped: a font with no pixel size is drawn at 13 pixels and anything
    // above 48 at 48, so a 72-pixel font cannot stretch the dialog.
    void UpdateSample()
    {
        QFont f = Chosen();
        f.setPixelSize(std::min(f.pixelSize() > 0 ? f.pixelSize() : 13, 48));
        FSample->setFont(f);
    }

    QFont FCurrent;
    QComboBox* FFamily;
    QDoubleSpinBox* FSize;
    QCheckBox* FBold;
    QCheckBox* FItalic;
    QCheckBox* FUnderline;
    QCheckBox* FStrikeOut;
    QLabel* FSample;
};

// Each hook runs a modal dialog and gives back the header's "cancelled" value (nullopt, an invalid
// colour, Cancel) when the dialog is dismissed.
TReportDesignerUi DefaultUi()
{
    TReportDesignerUi ui;
    ui.ChooseItem = [](QWidget* Parent, const QString& Title, const QString& Label, const QStringList& Items,
                       bool Editable) -> std::optional<QString> {
        QInputDialog dialog(Parent);
        dialog.setWindowTitle(Title);
        dialog.setLabelText(Label);
        dialog.setComboBoxItems(Items);
        dialog.setComboBoxEditable(Editable);
        dialog.setOkButtonText(TranslateText(QStringLiteral("OK")));
        dialog.setCancelButtonText(TranslateText(QStringLiteral("Zrušiť")));
        // Wide enough for its title and a field expression: the dialog's
        // layout fixes its size from its widgets, not from the dialog's.
        if (auto* combo = dialog.findChild<QComboBox*>())
            combo->setMinimumWidth(340);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return dialog.textValue();
    };
    // An invalid current colour, meaning none is set, opens the dialog on white.
    ui.ChooseColor = [](QWidget* Parent, const QColor& Current) {
        return QColorDialog::getColor(Current.isValid() ? Current : QColor(Qt::white), Parent);
    };
    ui.ChooseFont = [](QWidget* Parent, const QFont& Current) -> std::optional<QFont> {
        TReportFontDialog dialog(Current, Parent);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return dialog.Chosen();
    };
    ui.ShowMessage = [](QWidget* Parent, const QString& Text) {
        QMessageBox::information(Parent, QStringLiteral("CRM Borvik"), Text);
    };
    // The three answers map to three buttons, with Cancel as the default. Any result other than
    // the two named buttons, including closing the box, returns Cancel.
    ui.AskFileChanged = [](QWidget* Parent, const QString& FileName) {
        using A = TReportDesignerUi::FileChangedAnswer;
        QMessageBox box(QMessageBox::Warning, QStringLiteral("CRM Borvik"),
                        TranslateText(QStringLiteral("Šablónu medzitým uložil niekto iný: %1")).arg(FileName)
                            + QStringLiteral("\n\n")
                            + TranslateText(QStringLiteral(
                                "Prepísať ju vašimi zmenami, načítať ju znova (vaše zmeny sa stratia), alebo zrušiť?")),
                        QMessageBox::NoButton, Parent);
        QPushButton* overwrite = box.addButton(TranslateText(QStringLiteral("Prepísať")), QMessageBox::DestructiveRole);
        QPushButton* reload = box.addButton(TranslateText(QStringLiteral("Načítať znova")), QMessageBox::ResetRole);
        QPushButton* cancel = box.addButton(TranslateText(QStringLiteral("Zrušiť")), QMessageBox::RejectRole);
        box.setDefaultButton(cancel);
        box.exec();
        if (box.clickedButton() == overwrite)
            return A::Overwrite;
        if (box.clickedButton() == reload)
            return A::Reload;
        return A::Cancel;
    };
    return ui;
}

} // namespace

// For example, "Nimbus Sans [urw]" has " [" at index 11 and is cut to "Nimbus Sans". Because open
// must be above 0, a name that starts with " [" is left whole.
QString PlainFontFamily(const QString& Family)
{
    // The font database names a family found in several foundries
    // "Family [foundry]"; another machine knows it by its name alone.
    QString name = Family;
    if (name.endsWith(QLatin1Char(']')))
        if (const qsizetype open = name.lastIndexOf(QStringLiteral(" [")); open > 0)
            name.truncate(open);
    return name.trimmed();
}

// The common names stay on the list even when they are not installed, so a template's family can
// always be chosen again.
QStringList ReportFontFamilies(const QString& Current)
{
    // The families templates name most, whether installed here or not.
    QStringList out{QStringLiteral("Arial"), QStringLiteral("Tahoma"), QStringLiteral("Times New Roman"),
                    QStringLiteral("Courier New"), QStringLiteral("Verdana"), QStringLiteral("Calibri")};
    for (const QString& f : QFontDatabase::families())
        out << PlainFontFamily(f);
    if (!Current.isEmpty())
        out << PlainFontFamily(Current);
    // Duplicates are removed with case-sensitive matching, while the sort ignores case, so "arial"
    // and "Arial" would both stay, next to each other.
    out.removeDuplicates();
    std::sort(out.begin(), out.end(), [](const QString& A, const QString& B) { return A.compare(B, Qt::CaseInsensitive) < 0; });
    return out;
}

// Returns nullopt without asking when no font hook is installed. An empty value opens on the Arial
// 13-pixel default.
std::optional<QString> ChooseFontValue(QWidget* Parent, const QString& Value)
{
    const auto& choose = ReportDesignerUi().ChooseFont;
    if (!choose)
        return std::nullopt;
    const QFont current = borvik::report::fontOfValue(Value.isEmpty() ? QStringLiteral("Arial|13|0") : Value);
    const std::optional<QFont> f = choose(Parent, current);
    if (!f)
        return std::nullopt;
    // The family is stripped again because a hook may return a foundry-qualified name, for example
    // one picked from the combo's typed text or one returned by a test hook.
    QFont plain = *f;
    plain.setFamily(PlainFontFamily(f->family()));
    // OK without a change changes nothing (objects whose fonts differ keep
    // their own).
    const QString chosen = borvik::report::fontValueOf(plain);
    // The comparison is with fontValueOf(current), not with Value, so a stored value written in
    // another form that parses to the same font still counts as unchanged.
    if (chosen == borvik::report::fontValueOf(current))
        return std::nullopt;
    return chosen;
}

// Millimetres get two decimals, template pixels one.
int DesignDecimals(bool Millimetres) { return Millimetres ? 2 : 1; }

// With a comma decimal point and Trimmed, 12.5 at two decimals becomes "12,50" and then "12,5",
// while 3.0 becomes "3,00", then "3,", then "3".
QString DesignNumberText(double Value, int Decimals, bool Trimmed)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    QString text = locale.toString(Value, 'f', Decimals);
    const QString point = locale.decimalPoint();
    // The check for a decimal point keeps zero-decimal text such as "100" from losing its zeros.
    if (Trimmed && text.contains(point)) {
        while (text.endsWith(locale.zeroDigit()))
            text.chop(1);
        if (text.endsWith(point))
            text.chop(point.size());
    }
    // Not "-0,00" for a value a hair below zero.
    if (locale.toDouble(text) == 0 && text.startsWith(locale.negativeSign()))
        text.remove(0, locale.negativeSign().size());
    return text;
}

// The function-local static is built on first use and is the same object on every call, so a hook
// assigned into it is seen by all later callers.
TReportDesignerUi& ReportDesignerUi()
{
    static TReportDesignerUi ui = DefaultUi();
    return ui;
}
