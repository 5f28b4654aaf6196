#pragma once

// The plain container of forms and windows: paints its background in one
// colour, optionally a header band with the text, and hands its whole
// painting to its owner through OnOwnerDraw when the owner wants its own look.

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QWidget>

#include <functional>

class QToolButton;
class QPainter;
class TCrmCustomGroupBox;

// Owner drawing: DefaultDraw starts true; a handler that leaves it true gets
// the default painting over its own.
using TGroupBoxDrawEvent =
    std::function<void(TCrmCustomGroupBox *sender, QPainter &targetCanvas, const QRect &targetRect, bool &defaultDraw)>;

class TCrmCustomGroupBox : public QWidget {
    Q_OBJECT
public:
    explicit TCrmCustomGroupBox(QWidget *parent = nullptr);

    TGroupBoxDrawEvent OnOwnerDraw;

    bool ShowHeader() const { return FShowHeader; }
    // The header band takes the top 19 pixels; children laid out in the box
    // stay below it.
    void SetShowHeader(bool value);
    QColor Color() const { return FColor; }
    void SetColor(const QColor &value);
    QString Text() const { return FText; }
    // The text's accelerator ("&Adresa": Alt+A) moves the focus to the box's
    // first child that takes it.
    void SetText(const QString &value);
    // Stored for definitions; painting uses the widget font.
    QFont CaptionFont() const { return FCaptionFont; }
    void SetCaptionFont(const QFont &value) { FCaptionFont = value; }
    // Always true: the box never collapses.
    bool Expanded() const { return true; }
    void SetExpanded(bool) {}
    int CollapsedHeight() const { return FCollapsedHeight; }
    void SetCollapsedHeight(int value) { FCollapsedHeight = value; }
    bool ExpandButton() const { return FExpandButton; }
    void SetExpandButton(bool value);
    QPixmap Glyph() const;
    // Clears the expand button's glyph; the value is not copied.
    void SetGlyph(const QPixmap &value);
    QToolButton *ExpandButtonWidget() const { return FButton; }

signals:
    // The expand button was clicked (sender: the expand button).
    void OnExpand(QObject *sender);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QToolButton *FButton;
    int FShortcutId = 0;
    QFont FCaptionFont;
    int FCollapsedHeight = 0;
    bool FExpandButton = false;
    bool FShowHeader = false;
    QColor FColor;
    QString FText;
};

// The same box for stored forms.
class TCrmGroupBox : public TCrmCustomGroupBox {
    Q_OBJECT
public:
    using TCrmCustomGroupBox::TCrmCustomGroupBox;
    QString Caption() const { return Text(); }
    void SetCaption(const QString &value) { SetText(value); }
};
