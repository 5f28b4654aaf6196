/*
 * Builds and runs the advanced filter pop-up. TAdvGridFilter reads boxes of fields from the grid's
 * filter XML through TFilter and makes one input cell per field, keeping each input in FInputs and
 * each group's row layout in FGroupRows. Edits and TCheckComboBox picklists write into their
 * TFilterField (Text, Checked, CheckedTexts) on every change, so FilterButtonClick reads only
 * Filter to build the grid's query. ShowFor keeps one pop-up alive through g_current and sets
 * Grid, FilterXML and Selector before Build; Build runs once, guarded by FBuilt, whether ShowFor
 * or the show event calls it first.
 */
#include "forms/AdvGridFilter.h"

#include "api/CrmApi.h"
#include "core/CrmGrid.h"
#include "core/CrmSelector.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QDate>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QStylePainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Fixed height of every field cell and every group row, so group rows line up with the rows of the
// two-column boxes.
constexpr int RowHeight = 27;
// A QPointer nulls itself when the pop-up it holds is deleted (closing deletes it), so Current and
// ShowFor never see a freed pop-up.
QPointer<TAdvGridFilter> g_current;

QLabel* fieldLabel(const QString& text, int labelSpace, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    // labelSpace counts units of 8 pixels: 12 gives a 96-pixel label, and a negative value gives
    // width 0.
    l->setFixedWidth(std::max(0, labelSpace) * 8);
    l->setStyleSheet(QStringLiteral("color: #636465;"));
    return l;
}

// A section or group box: white, its caption bold grey at the top left.
QWidget* boxFrame(const QString& caption, QWidget* parent, QVBoxLayout*& body)
{
    auto* box = new QWidget(parent);
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(10, 15, 3, 0);
    v->setSpacing(2);
    auto* title = new QLabel(caption, box);
    QFont f(QStringLiteral("Tahoma"), 8);
    f.setBold(true);
    title->setFont(f);
    title->setStyleSheet(QStringLiteral("color: #666666;"));
    v->addWidget(title);
    // The caller adds its inputs to this same layout, below the caption.
    body = v;
    return box;
}

} // namespace

// ---- TCheckComboBox --------------------------------------------------------------

TCheckComboBox::TCheckComboBox(QWidget* parent)
    : QComboBox(parent), FModel(new QStandardItemModel(this))
{
    setModel(FModel);
    // The combo box's own menu delegate leaves the tick box out of an item's
    // size, so long items were cut off; the plain item delegate counts it.
    view()->setItemDelegate(new QStyledItemDelegate(view()));
    // The filter sees presses and releases on the list before the view does; eventFilter uses this
    // to tick items without closing the list.
    view()->viewport()->installEventFilter(this);
}

void TCheckComboBox::AddItem(const QString& text, const QString& id)
{
    auto* item = new QStandardItem(text);
    item->setData(id, Qt::UserRole);
    // Enabled and checkable but not selectable: the box shows the ticked texts, not a current
    // item.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    item->setData(Qt::Unchecked, Qt::CheckStateRole);
    FModel->appendRow(item);
}

