#include "gui/CrmFlatButton.h"

#include "gui/CrmImageList.h"
#include "gui/CrmTheme.h"

#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QTimer>

namespace {

QRect fromEdges(int l, int t, int r, int b) { return QRect(QPoint(l, t), QSize(r - l, b - t)); }

int roundEven(double v) { return static_cast<int>(std::nearbyint(v)); }

// Vertical gradient of an edge: N limited to the height, at least 1; band
// i spans top + round(i*h/N) .. top + round((i+1)*h/N).
void edgeGradient(QPainter &p, const QRect &r, const QColor &first, const QColor &last, int n)
{
    const int h = r.height();
    if (h <= 0)
        return;
    n = std::max(1, std::min(n, h));
    for (int i = 0; i < n; ++i) {
        const int top = r.top() + roundEven(double(i) * h / n);
        const int bottom = std::min(r.top() + roundEven(double(i + 1) * h / n), r.top() + h);
        const QColor c(first.red() + roundEven(double(i) * (last.red() - first.red()) / n),
                       first.green() + roundEven(double(i) * (last.green() - first.green()) / n),
                       first.blue() + roundEven(double(i) * (last.blue() - first.blue()) / n));
        if (bottom > top)
            p.fillRect(QRect(r.left(), top, r.width(), bottom - top), c);
    }
}

} // namespace

TFlatButtonLayout FlatButtonLayout(int w, int h, bool imageShown, QSize imageSize, TGlyphPos glyphPos,
                                   int imageOffset, int imageSpacing, bool reserve)
{
    TFlatButtonLayout l;
    l.ArrowX = w - 15;
    l.ArrowY = h / 2 - 4;
    int tl = 0, tt = 0, tr = w, tb = h;
    const int iw = imageSize.width(), ih = imageSize.height();
    if (imageShown) {
        switch (glyphPos) {
        case gpTop:
            l.GlyphX = (w - iw) / 2 - (reserve ? 9 : 0);
            l.GlyphY = imageOffset;
            tl = imageOffset, tt = l.GlyphY + ih + imageSpacing, tr = w - imageOffset, tb = h;
            break;
        case gpBottom:
            l.GlyphX = (w - iw) / 2 - (reserve ? 9 : 0);
            l.GlyphY = h - (ih + imageOffset);
            tl = imageOffset, tt = 0, tr = w - imageOffset, tb = l.GlyphY - imageSpacing;
            break;
        case gpLeft:
            l.GlyphX = imageOffset;
            l.GlyphY = (h - ih) / 2;
            tl = imageOffset + iw + imageSpacing, tt = 0, tr = w - imageOffset, tb = h;
            break;
        case gpRight:
            l.GlyphX = w - (imageOffset + iw) - (reserve ? 18 : 0);
            l.GlyphY = (h - ih) / 2;
            tl = imageOffset, tt = 0, tr = w - (iw + imageOffset + imageSpacing), tb = h;
            break;
        }
    } else {
        tl = imageOffset;
    }
    if (reserve)
        tr -= 18;
    l.TextRect = fromEdges(tl, tt, tr, tb);
    return l;
}

int FlatButtonAutoWidth(int textWidth, bool imageShown, int imageWidth, TGlyphPos glyphPos, int imageOffset,
                        bool arrow, bool duoStyle)
{
    int w = textWidth + 10;
    if (imageShown && (glyphPos == gpLeft || glyphPos == gpRight))
        w += imageWidth + imageOffset;
    if (arrow)
        w += 20;
    if (duoStyle)
        w += 20;
    return w;
}

