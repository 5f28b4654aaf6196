/*
 * Flat tool strip and push buttons drawn in the client's own look. TCrmToolBar creates
 * TCrmToolButton children through AddButton and AddSeparator. PlaceButtons lays them side by side
 * from the left margin at top 2. Each button's OnClick is forwarded to the grid's RunGridAction
 * with that button's action name. A tool button can size itself to its caption and icon, and it
 * tracks hover and left-press state to draw its frame. TCrmButton is a QPushButton that paints
 * itself and is highlighted while hovered or default.
 */
#include "gui/CrmToolBar.h"

#include "gui/CrmImageList.h"
#include "gui/CrmTheme.h"

#include <QMouseEvent>
#include <QPainter>

// An empty caption wins over the icon and gives 22 whatever the index. Otherwise a 40-pixel
// caption gives 68 with icon index 2 and 46 with -1. The 28 covers the 24-pixel text inset
// paintEvent uses beside an icon, plus 4.
int ToolButtonWidth(int textWidth, bool captionEmpty, int imageIndex)
{
    if (captionEmpty)
        return 22;
    return textWidth + (imageIndex < 0 ? 6 : 28);
}

// Each button starts where the previous one ends, with no gap: widths {30, 8, 50} from margin 4
// give {4, 34, 42}. PlaceButtons follows the same rule on the live buttons.
QList<int> ToolButtonLefts(const QList<int> &widths, int leftMargin)
{
    QList<int> lefts;
    int x = leftMargin;
    for (int w : widths) {
        lefts.append(x);
        x += w;
    }
    return lefts;
}

// ---- TCrmToolButton ---------------------------------------------------------------

TCrmToolButton::TCrmToolButton(QWidget *parent) : QWidget(parent)
{
    setFont(CrmFont());
    resize(23, 22);
}

void TCrmToolButton::SetCaption(const QString &value)
{
    FCaption = value;
    // UpdateWidth resizes only when AutoSize is on; otherwise the caption changes and the width is
    // kept.
    UpdateWidth();
    update();
}

void TCrmToolButton::SetStyle(TToolButtonStyle value)
{
    if (value != FStyle) {
        FStyle = value;
        update();
    }
}

void TCrmToolButton::SetImages(TCrmImageList *value)
{
    if (value != FImages) {
        FImages = value;
        update();
    }
}

void TCrmToolButton::SetImageIndex(int value)
{
    if (value != FImageIndex) {
        FImageIndex = value;
        update();
    }
}

void TCrmToolButton::SetAutoSize(bool value)
{
    if (value != FAutoSize) {
        FAutoSize = value;
        UpdateWidth();
    }
}

void TCrmToolButton::UpdateWidth()
{
    // Measures with the current font, so a font change must come before this for the width to fit;
    // the height is left as it is.
    if (FAutoSize)
        resize(ToolButtonWidth(GetTextWidth(font(), FCaption), FCaption.isEmpty(), FImageIndex), height());
}

void TCrmToolButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // A separator draws only a vertical line, centred and 2 pixels in from top and bottom, with no
    // caption or frame.
    if (FStyle == tbsSeparator) {
        DrawVertLine(p, width() / 2, 2, height() - 4, CrmColorToolSeparator);
        return;
    }
    const bool enabled = isEnabled();
    // An icon needs both an index of 0 or more and an image list, while ToolButtonWidth looks at
    // the index only.
    const bool hasIcon = FImageIndex >= 0 && FImages;
    // The frame is drawn only on an enabled button, and only while it is hovered or pressed.
    if (enabled && (FPressed || FHot))
        DrawToolFrame(p, rect(), FPressed, FHot);
    // Disabled buttons are greyed, so a refused action does not look available.
    p.setPen(enabled ? CrmColorTextDark : QColor(0xA8, 0xA8, 0xA8));
    p.setFont(font());
    // With an icon the text starts at 24, clear of the icon drawn at (3, 2).
    const int textLeft = hasIcon ? 24 : 4;
    p.drawText(QRect(textLeft, 0, width() - textLeft, height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               FCaption);
    if (hasIcon)
        FImages->Draw(p, 3, 2, FImageIndex, enabled);
}

void TCrmToolButton::enterEvent(QEnterEvent *event)
{
    FHot = true;
    update();
    QWidget::enterEvent(event);
}

void TCrmToolButton::leaveEvent(QEvent *event)
{
    FHot = false;
    update();
    QWidget::leaveEvent(event);
}

void TCrmToolButton::mousePressEvent(QMouseEvent *event)
{
    // Only the button style can be pressed, so a separator never shows a pressed frame or emits
    // OnClick.
    if (event->button() == Qt::LeftButton && FStyle == tbsButton) {
        FPressed = true;
        update();
    }
}

void TCrmToolButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !FPressed)
        return;
    FPressed = false;
    update();
    // A release counts as a click only after a press on this button and only inside it, so
    // dragging off before releasing cancels the click.
    if (rect().contains(event->position().toPoint()))
        emit OnClick();
}

void TCrmToolButton::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange) {
        // Clears a press begun before the enabled state changed, so the frame is not left pressed
        // and a later release cannot complete it as a click.
        FPressed = false;
        update();
    }
    QWidget::changeEvent(event);
}

