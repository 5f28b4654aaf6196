#include "gui/CrmCheckBoxEx.h"

#include "gui/CrmTheme.h"

#include <QFontDatabase>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>

TCheckBoxLayout CheckBoxLayout(const QSize &client, const QSize &box, int padding)
{
    const int h = client.height();
    const int top = (h - box.height()) / 2;
    const int bottom = (h + box.height()) / 2;
    TCheckBoxLayout l;
    l.CheckRect = QRect(0, top, box.width(), bottom - top);
    l.TextRect = QRect(box.width() + padding, 0, client.width() - box.width() - padding, h);
    return l;
}

TCrmCheckBoxEx::TCrmCheckBoxEx(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setFont(CrmFont());
    FCheckFont = font();
    // Arial Unicode MS covers the most marks; when it is not installed the
    // box's own font is kept.
    if (QFontDatabase::families().contains(QStringLiteral("Arial Unicode MS"), Qt::CaseSensitive))
        FCheckFont.setFamily(QStringLiteral("Arial Unicode MS"));
    UpdateLayout();
}

QSize TCrmCheckBoxEx::BoxSize() const
{
    QStyleOptionButton opt;
    opt.initFrom(this);
    return QSize(style()->pixelMetric(QStyle::PM_IndicatorWidth, &opt, this),
                 style()->pixelMetric(QStyle::PM_IndicatorHeight, &opt, this));
}

QSize TCrmCheckBoxEx::sizeHint() const
{
    const QSize box = BoxSize();
    return QSize(box.width() + FPadding + fontMetrics().horizontalAdvance(FCaption) + 4,
                 std::max(box.height(), fontMetrics().height()) + 4);
}

void TCrmCheckBoxEx::SetCaption(const QString &value)
{
    if (value == FCaption)
        return;
    FCaption = value;
    update();
}

void TCrmCheckBoxEx::SetChecked(bool value)
{
    if (value == FChecked)
        return;
    FChecked = value;
    update();
}

void TCrmCheckBoxEx::SetPadding(int value)
{
    if (value == FPadding)
        return;
    FPadding = value;
    UpdateLayout();
    update();
}

void TCrmCheckBoxEx::SetCheckChar(QChar value)
{
    if (value == FCheckChar)
        return;
    FCheckChar = value;
    if (FChecked)
        update();
}

void TCrmCheckBoxEx::SetCrossType(TCrossType value)
{
    if (value == FCrossType)
        return;
    FCrossType = value;
    if (FChecked)
        update();
}

void TCrmCheckBoxEx::SetCheckFont(const QFont &font)
{
    FCheckFont = font;
    update();
}

void TCrmCheckBoxEx::Click()
{
    // A disabled box is inert: it neither toggles nor reports a click.
    if (!isEnabled())
        return;
    SetChecked(!FChecked);
    setFocus(Qt::MouseFocusReason);
    emit OnClick();
}

void TCrmCheckBoxEx::UpdateLayout()
{
    const TCheckBoxLayout l = CheckBoxLayout(size(), BoxSize(), FPadding);
    FCheckRect = l.CheckRect;
    FTextRect = l.TextRect;
}

void TCrmCheckBoxEx::UpdateState()
{
    TCheckHoverState state = TCheckHoverState::Normal;
    if (FMouseHover)
        state = TCheckHoverState::Hot;
    if ((FLeftDown && FMouseHover) || (FSpaceDown && hasFocus()))
        state = TCheckHoverState::Pressed;
    if (state != FHoverState) {
        FHoverState = state;
        update();
    }
}

void TCrmCheckBoxEx::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(backgroundRole()));

    // The box: an unchecked frame in the current appearance; the mark is ours.
    QStyleOptionButton opt;
    opt.initFrom(this);
    opt.rect = FCheckRect;
    opt.state &= ~(QStyle::State_MouseOver | QStyle::State_Sunken | QStyle::State_On | QStyle::State_HasFocus);
    opt.state |= QStyle::State_Off;
    if (isEnabled()) {
        if (FHoverState == TCheckHoverState::Hot)
            opt.state |= QStyle::State_MouseOver;
        else if (FHoverState == TCheckHoverState::Pressed)
            opt.state |= QStyle::State_Sunken | QStyle::State_MouseOver;
    }
    style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &opt, &p, this);

    p.setFont(font());
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    p.drawText(FTextRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, FCaption);

    if (hasFocus()) {
        const QFontMetrics fm(font());
        const int w = fm.horizontalAdvance(FCaption), h = fm.height();
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = QRect(FTextRect.left(), (height() - h) / 2, w, (height() + h) / 2 - (height() - h) / 2);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p, this);
    }

    if (FChecked) {
        if (FCrossType == ctChar) {
            p.setFont(FCheckFont);
            p.drawText(FCheckRect, Qt::AlignCenter | Qt::TextSingleLine, QString(FCheckChar));
        } else {
            p.setRenderHint(QPainter::Antialiasing, false);
            QPen pen(Qt::black, 2);
            p.setPen(pen);
            const QRect &r = FCheckRect;
            const int L = r.left(), T = r.top(), R = r.left() + r.width(), B = r.top() + r.height();
            p.drawLine(L + 4, T + 4, R - 4, B - 4);
            p.drawLine(R - 4, T + 4, L + 4, B - 4);
        }
    }
}

void TCrmCheckBoxEx::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    UpdateLayout();
    update();
}

void TCrmCheckBoxEx::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        FLeftDown = true;
    UpdateState();
}

void TCrmCheckBoxEx::mouseMoveEvent(QMouseEvent *event)
{
    FMouseHover = rect().contains(event->position().toPoint());
    UpdateState();
}

void TCrmCheckBoxEx::mouseReleaseEvent(QMouseEvent *event)
{
    const bool wasDown = FLeftDown;
    if (event->button() == Qt::LeftButton)
        FLeftDown = false;
    if (event->button() == Qt::LeftButton && wasDown && rect().contains(event->position().toPoint()))
        Click();
    UpdateState();
}

void TCrmCheckBoxEx::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space) {
        if (!event->isAutoRepeat())
            FSpaceDown = true;
        UpdateState();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TCrmCheckBoxEx::keyReleaseEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
        const bool wasDown = FSpaceDown;
        FSpaceDown = false;
        if (wasDown)
            Click();
        UpdateState();
        return;
    }
    QWidget::keyReleaseEvent(event);
}

void TCrmCheckBoxEx::enterEvent(QEnterEvent *event)
{
    FMouseHover = true;
    UpdateState();
    QWidget::enterEvent(event);
}

void TCrmCheckBoxEx::leaveEvent(QEvent *event)
{
    FMouseHover = false;
    UpdateState();
    QWidget::leaveEvent(event);
}

void TCrmCheckBoxEx::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    update();
}

void TCrmCheckBoxEx::focusOutEvent(QFocusEvent *event)
{
    FSpaceDown = false;
    QWidget::focusOutEvent(event);
    update();
}

void TCrmCheckBoxEx::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange)
        UpdateLayout();
    QWidget::changeEvent(event);
}
