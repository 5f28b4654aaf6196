/*
 * Implements the bound combo box: it fills its items from a single lookup list or from a named
 * list of a multi-selector, stores each row's ID, description and colour as item data, and turns
 * the selection into SQL fragments for insert, update and search. Both selector links call Refill
 * whenever their list changes, and Refill keeps the chosen ID across reloads. GetData loads a
 * record's value and records the shown text as the baseline. Stored values that the list lacks
 * become extra items flagged with KeptRole, dropped again on the next load or new record. A row
 * delegate and paintEvent draw the flat look.
 */
#include "core/CrmComboBox.h"

#include "api/ApiRoutines.h"
#include "api/CrmDataSet.h"
#include "core/CrmSelector.h"
#include "gui/CrmTheme.h"
#include "logic/CrmEditLogic.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QSignalBlocker>
#include <QLineEdit>
#include <QPainter>
#include <QStyle>
#include <QStyledItemDelegate>

namespace {

const QString kNull = QStringLiteral("NULL");
const QColor kRowText(0x20, 0x1F, 0x35);
const QColor kRowSelected(0xE2, 0xEA, 0xFD);
const QColor kChevron(0x60, 0x60, 0x60);

// Rows of the drop-down list: flat colours, the value in bold and the grey
// description beside it when the row has one.
class TComboRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Hovered rows get the same highlight as the selected one.
        const bool selected = option.state & (QStyle::State_Selected | QStyle::State_MouseOver);
        p->save();
        p->fillRect(option.rect, selected ? kRowSelected : QColor(Qt::white));
        const QVariant color = index.data(TCrmComboBox::ColorRole);
        // A row's own colour is used only when the row is not highlighted; rows without ColorRole
        // use the default text colour.
        p->setPen(selected || !color.isValid() ? kRowText : color.value<QColor>());
        const QString text = index.data(Qt::DisplayRole).toString();
        const QString description = index.data(TCrmComboBox::DescriptionRole).toString();
        if (description.isEmpty()) {
            p->drawText(option.rect.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
        } else {
            QFont bold = option.font;
            bold.setBold(true);
            p->setFont(bold);
            const QRect r = option.rect.adjusted(4, 0, 0, 0);
            p->drawText(r, Qt::AlignLeft | Qt::AlignVCenter, text);
            // Measured with the bold font because the value was drawn in it; the description then
            // starts 4 pixels after the value.
            const int width = QFontMetrics(bold).horizontalAdvance(text);
            p->setFont(option.font);
            p->setPen(CrmColorGrayText);
            p->drawText(r.adjusted(width + 4, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, description);
        }
        p->restore();
    }
};

} // namespace

TCrmComboBox::TCrmComboBox(QWidget* parent)
    : QComboBox(parent)
    , FListLink(std::make_unique<TCrmSelectorLink>())
    , FMultiLink(std::make_unique<TCrmSelectorLink>())
    , FColor(palette().color(QPalette::Base))
{
    setFont(CrmFont());
    setMaxVisibleItems(15);
    setItemDelegate(new TComboRowDelegate(this));
    FLabel = new TSubLabel(this);
    // A change of either link's list refills the items.
    FListLink->OnActiveChange = [this](TCrmSelectorLink*) { Refill(); };
    FMultiLink->OnActiveChange = [this](TCrmSelectorLink*) { Refill(); };
    // csDropDown is not a list style, so a new combo starts editable.
    SetStyle(csDropDown);
}

TCrmComboBox::~TCrmComboBox()
{
    // Detaching must not refill a combo that is going away.
    FListLink->OnActiveChange = nullptr;
    FMultiLink->OnActiveChange = nullptr;
    FMultiLink->SetMultiSelector(nullptr);
    FListLink->SetCrmSelector(nullptr);
    // FLabel is a QPointer, so when the label is already gone this deletes a null pointer and does
    // nothing.
    delete FLabel.data();
}

void TCrmComboBox::SetStyle(TComboBoxStyle style)
{
    FStyle = style;
    setEditable(!IsListStyle());
    update();
}

TCrmMultiSelector* TCrmComboBox::CrmMultiSelector() const
{
    return FMultiLink->MultiSelector();
}

void TCrmComboBox::SetCrmMultiSelector(TCrmMultiSelector* selector)
{
    FMultiLink->SetMultiSelector(selector);
}

void TCrmComboBox::SetCrmSelectorName(const QString& name)
{
    FSelectorName = name;
}