void DrawFlatButtonFrame(QPainter &p, const QRect &r, bool pressed)
{
    const int L = r.left(), T = r.top(), R = r.left() + r.width(), B = r.top() + r.height();
    if (!pressed) {
        p.fillRect(r, QColor(0xF7, 0xF8, 0xF9));
        p.fillRect(fromEdges(L, T, R, T + 1), QColor(0xC7, 0xC7, 0xC8));
        p.fillRect(fromEdges(L + 1, T + 1, R - 1, T + 2), QColor(0xFB, 0xFC, 0xFC));
        p.fillRect(fromEdges(L, B - 2, R, B - 1), QColor(0xBE, 0xBF, 0xC0));
        p.fillRect(fromEdges(L, B - 1, R, B), QColor(0xEB, 0xEC, 0xED));
        edgeGradient(p, fromEdges(L, T, L + 1, B - 1), QColor(0xC7, 0xC7, 0xC8), QColor(0xBE, 0xBF, 0xC0), 14);
        edgeGradient(p, fromEdges(R - 1, T, R, B - 1), QColor(0xC7, 0xC7, 0xC8), QColor(0xBE, 0xBF, 0xC0), 14);
    } else {
        p.fillRect(r, QColor(0xFA, 0xFB, 0xFB));
        p.fillRect(fromEdges(L, T, R, T + 1), QColor(0xB2, 0xB3, 0xB4));
        p.fillRect(fromEdges(L + 1, T + 1, R - 1, T + 2), QColor(0xE9, 0xEA, 0xEA));
        p.fillRect(fromEdges(L, B - 2, R, B - 1), QColor(0xBD, 0xBE, 0xBF));
        p.fillRect(fromEdges(L, B - 1, R, B), QColor(0xFA, 0xFB, 0xFB));
        const QColor shade(0xF4, 0xF5, 0xF5);
        p.fillRect(fromEdges(L + 1, T + 3, L + 2, B - 2), shade);
        p.fillRect(fromEdges(R - 2, T + 3, R - 1, B - 2), shade);
        p.fillRect(fromEdges(L + 1, T + 2, R - 1, T + 3), shade);
        edgeGradient(p, fromEdges(L, T, L + 1, B - 1), QColor(0xB2, 0xB3, 0xB4), QColor(0xBD, 0xBE, 0xBF), 14);
        edgeGradient(p, fromEdges(R - 1, T, R, B - 1), QColor(0xB2, 0xB3, 0xB4), QColor(0xBD, 0xBE, 0xBF), 14);
    }
}

TCrmFlatButton::TCrmFlatButton(QWidget *parent) : QWidget(parent)
{
    setFont(CrmFont());
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    resize(57, 27);
}

bool TCrmFlatButton::ImageShown() const { return FImages && FImageIndex != -1; }

TFlatButtonLayout TCrmFlatButton::Layout() const
{
    const QSize imageSize = FImages ? QSize(FImages->Width(), FImages->Height()) : QSize();
    return FlatButtonLayout(width(), height(), ImageShown(), imageSize, FGlyphPos, FImageOffset, FImageSpacing,
                            FArrow || FDuoStyle);
}

void TCrmFlatButton::AdjustSize()
{
    if (FCaption.isEmpty() || !FAutoSize)
        return;
    const int w = FlatButtonAutoWidth(GetTextWidth(font(), FCaption), ImageShown(), FImages ? FImages->Width() : 0,
                                      FGlyphPos, FImageOffset, FArrow, FDuoStyle);
    resize(w, height());
}

QSize TCrmFlatButton::sizeHint() const
{
    const int w = FlatButtonAutoWidth(GetTextWidth(font(), FCaption), ImageShown(), FImages ? FImages->Width() : 0,
                                      FGlyphPos, FImageOffset, FArrow, FDuoStyle);
    return QSize(w, 27);
}

void TCrmFlatButton::SetCaption(const QString &value)
{
    FCaption = value;
    AdjustSize();
    repaint();
}

void TCrmFlatButton::SetAutoSize(bool value)
{
    if (value != FAutoSize) {
        FAutoSize = value;
        AdjustSize();
    }
    update();
}

void TCrmFlatButton::SetArrow(bool value) { FArrow = value; update(); }
void TCrmFlatButton::SetDuoStyle(bool value) { FDuoStyle = value; update(); }
void TCrmFlatButton::SetDown(bool value) { FDown = value; update(); }
void TCrmFlatButton::SetHighlighted(bool value)
{
    if (FHighlighted == value)
        return;
    FHighlighted = value;
    update();
}
void TCrmFlatButton::SetAltRender(bool value) { FAltRender = value; update(); }
void TCrmFlatButton::SetGlyphPos(TGlyphPos value) { FGlyphPos = value; update(); }
void TCrmFlatButton::SetImages(TCrmImageList *value) { FImages = value; update(); }

void TCrmFlatButton::SetImageIndex(int value)
{
    FImageIndex = value;
    AdjustSize();
    update();
}

