#pragma once

// The client's own check box: an empty themed box frame, the caption beside
// it, and the mark drawn on top, as one character of CheckFont (ctChar) or as
// a drawn cross (ctGDI). The bound check box of the record forms derives
// from it.

#include <QFont>
#include <QRect>
#include <QWidget>

enum TCrossType { ctChar, ctGDI };

// Where the box and the caption go in a client area of the given size.
struct TCheckBoxLayout {
    QRect CheckRect;
    QRect TextRect;
};
TCheckBoxLayout CheckBoxLayout(const QSize &client, const QSize &box, int padding);

// Drawing state of the box frame.
enum class TCheckHoverState { Normal = 1, Hot = 2, Pressed = 3, Disabled = 4 };

class TCrmCheckBoxEx : public QWidget {
    Q_OBJECT
public:
    explicit TCrmCheckBoxEx(QWidget *parent = nullptr);

    QString Caption() const { return FCaption; }
    void SetCaption(const QString &value);
    bool Checked() const { return FChecked; }
    void SetChecked(bool value);
    int Padding() const { return FPadding; }
    void SetPadding(int value);
    QChar CheckChar() const { return FCheckChar; }
    void SetCheckChar(QChar value);
    TCrossType CrossType() const { return FCrossType; }
    void SetCrossType(TCrossType value);
    // The mark's font, owned by the box; change it in place and call
    // CheckFontChanged(), or use SetCheckFont.
    const QFont &CheckFont() const { return FCheckFont; }
    void SetCheckFont(const QFont &font);

    QRect CheckRect() const { return FCheckRect; }
    QRect TextRect() const { return FTextRect; }
    TCheckHoverState HoverState() const { return FHoverState; }

    // Toggles Checked, takes the focus and raises OnClick; a disabled box does
    // neither.
    virtual void Click();

    QSize sizeHint() const override;

signals:
    void OnClick();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void UpdateLayout();
    void UpdateState();
    QSize BoxSize() const;

    QString FCaption;
    bool FChecked = false;
    int FPadding = 3;
    QRect FCheckRect;
    QRect FTextRect;
    TCheckHoverState FHoverState = TCheckHoverState::Normal;
    QFont FCheckFont;
    QChar FCheckChar = QChar(0x2718);
    bool FMouseHover = false;
    bool FLeftDown = false;
    bool FSpaceDown = false;
    TCrossType FCrossType = ctGDI;
};