void TCheckComboBox::SetChecked(int index, bool on)
{
    // An index out of range gives no item: nothing changes and OnChange is not called.
    if (QStandardItem* item = FModel->item(index)) {
        item->setData(on ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
        // Repaints so that paintEvent shows the new CheckedText.
        update();
        // Called on every valid index, even when the state does not change, so showInputs' loop
        // runs it once per item.
        if (OnChange)
            OnChange();
    }
}

bool TCheckComboBox::IsChecked(int index) const
{
    const QStandardItem* item = FModel->item(index);
    return item && item->data(Qt::CheckStateRole).toInt() == Qt::Checked;
}

QStringList TCheckComboBox::CheckedIDs() const
{
    QStringList ids;
    // IDs come in list order, not in the order they were ticked, so CheckedIDs and CheckedTexts
    // match index for index.
    for (int i = 0; i < FModel->rowCount(); ++i)
        if (IsChecked(i))
            ids << FModel->item(i)->data(Qt::UserRole).toString();
    return ids;
}

QStringList TCheckComboBox::CheckedTexts() const
{
    QStringList texts;
    for (int i = 0; i < FModel->rowCount(); ++i)
        if (IsChecked(i))
            texts << FModel->item(i)->text();
    return texts;
}

QString TCheckComboBox::CheckedText() const
{
    // With the first and third items ticked this gives "first, third"; with none ticked it is
    // empty.
    return CheckedTexts().join(QStringLiteral(", "));
}

QString TCheckComboBox::ItemID(int index) const
{
    const QStandardItem* item = FModel->item(index);
    return item ? item->data(Qt::UserRole).toString() : QString();
}

void TCheckComboBox::showPopup()
{
    // The box is as narrow as the filter's cell; the list is as wide as its
    // longest item with its tick box, so that no value reads cut off.
    QAbstractItemView* list = view();
    // Example: a column hint of 180 and a frame of 1 give 182, plus the scroll bar's width when
    // there are more rows than maxVisibleItems.
    int width = list->sizeHintForColumn(0) + 2 * list->frameWidth();
    if (FModel->rowCount() > maxVisibleItems())
        width += list->verticalScrollBar()->sizeHint().width();
    list->setMinimumWidth(width);
    QComboBox::showPopup();
}

bool TCheckComboBox::eventFilter(QObject* watched, QEvent* event)
{
    // A click ticks the item and leaves the list open for the next one. The
    // list opens over the box, so the release of the click that opened it
    // lands on an item: only a release after a press in the list ticks.
    if (watched == view()->viewport() && event->type() == QEvent::MouseButtonPress)
        FPressInList = true;
    // Every release on the list is swallowed, so the view never sees it and QComboBox neither
    // closes nor changes its current index; without an earlier press in the list, the release
    // ticks nothing.
    if (watched == view()->viewport() && event->type() == QEvent::MouseButtonRelease) {
        const QModelIndex index = view()->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        if (index.isValid() && FPressInList)
            SetChecked(index.row(), !IsChecked(index.row()));
        // Reset so that the next release ticks only after a new press.
        FPressInList = false;
        return true;
    }
    return QComboBox::eventFilter(watched, event);
}

void TCheckComboBox::paintEvent(QPaintEvent*)
{
    QStylePainter p(this);
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    // The ticked texts replace the current item's text and icon, which the box would otherwise
    // draw.
    opt.currentText = CheckedText();
    opt.currentIcon = QIcon();
    p.drawComplexControl(QStyle::CC_ComboBox, opt);
    p.drawControl(QStyle::CE_ComboBoxLabel, opt);
}

// ---- TAdvGridFilter --------------------------------------------------------------

TAdvGridFilter::TAdvGridFilter(QWidget* AOwner)
    : QWidget(AOwner ? AOwner->window() : nullptr, Qt::Popup | Qt::FramelessWindowHint)
{
    // Closing frees the pop-up, and g_current becomes null.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("AdvGridFilter"));
    resize(438, 399);
    QFont f(QStringLiteral("Open Sans"), 8);
    setFont(f);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(1, 10, 1, 1);
    v->setSpacing(0);
    ScrollBox1 = new QScrollArea(this);
    ScrollBox1->setFrameShape(QFrame::NoFrame);
    ScrollBox1->setWidgetResizable(true);
    // Has no parent until setWidget, which hands it to the scroll area.
    FContent = new QWidget;
    FContent->setAutoFillBackground(true);
    QPalette pal = FContent->palette();
    pal.setColor(QPalette::Window, FilterColor);
    FContent->setPalette(pal);
    // Build reaches this layout through FContent->layout(), cast back to QVBoxLayout.
    new QVBoxLayout(FContent);
    FContent->layout()->setContentsMargins(0, 0, 0, 10);
    ScrollBox1->setWidget(FContent);
    v->addWidget(ScrollBox1, 1);
    BottomPanel = new QWidget(this);
    BottomPanel->setFixedHeight(39);
    auto* h = new QHBoxLayout(BottomPanel);
    h->setContentsMargins(8, 8, 8, 7);
    h->addStretch(1);
    FilterButton = new QPushButton(TranslateText(QStringLiteral("Filtruj")), BottomPanel);
    FilterButton->setFixedSize(80, 24);
    CloseButton = new QPushButton(TranslateText(QStringLiteral("Zatvor")), BottomPanel);
    CloseButton->setFixedSize(81, 24);
    h->addWidget(FilterButton);
    h->addWidget(CloseButton);
    v->addWidget(BottomPanel);
    connect(FilterButton, &QPushButton::clicked, this, &TAdvGridFilter::FilterButtonClick);
    connect(CloseButton, &QPushButton::clicked, this, &TAdvGridFilter::CloseButtonClick);
}

TAdvGridFilter::~TAdvGridFilter() = default;

TAdvGridFilter* TAdvGridFilter::Current()
{
    return g_current.data();
}

TAdvGridFilter* TAdvGridFilter::ShowFor(TCrmGrid* Grid, QWidget* Owner, const QPoint& Position,
                                        TCrmMultiSelector* Selector)
{
    if (g_current) {
        g_current->close();
        delete g_current.data(); // at once: no second pop-up next to it
    }
    auto* popup = new TAdvGridFilter(Owner);
    popup->Grid = Grid;
    // With no grid the XML is empty, and FilterButtonClick does nothing.
    popup->FilterXML = Grid ? Grid->XMLFilter : QString();
    popup->Selector = Selector;
    // Built before show, so the Build in showEvent returns at once.
    popup->Build();
    popup->move(Position);
    g_current = popup;
    popup->show();
    return popup;
}

void TAdvGridFilter::FilterButtonClick()
{
    if (!Grid)
        return;
    QString inner, where;
    // Fills inner with the join part and where with the condition. The inputs go to the grid as
    // well, so a later pop-up can restore them through FilterInputs and showInputs. The pop-up
    // stays open after filtering.
    Filter.GetSearchQuery(inner, where);
    Grid->SetAdvancedFilter(inner, where, Filter.Inputs(), Filter.Description());
    // A narrower result may not reach the page shown before.
    Grid->SetPage(0);
    Grid->Open();
}

void TAdvGridFilter::CloseButtonClick()
{
    close();
}

void TAdvGridFilter::showEvent(QShowEvent* event)
{
    // Covers a pop-up shown without ShowFor; on any later show, FBuilt makes this a no-op.
    Build();
    QWidget::showEvent(event);
}

void TAdvGridFilter::resizeEvent(QResizeEvent* event)
{
    // A box with a small pointer at the top left, towards the filter button.
    const int w = width(), h = height();
    // The pointer's tip is at (14,0) and its base runs from x 4 to x 24 along y 10; the body fills
    // from y 10 down. At 438 by 399 the body is the rectangle (0,10)–(438,399).
    const QPolygon shape({QPoint(0, 10), QPoint(4, 10), QPoint(14, 0), QPoint(24, 10), QPoint(w, 10), QPoint(w, h),
                          QPoint(0, h)});
    setMask(QRegion(shape));
    QWidget::resizeEvent(event);
}

void TAdvGridFilter::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // With the layout's margins of 1, 10, 1, 1, this grey is left as a 1-pixel border. The
    // 10-pixel top strip, cut by the mask down to the pointer, is drawn lighter.
    p.fillRect(rect(), QColor(0x80, 0x80, 0x80));
    p.fillRect(QRect(0, 0, width(), 10), QColor(0xC5, 0xC5, 0xC5));
}