void TCrmFlatButton::SetImageOffset(int value) { FImageOffset = value; update(); }

void TCrmFlatButton::SetImageSpacing(int value)
{
    FImageSpacing = value;
    AdjustSize();
    update();
}

void TCrmFlatButton::SetDropDownMenu(QMenu *value) { FPopupMenu = value; update(); }
void TCrmFlatButton::SetDropDownAlignment(TPopupAlignment value) { FPopupAlignment = value; update(); }
void TCrmFlatButton::SetPopupOffset(int value) { FPopupOff = value; update(); }
void TCrmFlatButton::SetTextAlign(Qt::Alignment value) { FTextAlign = value; update(); }
void TCrmFlatButton::SetFontColor(const QColor &value) { FFontColor = value; update(); }
void TCrmFlatButton::SetColorDisabled(const QColor &value) { FDisabledColor = value; update(); }
void TCrmFlatButton::SetColor(const QColor &value) { FColor = value.toRgb(); update(); }
void TCrmFlatButton::SetColorDown(const QColor &value) { FColorDown = value; update(); }
void TCrmFlatButton::SetColorFocused(const QColor &value) { FColorFocused = value; update(); }
void TCrmFlatButton::SetColorFrame(const QColor &value) { FColorFrame = value.toRgb(); update(); }
void TCrmFlatButton::SetFlat(bool value) { FFlat = value; update(); }
void TCrmFlatButton::SetFlatDown(bool value) { FFlatDown = value; update(); }
void TCrmFlatButton::SetSingleBorder(bool value) { FSingleBorder = value; update(); }

void TCrmFlatButton::ShowPopup()
{
    if (focusPolicy() != Qt::NoFocus && isEnabled())
        setFocus(Qt::OtherFocusReason);
    if (!FPopupMenu)
        return;
    FButtonDown = true;
    FBtnIdx = FDuoStyle ? 1 : 0;
    repaint();
    if (!FPopup)
        PostDropDown();
    FButtonDown = false;
    FPopup = false;
    FBtnIdx = -1;
    update();
}

void TCrmFlatButton::PostDropDown()
{
    QTimer::singleShot(0, this, &TCrmFlatButton::DropDown);
}

void TCrmFlatButton::DropDown()
{
    if (!FPopupMenu)
        return;
    emit OnBeforePopup();
    if (!FPopupMenu)
        return;
    int x = 0;
    const int menuWidth = FPopupMenu->sizeHint().width();
    switch (FPopupAlignment) {
    case paLeft: x = 0; break;
    case paRight: x = width() - menuWidth; break;
    case paCenter: x = width() / 2 - menuWidth / 2; break;
    }
    const QPoint at = mapToGlobal(QPoint(x + FPopupOff, height()));
    repaint();
    FPopup = true;
    emit OnPopup();
    QMenu *menu = FPopupMenu;
    // The menu runs modeless; the button returns to idle when it closes.
    connect(menu, &QMenu::aboutToHide, this, [this] {
        FPopup = false;
        FBtnIdx = -1;
        FButtonDown = false;
        update();
    }, Qt::SingleShotConnection);
    menu->popup(at);
}

