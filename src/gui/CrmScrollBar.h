#pragma once

// A thin vertical scroll bar of two flat rectangles, a track and a thumb,
// without arrows or page clicks: the thumb moves only by dragging, and every
// drag step raises OnChange.

#include <QColor>
#include <QWidget>

struct TScrollThumb {
    int Top = 0;
    int Height = 0;
    bool operator==(const TScrollThumb &o) const { return Top == o.Top && Height == o.Height; }
};

// The thumb of a bar BarHeight pixels high: height PageSize / Max of the bar,
// top Position / Max, both rounded half to even and kept inside the bar.
// Max of 0 or below shows one thumb over the whole bar.
TScrollThumb ScrollThumb(int max, int pageSize, int position, int barHeight);
// Position limited to 0 .. Max - PageSize (0 when PageSize exceeds Max).
int LimitScrollPosition(int value, int max, int pageSize);
// The position a drag asks for: (thumb top at press + mouse travel) / bar
// height * Max, rounded half to even (not yet limited).
int ScrollDragPosition(int thumbTopAtPress, int travel, int barHeight, int max);

class TCrmScrollBar : public QWidget {
    Q_OBJECT
public:
    explicit TCrmScrollBar(QWidget *parent = nullptr);

    int Max() const { return FMax; }
    void SetMax(int value);
    int PageSize() const { return FPageSize; }
    void SetPageSize(int value);
    int Position() const { return FPosition; }
    // Limited to 0 .. Max - PageSize; raises nothing.
    void SetPosition(int value);
    QColor Color() const { return FColor; }
    void SetColor(const QColor &value);
    QColor ThumbColor() const { return FThumbColor; }
    void SetThumbColor(const QColor &value);
    QColor ScrollerColor() const { return FScrollerColor; }
    void SetScrollerColor(const QColor &value);

    TScrollThumb Thumb() const { return ScrollThumb(FMax, FPageSize, FPosition, height()); }
    bool Dragging() const { return FMoveThumb; }

signals:
    void OnChange();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QPoint FOldPos;
    bool FMoveThumb = false;
    bool FMouseIn = false;
    int FPosition = 0;
    int FMax = 50;
    int FPageSize = 10;
    QColor FColor{0xF0, 0xF0, 0xF0};
    QColor FThumbColor{0xD7, 0xD7, 0xD7};
    QColor FScrollerColor{0xF9, 0xF9, 0xF9};
};
