#pragma once

// The caption label of a bound control: shows the required-field mark and,
// for a filled lookup edit, acts as a link that opens the referenced record.
// It lives beside its control in the control's parent; the control places it.

#include <QEvent>
#include <QLabel>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <functional>

enum TSubLabelPosition { lpAbove, lpBelow, lpLeft, lpRight };

// Where a label of labelSize stands for a control with the given bounds (in
// the parent's coordinates). For lpLeft the spacing is the distance from the
// label's left edge to the control's left edge.
QPoint SubLabelPosition(TSubLabelPosition position, const QRect& control, const QSize& labelSize,
                        int spacing);

class TSubLabel;

// Keeps a label beside its control: same parent, placed by position and
// spacing, visible with the control (hidden for lpLeft with spacing 0 when
// hideLeftZero), never greyed. Controls call it on parent change, move,
// resize, show and hide.
void FollowControl(TSubLabel* label, QWidget* control, TSubLabelPosition position, int spacing,
                   bool hideLeftZero);

// Whether an event on a control can move, show or hide its label: parent
// change, move, resize, show, hide, layout direction and enabled change.
bool MovesSubLabel(QEvent::Type type);

class TSubLabel : public QLabel {
    Q_OBJECT
public:
    // The caption starts as the owner's object name, and follows the name
    // until a caption is set.
    explicit TSubLabel(QWidget* owner);

    bool Required() const { return FRequired; }
    void SetRequired(bool value);

    // Set by the owner: whether the label acts as a link right now, and what a
    // click on the link does.
    std::function<bool()> LinkActive;
    std::function<void()> OnLinkClick;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void SetHot(bool hot);
    bool FRequired = false;
    bool FHot = false;
    QString FOwnerName;
};