void TCrmFlatButton::paintEvent(QPaintEvent *)
{
    const TFlatButtonLayout l = Layout();
    QImage buffer(size(), QImage::Format_ARGB32_Premultiplied);
    buffer.fill(Qt::transparent);
    {
        QPainter p(&buffer);
        DrawParentBackground(this, p);
        if (FHighlighted) {
            DrawFlatButtonFrame(p, rect(), true);
            p.fillRect(rect().adjusted(1, 2, -1, -2), QColor(0xD3, 0xE5, 0xFB));
        } else if (FBtnIdx != -1) {
            DrawFlatButtonFrame(p, rect(), FButtonDown || (FDown && !FArrow));
        }
        const bool enabled = isEnabled();
        if (ImageShown())
            FImages->Draw(p, l.GlyphX, l.GlyphY, FImageIndex, enabled);
        const QColor captionColor = enabled ? FFontColor : FDisabledColor;
        p.setFont(font());
        p.setPen(captionColor);
        const QString text = fontMetrics().elidedText(FCaption, Qt::ElideRight, std::max(0, l.TextRect.width()));
        p.drawText(l.TextRect, int(FTextAlign & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter | Qt::TextSingleLine,
                   text);
        if (FArrow || FDuoStyle) {
            // A 7-pixel-wide triangle pointing down.
            const int x = l.ArrowX, y = l.ArrowY;
            for (int row = 0; row < 4; ++row)
                p.fillRect(QRect(x + 2 + row, y + 2 + row, 7 - 2 * row, 1), captionColor);
        }
    }
    QPainter w(this);
    w.drawImage(0, 0, buffer);
}

void TCrmFlatButton::enterEvent(QEnterEvent *event)
{
    FButtonDown = false;
    FPopup = false;
    FBtnIdx = -1;
    update();
    emit OnMouseEnter();
    QWidget::enterEvent(event);
}

void TCrmFlatButton::leaveEvent(QEvent *event)
{
    if (!FPopup) {
        FButtonDown = false;
        FBtnIdx = -1;
        update();
    }
    emit OnMouseLeave();
    QWidget::leaveEvent(event);
}

void TCrmFlatButton::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (!rect().contains(pos) || FButtonDown)
        return;
    const int part = PartAt(pos.x());
    if (part != FBtnIdx) {
        FBtnIdx = part;
        update();
    }
    if (event->buttons() & Qt::LeftButton) {
        FButtonDown = true;
        update();
    }
}

void TCrmFlatButton::mousePressEvent(QMouseEvent *event)
{
    if (!hasFocus() && focusPolicy() != Qt::NoFocus)
        setFocus(Qt::MouseFocusReason);
    FPopup = false;
    if (event->button() == Qt::LeftButton) {
        FButtonDown = true;
        FBtnIdx = PartAt(event->position().toPoint().x());
        repaint();
    }
}

void TCrmFlatButton::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Quick repeated clicks each count.
    mousePressEvent(event);
}

void TCrmFlatButton::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    const bool inside = rect().contains(pos);
    if (event->button() == Qt::LeftButton && inside) {
        // The click comes before the release handling, as on the platform.
        if (!hasFocus() && focusPolicy() != Qt::NoFocus)
            setFocus(Qt::MouseFocusReason);
        if (!FDuoStyle || FBtnIdx == 0)
            emit OnClick();
    }
    if (event->button() == Qt::LeftButton) {
        const int before = FBtnIdx;
        FButtonDown = true;
        // A release outside the button opens nothing.
        if (inside) {
            if (FDuoStyle) {
                if (PartAt(pos.x()) == 1) {
                    FBtnIdx = 1;
                    if (!FPopup && before == 1)
                        PostDropDown();
                }
            } else if (FPopupMenu) {
                PostDropDown();
            }
        }
    }
    FButtonDown = false;
    FBtnIdx = -1;
    FPopup = false;
    update();
}

void TCrmFlatButton::keyPressEvent(QKeyEvent *event)
{
    FButtonDown = false;
    FPopup = false;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        FButtonDown = true;
        FBtnIdx = 0;
        repaint();
        return;
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (FArrow) {
            FButtonDown = true;
            FBtnIdx = FDuoStyle ? 1 : 0;
            repaint();
        }
        return;
    case Qt::Key_Left:
        focusPreviousChild();
        return;
    case Qt::Key_Right:
        focusNextChild();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void TCrmFlatButton::keyReleaseEvent(QKeyEvent *event)
{
    if (event->isAutoRepeat())
        return;
    FButtonDown = false;
    FPopup = false;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!FDuoStyle && FPopupMenu) {
            PostDropDown();
        } else {
            FBtnIdx = -1;
            repaint();
            emit OnClick();
        }
        return;
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (FArrow) {
            FBtnIdx = FDuoStyle ? 1 : 0;
            PostDropDown();
        }
        return;
    default:
        QWidget::keyReleaseEvent(event);
    }
}

void TCrmFlatButton::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    update();
}

void TCrmFlatButton::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}

void TCrmFlatButton::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange)
        update();
    QWidget::changeEvent(event);
}

void TCrmFlatButton::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    update();
}

TCrmFlatButton *NewLightPanelButton(QWidget *Parent, const QString &Caption, QSize Size)
{
    auto *B = new TCrmFlatButton(Parent);
    B->SetFontColor(QColor(0x26, 0x26, 0x26));
    B->SetCaption(Caption);
    B->setFixedSize(Size);
    return B;
}