TCrmSelector* TCrmComboBox::CrmListSelector() const
{
    return FListLink->CrmSelector();
}

void TCrmComboBox::SetCrmListSelector(TCrmSelector* selector)
{
    FListLink->SetCrmSelector(selector);
}

TCrmSelector* TCrmComboBox::ActiveSelector() const
{
    // With a multi-selector set, the single list is not consulted here; the multi-selector's list
    // is looked up by FSelectorName.
    if (TCrmMultiSelector* multi = FMultiLink->MultiSelector())
        return multi->FindSelector(FSelectorName);
    return FListLink->CrmSelector();
}

void TCrmComboBox::SetCrmShowNull(bool v)
{
    FShowNull = v;
}

void TCrmComboBox::Refill()
{
    TCrmMultiSelector* multi = FMultiLink->MultiSelector();
    TCrmSelector* single = FListLink->CrmSelector();
    // No list at all: the items are cleared and no value is kept.
    if (!multi && !single) {
        clear();
        return;
    }
    // A reload of the lists (the gear button) must not blank the value of a
    // record that is open: saving it would write the empty selection. The
    // chosen ID is selected again, or kept as it is when the new list lacks it.
    const QString keptID = CrmDataValue();
    const QString keptText = currentText();
    // FillFrom clears first, so with both links set the single list fills last and its items are
    // the ones that remain.
    if (multi)
        FillFrom(multi->FindSelector(FSelectorName));
    if (single)
        FillFrom(single);
    // Only list styles reselect by ID; an empty ID (nothing or the null row chosen) leaves the
    // fresh list's default selection.
    if (keptID.isEmpty() || !IsListStyle())
        return;
    // Example: ID "7" chosen before the reload and present again selects its new row; when absent,
    // it is added back with its old caption through SelectKept.
    const int index = findData(keptID, IDRole);
    if (index >= 0)
        setCurrentIndex(index);
    else
        SelectKept(keptID, keptText);
}

void TCrmComboBox::FillFrom(TCrmSelector* list)
{
    clear();
    if (!list)
        return;
    // The null row comes first and carries no IDRole, so ValueLiteral writes NULL for it and
    // CrmDataValue returns empty.
    if (FShowNull) {
        addItem(CrmNullCaption);
        setCurrentIndex(0);
    }
    const int count = list->Count();
    for (int i = 0; i < count; ++i) {
        const TCrmSelectorItem* row = list->GetRow(i);
        addItem(list->GetRowText(i));
        const int index = this->count() - 1;
        // A row the list cannot give still gets an ID entry, an empty string, so its item has
        // valid IDRole data.
        setItemData(index, row ? row->ID : QString(), IDRole);
        if (row && !row->Description.isEmpty())
            setItemData(index, row->Description, DescriptionRole);
        if (row)
            setItemData(index, row->Color, ColorRole);
    }
    // Without a null row nothing is selected after a fill, so a record that sets no value shows an
    // empty box.
    if (!FShowNull)
        setCurrentIndex(-1);
}

QString TCrmComboBox::CrmDataValue() const
{
    const int index = currentIndex();
    // Without a selector the items carry no list IDs, so nothing counts as a data value.
    if (index < 0 || !ActiveSelector())
        return {};
    return itemData(index, IDRole).toString();
}

void TCrmComboBox::SetCrmDataValue(const QString& value)
{
    if (ActiveSelector() && IsListStyle()) {
        // Example: an unknown "42" gives index -1, so row 0 is chosen when a null row exists and
        // nothing otherwise; editable or unbound combos change no selection here.
        const int index = value.isEmpty() ? -1 : findData(value, IDRole);
        setCurrentIndex(index >= 0 ? index : (FShowNull && count() > 0 ? 0 : -1));
    }
    RawDataValue = value;
}

void TCrmComboBox::SelectKept(const QString& id, const QString& text)
{
    // Appended after the list's rows and flagged with KeptRole, so GetData and ClearForNew can
    // find and remove it again.
    addItem(text);
    const int index = count() - 1;
    setItemData(index, id, IDRole);
    setItemData(index, true, KeptRole);
    setCurrentIndex(index);
}

