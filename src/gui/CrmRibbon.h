#pragma once

// A drawn ribbon bar: a strip of tabs across the top and, below it, the
// commands of the selected tab as large buttons (32-pixel icon, caption on up
// to two lines, "|" splits it) or small ones (16-pixel icon, one line, three
// stacked in a column), with thin separators between groups. Layout, drawing
// and hit testing all use the control's own co-ordinates.

#include "gui/CrmToolBar.h"

#include <QColor>
#include <QList>
#include <QRect>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class TCrmImageList;
class TCrmRibbon;

class TRibbonCommand {
public:
    TToolButtonStyle Style = tbsButton;
    QRect Rect;
    int Index = 0;
    std::function<void(TRibbonCommand *sender)> OnClick;
    QString ActionName;
    QString Caption;
    int ImageIndex = -1;
    bool MouseInControl = false;
    bool Down = false;
    bool IsSmall = false;
    int Width = 0;
    int Tag = 0;
};

class TRibbonTab {
public:
    TRibbonTab(TCrmRibbon *ribbon, int index, const QString &caption)
        : FIndex(index), FRibbon(ribbon), FCaption(caption) {}
    int Index() const { return FIndex; }
    TCrmRibbon *Ribbon() const { return FRibbon; }
    QString Caption() const { return FCaption; }
    QRect TabRect;
    bool MouseInControl = false;
    int SeparatorWidth = 8;
    int CommandsCount() const { return int(FCommands.size()); }
    TRibbonCommand *Command(int i) const { return FCommands[size_t(i)].get(); }
    int Add(std::unique_ptr<TRibbonCommand> command);

private:
    int FIndex;
    TCrmRibbon *FRibbon;
    QString FCaption;
    std::vector<std::unique_ptr<TRibbonCommand>> FCommands;
};

// What the command layout needs of one command.
struct TRibbonCommandMetrics {
    bool Separator = false;
    bool Small = false;
    int CaptionWidth = 0; // small: the one line
    int Line1Width = 0;   // large: the two caption lines
    int Line2Width = 0;
};
// The rectangles of a tab's commands; Top is 28 with tabs shown, else 0.
QList<QRect> LayoutRibbonCommands(const QList<TRibbonCommandMetrics> &commands, int top);
// Tab rectangles: from x = 61, each caption width + 24 wide at y 1..24, the
// next starting 26 further than the caption width.
QList<QRect> LayoutRibbonTabs(const QList<int> &captionWidths);

class TCrmRibbon : public QWidget {
    Q_OBJECT
public:
    explicit TCrmRibbon(QWidget *parent = nullptr);
    ~TCrmRibbon() override;

    TCrmImageList *Images = nullptr;
    TCrmImageList *SmallImages = nullptr;
    bool TabsVisible() const { return FTabsVisible; }
    void SetTabsVisible(bool value);
    int LeftMargin = 0;
    bool UseGlass() const { return FUseGlass; }
    void SetUseGlass(bool value);
    QColor Color() const { return FColor; }
    void SetColor(const QColor &value);

    TRibbonTab *ActiveTab() const { return FActiveTab; }
    TRibbonTab *SelectedTab() const { return FSelectedTab; }
    int TabCount() const { return int(FTabs.size()); }
    TRibbonTab *Tab(int i) const { return FTabs[size_t(i)].get(); }

    int AddTab(const QString &tabCaption);
    int AddCommand(int tabIndex, const QString &caption, int iconIndex,
                   std::function<void(TRibbonCommand *)> action, bool small);
    // Appends a command made by the caller; -1 when there is no such tab.
    int AddCmd(int tabIndex, std::unique_ptr<TRibbonCommand> command);
    int AddSeparator(int tabIndex);
    void BeginUpate() { FUpdating = true; }
    void EndUpdate() { FUpdating = false; }
    void ShowTab(int) {}

    // Top of the body (24 with tabs shown, else 0) and of the commands.
    int BodyTop() const { return FTabsVisible ? 24 : 0; }
    int CommandTop() const { return FTabsVisible ? 28 : 0; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void LayoutTabs();
    void LayoutCommands(TRibbonTab *tab);
    void DrawTab(QPainter &p, const TRibbonTab &tab);
    void DrawCommand(QPainter &p, const TRibbonCommand &c);

    bool FTabsVisible = false;
    bool FUseGlass = false;
    bool FUpdating = false;
    QColor FColor{0xE8, 0xF0, 0xF9};
    std::vector<std::unique_ptr<TRibbonTab>> FTabs;
    TRibbonTab *FActiveTab = nullptr;
    TRibbonTab *FSelectedTab = nullptr;
};