// ---- TCrmToolBar ----------------------------------------------------------------------

TCrmToolBar::TCrmToolBar(QWidget *parent) : QWidget(parent)
{
    setFont(CrmFont());
    // paintEvent fills the whole rect, so Qt need not erase the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(width(), 33);
    setFixedHeight(33);
}

TCrmToolButton *TCrmToolBar::NewButton()
{
    // Counts every direct widget child, not only buttons: with two children already present, the
    // new button is named "btn3".
    const int children = int(findChildren<QWidget *>(Qt::FindDirectChildrenOnly).size());
    auto *button = new TCrmToolButton(this);
    button->setObjectName(QStringLiteral("btn%1").arg(children + 1));
    // The connection has the button as sender, so deleting the button also drops it.
    connect(button, &TCrmToolButton::OnClick, this, [this, button] { ButtonClicked(button); });
    button->show();
    return button;
}

void TCrmToolBar::ButtonClicked(TCrmToolButton *button)
{
    // Without a grid the click is ignored.
    if (FGrid)
        FGrid->RunGridAction(button->ActionName());
}

int TCrmToolBar::AddButton(const QString &caption, int iconIndex, const QString &actionName)
{
    TCrmToolButton *button = NewButton();
    if (caption.size() == 1)
        button->setFont(IconFont(10));
    button->SetCaption(Tr(caption));
    button->SetStyle(tbsButton);
    // The top is set here, but PlaceButtons below moves every button again.
    button->move(button->x(), 2);
    button->resize(button->width(), 21);
    button->SetImages(FImages);
    button->SetImageIndex(iconIndex);
    button->SetActionName(actionName);
    // AutoSize is turned on last, so the width is measured once, with the final font, caption and
    // image index, and keeps the height of 21.
    button->SetAutoSize(true);
    // The refresh glyph has no word of its own.
    if (caption == QString(QChar(0xF021)))
        button->setToolTip(Tr(QStringLiteral("Obnoviť")));
    // Runs after the width is known, so the next button starts right after this one.
    PlaceButtons();
    return -1;
}

int TCrmToolBar::AddSeparator()
{
    TCrmToolButton *button = NewButton();
    button->SetCaption(QStringLiteral("|"));
    // With AutoSize off the separator keeps the 8 by 20 set next, however wide its caption would
    // measure.
    button->SetAutoSize(false);
    button->resize(8, 20);
    button->SetStyle(tbsSeparator);
    PlaceButtons();
    return -1;
}

QList<TCrmToolButton *> TCrmToolBar::Buttons() const
{
    QList<TCrmToolButton *> list;
    // children() keeps the order of creation, so buttons are listed and laid out in the order they
    // were added; other child widgets are left out.
    for (QObject *child : children())
        if (auto *b = qobject_cast<TCrmToolButton *>(child))
            list.append(b);
    return list;
}

void TCrmToolBar::Clear()
{
    const QList<TCrmToolButton *> buttons = Buttons();
    // The list is a copy, and deleting a widget takes it out of its parent's children, so the loop
    // is not disturbed.
    for (auto it = buttons.rbegin(); it != buttons.rend(); ++it)
        delete *it;
}

void TCrmToolBar::PlaceButtons()
{
    int x = FLeftMargin;
    for (TCrmToolButton *b : Buttons()) {
        b->move(x, 2);
        x += b->width();
    }
}

void TCrmToolBar::SetGrid(ICrmActionTarget *value) { FGrid = value; }

void TCrmToolBar::SetImages(TCrmImageList *value)
{
    if (value == FImages)
        return;
    FImages = value;
    // Existing buttons, separators included, get the new list; buttons added later take FImages in
    // AddButton.
    for (TCrmToolButton *b : Buttons())
        b->SetImages(value);
    update();
}

void TCrmToolBar::SetLeftMargin(int value)
{
    if (value != FLeftMargin) {
        FLeftMargin = value;
        PlaceButtons();
    }
}

void TCrmToolBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), CrmColorToolBar);
}

// ---- TCrmButton -------------------------------------------------------------------------

TCrmButton::TCrmButton(QWidget *parent) : TCrmButton(QString(), parent) {}

TCrmButton::TCrmButton(const QString &caption, QWidget *parent) : QPushButton(caption, parent)
{
    setFont(CrmFont());
    resize(75, 26);
}

// A default button is drawn highlighted even without the mouse over it.
bool TCrmButton::Highlighted() const { return FHovered || isDefault(); }

void TCrmButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The parent's background goes down first, under whatever DrawButton paints.
    DrawParentBackground(this, p);
    p.setFont(font());
    DrawButton(p, rect(), text(), isDown(), isDefault(), hasFocus(), Highlighted(), isEnabled());
}

void TCrmButton::enterEvent(QEnterEvent *event)
{
    // Repaints only when the hover state really changes.
    if (!FHovered) {
        FHovered = true;
        update();
    }
    QPushButton::enterEvent(event);
}

void TCrmButton::leaveEvent(QEvent *event)
{
    if (FHovered) {
        FHovered = false;
        update();
    }
    QPushButton::leaveEvent(event);
}

// QPushButton then sees a press followed by the release, so the second click of a double click
// also emits clicked.
void TCrmButton::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Quick repeated clicks each count.
    mousePressEvent(event);
}
