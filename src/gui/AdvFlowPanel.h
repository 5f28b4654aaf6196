#pragma once

// A panel that arranges its child controls in equal-width columns, row after
// row, so that parameter fields fill the available width. TAdvFlowPanel is
// the same class for stored forms.

#include <QColor>
#include <QList>
#include <QRect>
#include <QWidget>

enum TFlowStyle {
    fsLeftRightTopBottom, fsRightLeftTopBottom, fsLeftRightBottomTop, fsRightLeftBottomTop,
    fsTopBottomLeftRight, fsBottomTopLeftRight, fsTopBottomRightLeft, fsBottomTopRightLeft
};

// Column width for a panel W wide with nominal column width G: W below 2G
// gives W (one child per row); else G, widened by the rest R = W mod G
// shared over the W div G columns (G + R div (W div G) - 1).
int FlowColumnWidth(int panelWidth, int gridWidth);
// Cells of the children (heights given; a hidden child gets an empty rect
// and takes no cell). Left to right, top to bottom from (0, 0); a child whose
// cell would end closer than 10 pixels to the right edge ends its row. A row
// is as tall as its tallest child.
QList<QRect> FlowCells(int panelWidth, int gridWidth, const QList<int> &heights, const QList<bool> &visible);
// Height of the rows FlowCells makes.
int FlowHeight(const QList<QRect> &cells);

class TAdvCustomFlowPanel : public QWidget {
    Q_OBJECT
public:
    explicit TAdvCustomFlowPanel(QWidget *parent = nullptr);
    ~TAdvCustomFlowPanel() override;

    bool AutoWidth() const { return FAutoWidth; }
    void SetAutoWidth(bool value);
    int GridWidth() const { return FGridWidth; }
    void SetGridWidth(int value);
    bool AutoWrap() const { return FAutoWrap; }
    void SetAutoWrap(bool value);
    TFlowStyle FlowStyle() const { return FFlowStyle; }
    void SetFlowStyle(TFlowStyle value);
    // The panel's height follows its rows.
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool value);
    QColor Color() const { return FColor; }
    void SetColor(const QColor &value);

    int GetControlIndex(QWidget *control) const { return int(FControls.indexOf(control)); }
    // Moves the child to Index (when it is a child, Index differs and is
    // below the count) and arranges again.
    void SetControlIndex(QWidget *control, int index);
    // The children in list order (the order stored forms keep).
    QList<QWidget *> Controls() const { return FControls; }

    // Places the children now (also done on every resize and child change).
    void Arrange();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void PostArrange();

    bool FAutoWidth = false;
    int FGridWidth = 230;
    bool FAutoWrap = true;
    TFlowStyle FFlowStyle = fsLeftRightTopBottom;
    bool FAutoSize = false;
    QColor FColor;
    QList<QWidget *> FControls;
    bool FArrangePosted = false;
    bool FArranging = false;
};

class TAdvFlowPanel : public TAdvCustomFlowPanel {
    Q_OBJECT
public:
    using TAdvCustomFlowPanel::TAdvCustomFlowPanel;
};
