/*
 * A flat container widget that fills itself with one colour, can draw a 19-pixel header band with
 * its text, and lets an OnOwnerDraw handler paint first or take over the painting entirely.
 * Setting the text grabs its mnemonic as a shortcut, and event() answers that shortcut by focusing
 * the box's first focusable child. A tool button starts hidden and disabled until SetExpandButton
 * turns it on. It is placed at the top right on every resize and emits OnExpand when clicked.
 */
#include "gui/CrmGroupBox.h"

#include <QKeySequence>
#include <QPainter>
#include <QShortcutEvent>
#include <QToolButton>

TCrmCustomGroupBox::TCrmCustomGroupBox(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    FColor = palette().color(QPalette::Window).toRgb();
    resize(150, 50);
    FButton = new QToolButton(this);
    FButton->setAutoRaise(true);
    FButton->resize(30, 10);
    FButton->setVisible(false);
    FButton->setEnabled(false);
    // Expanded() always answers true, so the toggle changes nothing; the visible effect of a click
    // is the OnExpand signal.
    connect(FButton, &QToolButton::clicked, this, [this] {
        SetExpanded(!Expanded());
        emit OnExpand(FButton);
    });
}

void TCrmCustomGroupBox::SetShowHeader(bool value)
{
    if (value == FShowHeader)
        return;
    FShowHeader = value;
    setContentsMargins(0, value ? 19 : 0, 0, 0);
    update();
}

void TCrmCustomGroupBox::SetColor(const QColor &value)
{
    FColor = value.toRgb();
    update();
}

void TCrmCustomGroupBox::SetText(const QString &value)
{
    FText = value;
    if (FShortcutId != 0)
        releaseShortcut(FShortcutId);
    const QKeySequence mnemonic = QKeySequence::mnemonic(value);
    // 0 marks that no shortcut is held; the old grab is released first, so each text change keeps
    // at most one shortcut.
    FShortcutId = mnemonic.isEmpty() ? 0 : grabShortcut(mnemonic);
    update();
}

bool TCrmCustomGroupBox::event(QEvent *event)
{
    if (event->type() == QEvent::Shortcut && static_cast<QShortcutEvent *>(event)->shortcutId() == FShortcutId
        && FShortcutId != 0) {
        // Walks the focus chain from the box and stops on returning to it; the first descendant
        // that is enabled, visible relative to the box and accepts Tab focus gets the focus. If
        // none is found, the shortcut is still consumed.
        for (QWidget *w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain())
            if (isAncestorOf(w) && w->isEnabled() && w->isVisibleTo(this) && (w->focusPolicy() & Qt::TabFocus)) {
                w->setFocus(Qt::ShortcutFocusReason);
                return true;
            }
        return true;
    }
    return QWidget::event(event);
}

void TCrmCustomGroupBox::SetExpandButton(bool value)
{
    if (value == FExpandButton)
        return;
    FExpandButton = value;
    FButton->setVisible(value);
    FButton->setEnabled(value);
    update();
}

QPixmap TCrmCustomGroupBox::Glyph() const { return FButton->icon().pixmap(FButton->iconSize()); }

void TCrmCustomGroupBox::SetGlyph(const QPixmap &)
{
    FButton->setIcon(QIcon());
    FButton->update();
}

void TCrmCustomGroupBox::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    FButton->setGeometry(width() - FButton->width() - 25, 2, 36, 16);
    update();
}

void TCrmCustomGroupBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setBrush(FColor);
    p.setFont(font());
    bool defaultDraw = true;
    if (OnOwnerDraw)
        OnOwnerDraw(this, p, rect(), defaultDraw);
    if (!defaultDraw)
        return;
    p.fillRect(rect(), FColor);
    if (!FShowHeader)
        return;
    p.fillRect(QRect(0, 0, width(), 1), QColor(0xAD, 0xD1, 0xFF));
    p.fillRect(QRect(0, 18, width(), 1), QColor(0x65, 0x93, 0xCF));
    if (FText.isEmpty())
        return;
    const QFontMetrics fm(font());
    const int textWidth = fm.horizontalAdvance(QString(FText).remove(QLatin1Char('&')));
    const int left = layoutDirection() == Qt::RightToLeft ? width() - textWidth - 8 : 8;
    p.setPen(palette().color(QPalette::WindowText));
    p.setBrush(Qt::NoBrush);
    p.drawText(QRect(left, 4, textWidth, fm.height()), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextShowMnemonic, FText);
}
