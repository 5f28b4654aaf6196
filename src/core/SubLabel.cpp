#include "core/SubLabel.h"

#include "gui/CrmTheme.h"

#include <QMouseEvent>
#include <QPainter>

namespace {
// Room the label keeps right of its text for the required mark.
constexpr int kMarkRoom = 8;
} // namespace

QPoint SubLabelPosition(TSubLabelPosition position, const QRect& control, const QSize& labelSize,
                        int spacing)
{
    const int left = control.x();
    const int top = control.y();
    switch (position) {
    case lpAbove: return {left, top - labelSize.height() - spacing};
    case lpBelow: return {left, top + control.height() + spacing};
    case lpLeft: return {left - spacing, top + 5};
    case lpRight: return {left + control.width() + spacing, top + (control.height() - labelSize.height()) / 2};
    }
    return {left, top};
}

void FollowControl(TSubLabel* label, QWidget* control, TSubLabelPosition position, int spacing,
                   bool hideLeftZero)
{
    if (!label || !control)
        return;
    QWidget* parent = control->parentWidget();
    if (label->parentWidget() != parent)
        label->setParent(parent);
    label->adjustSize();
    label->move(SubLabelPosition(position, control->geometry(), label->size(), spacing));
    const bool hidden = hideLeftZero && position == lpLeft && spacing == 0;
    label->setVisible(parent && !hidden && control->isVisible());
    label->setEnabled(true);
    label->setLayoutDirection(control->layoutDirection());
}

bool MovesSubLabel(QEvent::Type type)
{
    switch (type) {
    case QEvent::ParentChange:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::LayoutDirectionChange:
    case QEvent::EnabledChange: return true;
    default: return false;
    }
}

TSubLabel::TSubLabel(QWidget* owner)
    : QLabel(owner ? owner->objectName() : QString())
{
    setObjectName(QStringLiteral("SubLabel"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
    setFont(CrmFont());
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, CrmColorText);
    setPalette(pal);
    if (owner) {
        // Controls are usually named after they are made.
        connect(owner, &QObject::objectNameChanged, this, [this](const QString& name) {
            if (text().isEmpty() || text() == FOwnerName)
                setText(name);
            FOwnerName = name;
        });
        FOwnerName = owner->objectName();
    }
}

void TSubLabel::SetRequired(bool value)
{
    if (FRequired == value)
        return;
    FRequired = value;
    update();
}

QSize TSubLabel::sizeHint() const
{
    const QSize s = QLabel::sizeHint();
    return {s.width() + kMarkRoom, s.height()};
}

void TSubLabel::paintEvent(QPaintEvent* event)
{
    QLabel::paintEvent(event);
    if (!FRequired)
        return;
    QPainter p(this);
    p.setPen(QColor(0xFF, 0x00, 0x00));
    p.setFont(font());
    const QRect mark(width() - kMarkRoom, 0, kMarkRoom, height());
    p.drawText(mark, Qt::AlignLeft | Qt::AlignTop, QStringLiteral("*"));
}

void TSubLabel::SetHot(bool hot)
{
    if (FHot == hot)
        return;
    FHot = hot;
    QFont f = font();
    f.setUnderline(hot);
    setFont(f);
    if (hot)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
}

void TSubLabel::enterEvent(QEnterEvent* event)
{
    QLabel::enterEvent(event);
    SetHot(LinkActive && LinkActive());
}

void TSubLabel::leaveEvent(QEvent* event)
{
    QLabel::leaveEvent(event);
    SetHot(false);
}

void TSubLabel::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())
        && LinkActive && LinkActive() && OnLinkClick)
        OnLinkClick();
}
