#pragma once

// The push button of the whole user interface: drawn entirely by the control,
// transparent over its parent while idle, a light frame while hot or pressed,
// an optional image, a caption and an optional drop-down triangle. With
// DuoStyle it is a split button: the caption part clicks, the triangle part
// (the right 20 pixels) opens the drop-down menu. The menu is always opened
// by a queued call, never inside a mouse or key handler.

#include <QColor>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <QMenu>
class TCrmImageList;

enum TGlyphPos { gpTop, gpBottom, gpLeft, gpRight };
enum TPopupAlignment { paLeft, paRight, paCenter };

// Where the parts of a flat button go (see TCrmFlatButton::Layout).
struct TFlatButtonLayout {
    int ArrowX = 0;
    int ArrowY = 0;
    int GlyphX = 0;
    int GlyphY = 0;
    QRect TextRect;
};

// The layout of a W x H button. The image's width serves the horizontal
// places and its height the vertical ones. Reserve (Arrow or DuoStyle) keeps
// the right 18 pixels free for the triangle.
TFlatButtonLayout FlatButtonLayout(int w, int h, bool imageShown, QSize imageSize, TGlyphPos glyphPos,
                                   int imageOffset, int imageSpacing, bool reserve);
// Auto-size width: caption width + 10, + image width + ImageOffset for an
// image left or right, + 20 for Arrow, + 20 for DuoStyle.
int FlatButtonAutoWidth(int textWidth, bool imageShown, int imageWidth, TGlyphPos glyphPos, int imageOffset,
                        bool arrow, bool duoStyle);
// The light frame of a hot (not pressed) or pressed flat button over R.
void DrawFlatButtonFrame(class QPainter &p, const QRect &r, bool pressed);

class TCrmFlatButton : public QWidget {
    Q_OBJECT
public:
    explicit TCrmFlatButton(QWidget *parent = nullptr);

    QString Caption() const { return FCaption; }
    void SetCaption(const QString &value);
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool value);
    bool Arrow() const { return FArrow; }
    void SetArrow(bool value);
    bool DuoStyle() const { return FDuoStyle; }
    void SetDuoStyle(bool value);
    bool Down() const { return FDown; }
    void SetDown(bool value);
    // A state in force (a grid's filter): the button is drawn pressed on a
    // blue tint whatever the mouse does.
    bool Highlighted() const { return FHighlighted; }
    void SetHighlighted(bool value);
    bool AltRender() const { return FAltRender; }
    void SetAltRender(bool value);
    TGlyphPos GlyphPos() const { return FGlyphPos; }
    void SetGlyphPos(TGlyphPos value);
    TCrmImageList *Images() const { return FImages; }
    void SetImages(TCrmImageList *value);
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int value);
    int ImageOffset() const { return FImageOffset; }
    void SetImageOffset(int value);
    int ImageSpacing() const { return FImageSpacing; }
    void SetImageSpacing(int value);
    QMenu *DropDownMenu() const { return FPopupMenu; }
    void SetDropDownMenu(QMenu *value);
    TPopupAlignment DropDownAlignment() const { return FPopupAlignment; }
    void SetDropDownAlignment(TPopupAlignment value);
    int PopupOffset() const { return FPopupOff; }
    void SetPopupOffset(int value);
    Qt::Alignment TextAlign() const { return FTextAlign; }
    void SetTextAlign(Qt::Alignment value);
    // The caption font is the widget's font; its colour is FontColor.
    QColor FontColor() const { return FFontColor; }
    void SetFontColor(const QColor &value);
    QColor ColorDisabled() const { return FDisabledColor; }
    void SetColorDisabled(const QColor &value);
    // Kept for stored definitions; they do not change the look.
    QColor Color() const { return FColor; }
    void SetColor(const QColor &value);
    QColor ColorDown() const { return FColorDown; }
    void SetColorDown(const QColor &value);
    QColor ColorFocused() const { return FColorFocused; }
    void SetColorFocused(const QColor &value);
    QColor ColorFrame() const { return FColorFrame; }
    void SetColorFrame(const QColor &value);
    bool Flat() const { return FFlat; }
    void SetFlat(bool value);
    bool FlatDown() const { return FFlatDown; }
    void SetFlatDown(bool value);
    bool SingleBorder() const { return FSingleBorder; }
    void SetSingleBorder(bool value);
    // Off by default: a click then leaves the focus where it was (an edit
    // being typed in keeps it).
    bool TabStop() const { return focusPolicy() != Qt::NoFocus; }
    void SetTabStop(bool value) { setFocusPolicy(value ? Qt::StrongFocus : Qt::NoFocus); }

    // Name of the action the owner runs on click.
    QString ActionName;

    // Hot part: -1 none, 0 caption part, 1 triangle part.
    int HotPart() const { return FBtnIdx; }
    bool ButtonDown() const { return FButtonDown; }
    bool PopupShowing() const { return FPopup; }
    TFlatButtonLayout Layout() const;

    // Shows the drop-down menu as a press of the keyboard would.
    void ShowPopup();
    // Runs the auto-size step (also what loading a stored form does).
    void Loaded() { AdjustSize(); }

    // Layouts size the button like AutoSize does: its caption, image and
    // arrow; a layout would otherwise give a widget without a hint no width.
    QSize sizeHint() const override;

signals:
    void OnClick();
    void OnBeforePopup();
    void OnPopup();
    void OnMouseEnter();
    void OnMouseLeave();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void AdjustSize();
    void PostDropDown();
    void DropDown();
    bool ImageShown() const;
    int PartAt(int x) const { return x > width() - 20 ? 1 : 0; }

    bool FAutoSize = false;
    QString FCaption;
    bool FAltRender = false;
    bool FArrow = false;
    int FBtnIdx = -1;
    bool FButtonDown = false;
    QColor FColor{0xFF, 0xFF, 0xFF};
    QColor FColorDown{0, 0, 0};
    QColor FColorFocused{0xFF, 0xFF, 0x00};
    QColor FColorFrame{0x80, 0x80, 0x80};
    QColor FDisabledColor{0xC0, 0xC0, 0xC0};
    QColor FFontColor{0xFF, 0xFF, 0xFF};
    bool FDown = false;
    bool FHighlighted = false;
    bool FDuoStyle = false;
    bool FFlat = true;
    bool FFlatDown = false;
    TGlyphPos FGlyphPos = gpLeft;
    TCrmImageList *FImages = nullptr;
    int FImageIndex = -1;
    int FImageOffset = 4;
    int FImageSpacing = 4;
    bool FPopup = false;
    TPopupAlignment FPopupAlignment = paLeft;
    QPointer<QMenu> FPopupMenu;
    int FPopupOff = 0;
    bool FSingleBorder = false;
    Qt::Alignment FTextAlign = Qt::AlignLeft;
};

// A dialog's command button on a light panel, Size pixels large: a flat
// button writes in white unless told otherwise, so its caption is set dark.
TCrmFlatButton *NewLightPanelButton(QWidget *Parent, const QString &Caption, QSize Size = QSize(100, 27));