QWidget* TAdvGridFilter::fieldCell(TFilterField* field, QWidget* parent)
{
    auto* cell = new QWidget(parent);
    cell->setFixedHeight(RowHeight);
    auto* h = new QHBoxLayout(cell);
    h->setContentsMargins(0, 1, 3, 1);
    h->setSpacing(0);
    switch (field->FType) {
    case fftEdit:
    case fftDate: {
        if (!field->FCaption.isEmpty())
            h->addWidget(fieldLabel(field->FCaption + QLatin1Char(':'), field->FLabelSpace, cell));
        else
            h->addSpacing(field->FLabelSpace * 8);
        auto* edit = new QLineEdit(cell);
        edit->setObjectName(field->FField);
        edit->setFixedHeight(20);
        edit->setStyleSheet(QStringLiteral("color: #151617;"));
        // Every keystroke writes the field's Text. The connection's context is cell, so it is cut
        // when the cell goes.
        connect(edit, &QLineEdit::textChanged, cell, [field](const QString& t) { field->Text = t; });
        // showInputs later finds each field's widget here to put saved values back.
        FInputs.insert(field, edit);
        h->addWidget(edit, 1);
        if (field->FType == fftDate) {
            auto* button = new QToolButton(cell);
            button->setText(QStringLiteral("…"));
            button->setFixedSize(24, 20);
            connect(button, &QToolButton::clicked, edit, [edit]() {
                // Parented to the pop-up's window and given the Qt::Popup flag, the calendar opens
                // as a pop-up of its own and is freed when it closes.
                auto* pop = new QCalendarWidget(edit->window());
                pop->setWindowFlags(Qt::Popup);
                pop->setAttribute(Qt::WA_DeleteOnClose);
                // A text that does not parse as a date, or an empty one, opens the calendar on
                // today.
                const QDate d = FilterDate(edit->text());
                pop->setSelectedDate(d.isValid() ? d : QDate::currentDate());
                QObject::connect(pop, &QCalendarWidget::clicked, edit, [edit, pop](const QDate& date) {
                    edit->setText(date.toString(QStringLiteral("d.M.yyyy")));
                    pop->close();
                });
                // Opens just below the edit's left corner, in screen coordinates.
                pop->move(edit->mapToGlobal(QPoint(0, edit->height())));
                pop->show();
            });
            h->addWidget(button);
        }
        break;
    }
    case fftPicklist: {
        QLabel* l = fieldLabel(field->FCaption, field->FLabelSpace, cell);
        h->addWidget(l);
        auto* combo = new TCheckComboBox(cell);
        combo->setObjectName(field->FField);
        // With no Selector, or no list named FList, the combo has no items.
        if (TCrmSelector* list = Selector ? Selector->FindSelector(field->FList) : nullptr)
            for (int i = 0; i < list->Count(); ++i)
                combo->AddItem(list->GetRowText(i), list->GetRowID(i));
        // Each tick rewrites both lists from the whole combo, not only the item that changed.
        combo->OnChange = [field, combo]() {
            field->Checked = combo->CheckedIDs();
            field->CheckedTexts = combo->CheckedTexts();
        };
        FInputs.insert(field, combo);
        h->addWidget(combo, 1);
        break;
    }
    // Other field types get an empty cell of the row height.
    default:
        break;
    }
    return cell;
}