void TCrmComboBox::GetData(TCrmDataSet* DS)
{
    // Cleared first: only an ID the list lacks sets it again below.
    RawDataValue.clear();
    // No row set or no column: the selection and the baseline stay as they were.
    if (!DS || CrmDataField.isEmpty())
        return;
    // Values kept for the previous record are not this record's.
    for (int i = count() - 1; i >= 0; --i)
        if (itemData(i, KeptRole).toBool())
            removeItem(i);
    // Read as text whatever the column's type; the literal NULL is treated like an empty value
    // below.
    const QString value = DS->AsStringByName(CrmDataField);
    if (ActiveSelector() && CrmUseDataValue) {
        // An empty or NULL value picks the null row when one is shown, otherwise no row.
        if (value.isEmpty() || value == kNull) {
            setCurrentIndex(FShowNull && count() > 0 ? 0 : -1);
        } else {
            const int index = findData(value, IDRole);
            if (index >= 0 && !itemData(index, KeptRole).toBool()) {
                setCurrentIndex(index);
            } else {
                // An ID the list does not have (a row since deleted, a list
                // restricted to the user): shown as itself and written back
                // unchanged instead of being replaced by the first row.
                SelectKept(value, value);
                RawDataValue = value;
            }
        }
    } else if (!IsListStyle()) {
        const int index = value.isEmpty() ? -1 : findText(value, Qt::MatchExactly);
        setCurrentIndex(index);
        if (index < 0)
            setEditText(value); // typed text that is not in the list stays
    } else {
        // A list-style combo without a selector, or with CrmUseDataValue off, matches by caption;
        // an unmatched caption becomes a kept item with an empty ID.
        const int index = value.isEmpty() ? -1 : findText(value, Qt::MatchExactly);
        if (index >= 0)
            setCurrentIndex(index);
        else if (!value.isEmpty())
            SelectKept(QString(), value);
        else
            setCurrentIndex(-1);
    }
    // The baseline is the shown text, so IsChanged compares captions, not IDs.
    FBaseline = currentText();
}

void TCrmComboBox::ClearForNew()
{
    // Kept items belong to the record they were loaded for only.
    for (int i = count() - 1; i >= 0; --i)
        if (itemData(i, KeptRole).toBool())
            removeItem(i);
    if (isEditable())
        setEditText(QString());
    // A new record starts on the first item, which is the null row when one is shown.
    setCurrentIndex(count() > 0 ? 0 : -1);
}

QString TCrmComboBox::ValueLiteral() const
{
    QString value;
    // Editable combos write their text quoted, or NULL when it is empty.
    if (!IsListStyle()) {
        value = currentText().isEmpty() ? kNull : SqlQuoted(currentText());
    } else {
        const int index = currentIndex();
        if (index < 0) {
            value = kNull;
        } else if (ActiveSelector()) {
            const QVariant id = itemData(index, IDRole);
            value = id.isValid() ? SqlQuoted(id.toString()) : kNull; // the null row carries none
        } else {
            // Without a selector the caption itself is the value.
            value = SqlQuoted(itemText(index));
        }
    }
    // With CrmUseDataValue off, any non-empty shown text replaces the ID or NULL chosen above.
    if (!CrmUseDataValue && !currentText().isEmpty())
        value = SqlQuoted(currentText());
    return value;
}

QString TCrmComboBox::GetBeginInsertSQL()
{
    return CrmDataField;
}

QString TCrmComboBox::GetEndInsertSQL()
{
    // A combo not joined to a data object gives no value fragment.
    if (CrmDataField.isEmpty() || !FBinding.Data())
        return {};
    return ValueLiteral();
}

QString TCrmComboBox::GetUpdateSQL()
{
    if (CrmDataField.isEmpty() || !FBinding.Data())
        return {};
    return QLatin1Char(' ') + CrmDataField + QLatin1Char('=') + ValueLiteral();
}

QString TCrmComboBox::GetSearchSQL()
{
    // A custom search handler takes over completely: its condition is returned as it set it, even
    // when empty.
    if (CrmOnCustomSearch) {
        QString condition;
        CrmOnCustomSearch(this, condition);
        return condition;
    }
    if (CrmDataField.isEmpty())
        return {};
    if (IsListStyle()) {
        const QString id = CrmDataValue();
        // Nothing or the null row selected: no condition, so this column does not narrow the
        // search.
        if (id.isEmpty())
            return {};
        return QLatin1Char(' ') + CrmDataField + QStringLiteral(" = ") + SqlQuoted(id);
    }
    const QString text = currentText();
    if (text.isEmpty())
        return {};
    // Example: "ann" becomes the pattern %ann%; text that already holds a % is used as typed.
    const QString pattern = text.contains(QLatin1Char('%')) ? text : QLatin1Char('%') + text + QLatin1Char('%');
    return QLatin1Char(' ') + CrmDataField + QStringLiteral(" like ") + SqlQuoted(pattern);
}