void TAdvGridFilter::addGroupRow(TFilterGroup* group, QVBoxLayout* rows, const QList<TFilterField*>& fields)
{
    auto* row = new QWidget;
    row->setFixedHeight(RowHeight);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 22, 0);
    h->setSpacing(0);
    // A row added with "Pridaj" has no dates: their cells stay empty, so
    // every copied field stands under its own heading of the first row.
    qsizetype next = 0;
    // A row whose first field has FLineIndex above 0 comes from AddRow.
    const bool added = !fields.isEmpty() && fields.first()->FLineIndex > 0;
    if (added)
        for (const auto& first : group->Fields()) {
            if (first->FLineIndex != 0)
                continue;
            if (first->FType == fftDate)
                h->addWidget(new QWidget(row), 1);
            else if (next < fields.size())
                h->addWidget(fieldCell(fields[next++], row), 1);
        }
    // Places the first row's fields, and any added fields left over after the headings run out, in
    // order.
    while (next < fields.size())
        h->addWidget(fieldCell(fields[next++], row), 1);
    rows->addWidget(row);
    // A row added to a pop-up already shown is not shown by its layout.
    row->show();
}

void TAdvGridFilter::Build()
{
    if (FBuilt)
        return;
    FBuilt = true;
    ScrollBox1->hide();
    auto* outer = static_cast<QVBoxLayout*>(FContent->layout());
    // FilterXML must be set before this call. An empty XML gives no boxes, only the stretch.
    const QList<TFilterBox> boxes = Filter.LoadXML(FilterXML);
    for (const TFilterBox& b : boxes) {
        QVBoxLayout* body = nullptr;
        QWidget* frame = boxFrame(b.Title, FContent, body);
        if (!b.Group) {
            auto* grid = new QGridLayout;
            grid->setContentsMargins(0, 0, 22, 0);
            grid->setHorizontalSpacing(0);
            grid->setVerticalSpacing(0);
            // col 2 means the row is full, so the first field starts row 0. Fields A (half), B
            // (full), C (full) and D go to: A at row 0 col 0; B into row 0 col 1, since the second
            // cell is free; C spanning row 1; D at row 2 col 0.
            int row = -1, col = 2;
            for (TFilterField* f : b.Fields) {
                // Two fields a row. Any field takes a free second cell; a
                // full-size field that starts a row keeps it for itself.
                const bool full = f->FullSize && f->FType != fftPicklist;
                if (col == 1) {
                    grid->addWidget(fieldCell(f, frame), row, 1);
                    col = 2;
                    continue;
                }
                ++row;
                grid->addWidget(fieldCell(f, frame), row, 0, 1, full ? 2 : 1);
                col = full ? 2 : 1;
            }
            grid->setColumnStretch(0, 1);
            grid->setColumnStretch(1, 1);
            body->addLayout(grid);
        } else {
            TFilterGroup* group = b.Group;
            auto* rows = new QVBoxLayout;
            rows->setSpacing(0);
            body->addLayout(rows);
            // showInputs needs these layouts to add rows for a saved filter.
            FGroupRows.insert(group, rows);
            addGroupRow(group, rows, b.Fields);
            auto* bar = new QHBoxLayout;
            bar->setContentsMargins(86, 0, 0, 4);
            auto* add = new QPushButton(TranslateText(QStringLiteral("Pridaj")), frame);
            add->setFixedSize(70, 21);
            bar->addWidget(add);
            if (group->AllBox)
                bar->addWidget(new QCheckBox(TranslateText(QStringLiteral("Všetky")), frame));
            bar->addStretch(1);
            body->addLayout(bar);
            connect(add, &QPushButton::clicked, this,
                    [this, group, rows]() { addGroupRow(group, rows, group->AddRow()); });
        }
        outer->addWidget(frame);
    }
    // Keeps the boxes at the top when the content is taller than they are.
    outer->addStretch(1);
    if (Grid && Grid->FilterActive())
        showInputs(Grid->FilterInputs());
    ScrollBox1->show();
}

void TAdvGridFilter::showInputs(const TFilterInputs& inputs)
{
    const auto& groups = Filter.Groups();
    // A saved filter with a different number of groups is not shown at all.
    if (inputs.GroupRows.size() != qsizetype(groups.size()))
        return;
    for (size_t g = 0; g < groups.size(); ++g)
        if (inputs.GroupRows[qsizetype(g)] < groups[g]->Rows || !FGroupRows.contains(groups[g].get()))
            return;
    for (size_t g = 0; g < groups.size(); ++g)
        while (groups[g]->Rows < inputs.GroupRows[qsizetype(g)])
            addGroupRow(groups[g].get(), FGroupRows.value(groups[g].get()), groups[g]->AddRow());
    // If SetInputs refuses, the added rows stay empty.
    if (!Filter.SetInputs(inputs))
        return;
    // The inputs show the fields' values (and write them back unchanged).
    for (TFilterField* f : Filter.AllFields()) {
        QWidget* input = FInputs.value(f);
        if (auto* edit = qobject_cast<QLineEdit*>(input)) {
            // setText fires textChanged, which writes the same Text back into the field.
            edit->setText(f->Text);
        } else if (auto* combo = qobject_cast<TCheckComboBox*>(input)) {
            // Copied first, because the first SetChecked runs OnChange, which overwrites
            // f->Checked from the combo while the loop still needs the saved list.
            const QStringList checked = f->Checked;
            for (int i = 0; i < combo->count(); ++i)
                combo->SetChecked(i, checked.contains(combo->ItemID(i)));
        }
    }
}