QString TCrmComboBox::GetSQLValue() const
{
    // The report parameter panel gets the selected ID, or the shown text when data values are off,
    // in single quotes.
    return TCrmEditLogic::SingleQuoted(CrmUseDataValue ? CrmDataValue() : currentText());
}

// ------------------------------------------------------------ label & look

void TCrmComboBox::SetCrmLabelPosition(TSubLabelPosition v)
{
    FLabelPosition = v;
    FollowLabel();
}

void TCrmComboBox::SetCrmLabelSpacing(int v)
{
    FLabelSpacing = v;
    FollowLabel();
}

void TCrmComboBox::SetCrmRequired(bool v)
{
    if (FLabel)
        FLabel->SetRequired(v);
}

void TCrmComboBox::SetCrmColor(const QColor& color)
{
    FColor = color;
    update();
}

void TCrmComboBox::SetCrmThemeManager(TCrmThemeManager* manager)
{
    FThemeManager = manager;
    update();
}

void TCrmComboBox::FollowLabel()
{
    FollowControl(FLabel, this, FLabelPosition, FLabelSpacing, false);
}

bool TCrmComboBox::event(QEvent* e)
{
    const bool result = QComboBox::event(e);
    // Checked after the base class has handled the event, so the label follows the combo's new
    // state.
    if (MovesSubLabel(e->type()))
        FollowLabel();
    return result;
}

void TCrmComboBox::focusInEvent(QFocusEvent* e)
{
    QComboBox::focusInEvent(e);
    // Repainted because paintEvent draws the frame in a different colour while the combo has
    // focus.
    update();
}

void TCrmComboBox::focusOutEvent(QFocusEvent* e)
{
    QComboBox::focusOutEvent(e);
    update();
}

// Draws the whole control itself; the base class's painting is not called.
void TCrmComboBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QColor background = FColor;
    // Disabled (a form that cannot be saved): drawn as the read-only edits
    // beside it, never as a list that takes a choice.
    if (!isEnabled())
        background = FThemeManager ? palette().color(QPalette::Inactive, QPalette::Window) : CrmColorReadOnlyField;
    const QRect r = rect();
    p.fillRect(r, background);
    p.setPen(hasFocus() ? CrmColorFocusFrame : CrmColorFrame);
    p.drawRect(r.adjusted(0, 0, -1, -1));
    // A second frame one pixel inside, in the background colour, leaves a border one pixel wide.
    p.setPen(background);
    p.drawRect(r.adjusted(1, 1, -2, -2));

    const int buttonWidth = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // The button area spans the scroll bar width plus 2 pixels at the right edge, full height.
    const QRect button(r.width() - buttonWidth - 2, 0, buttonWidth + 2, r.height());
    p.fillRect(button.adjusted(1, 1, -1, -1), isEnabled() ? QColor(Qt::white) : background);
    const int x = button.center().x() - 4;
    const int y = button.center().y() - 2;
    p.setPen(kChevron);
    // Two mirrored rows of four short vertical strokes, stepping down one pixel each, form a
    // downward chevron centred in the button.
    for (int i = 0; i <= 3; ++i) {
        p.drawLine(x + i, y + i, x + i, y + i + 2);
        p.drawLine(x + 6 - i, y + i, x + 6 - i, y + i + 2);
    }

    // An editable combo shows its own line edit; only list styles have their text drawn here, in
    // the selected row's colour.
    if (!isEditable()) {
        const int index = currentIndex();
        const QVariant color = index >= 0 ? itemData(index, ColorRole) : QVariant();
        p.setPen(color.isValid() ? color.value<QColor>() : kRowText);
        p.setFont(font());
        p.drawText(QRect(4, 0, button.left() - 6, r.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   currentText());
    }
}

QStringList TCrmComboBox::CaptureShown() const
{
    // Index, text and RawDataValue, in the order RestoreShown reads them back.
    return {QString::number(currentIndex()), currentText(), RawDataValue};
}

void TCrmComboBox::RestoreShown(const QStringList& Shown)
{
    // Silently: the user's own choice is put back, not made again.
    const QSignalBlocker block(this);
    // A missing entry reads as index 0.
    setCurrentIndex(Shown.value(0).toInt());
    if (isEditable())
        setEditText(Shown.value(1));
    RawDataValue = Shown.value(2);
}
