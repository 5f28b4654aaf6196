#pragma once

// A box that shows a list of short texts, tags, as coloured rectangles: the
// user adds tags by typing, removes them by their close mark, the keyboard or
// a pop-up menu, reorders them by dragging and exchanges them with the
// clipboard. It holds its tags in a string list and reports changes through
// its signals; it knows nothing of records or SQL.

#include <QColor>
#include <QList>
#include <QPoint>
#include <QStringList>
#include <QWidget>

#include <functional>

class QLineEdit;
class QMenu;
class QAction;
class QScrollBar;

// ---- Layout and hit testing (pure) --------------------------------------------------

struct TTagBox {
    int Left = 0, Top = 0, Right = 0, Bottom = 0, Width = 0;
    int CloseLeft = 0, CloseTop = 0;
};

struct TTagLayout {
    QList<TTagBox> Tags;
    int TagHeight = 0;   // the actual tag height
    bool Shrunk = false; // single line too narrow for the close marks
    QPoint TypingPos;
    int Rows = 1;
    int DesiredHeight = 0;
};

struct TTagLayoutInput {
    QList<int> TextWidths;  // width of each tag's text + " ×"
    QList<int> PlainWidths; // width of each tag's text alone
    int CloseWidth = 0;     // width of "×"
    int Spacing = 8;
    int TagHeight = 32;
    bool MultiLine = false;
    int ClientWidth = 0;
    int ClientHeight = 0;
    int EditHeight = 0;
};

// Places the tags (see the class comment of TTagEditor for the rules). A shrunk
// tag is never narrower than one pixel.
TTagLayout LayoutTags(const TTagLayoutInput &in);

enum class TTagHitKind { None, Typing, Tag, Close };
struct TTagHit {
    TTagHitKind Kind = TTagHitKind::None;
    int Index = -1;
    bool operator==(const TTagHit &o) const { return Kind == o.Kind && Index == o.Index; }
};
// What lies at (X, Y) in content co-ordinates (the scroll already added).
TTagHit HitTestTags(const TTagLayout &layout, int closeWidth, int x, int y);
// Where a dragged tag dropped at (X, Y) goes: before tag p, or the tag count
// for the end.
int TagDropPlace(const TTagLayout &layout, int spacing, int x, int y);
// The new index of tag c dropped at place p, or -1 when nothing moves.
int TagMoveTarget(int c, int p);

// Comma text of a string list: items joined by commas; an item with a blank,
// a control character, a comma or a double quote is quoted with inner quotes
// doubled; an empty item is written as "".
QString TagsToCommaText(const QStringList &tags);
// Reads comma text: splits at commas and, outside quotes, at blanks and
// control characters.
QStringList CommaTextToTags(const QString &text);

// ---- The control ------------------------------------------------------------------------

class TTagEditor : public QWidget {
    Q_OBJECT
public:
    explicit TTagEditor(QWidget *parent = nullptr);
    ~TTagEditor() override;

    QStringList Tags() const { return FTags; }
    void SetTags(const QStringList &value);

    QColor BgColor() const { return FBgColor; }
    void SetBgColor(const QColor &value);
    QColor BorderColor() const { return FBorderColor; }
    void SetBorderColor(const QColor &value);
    QColor TagBgColor() const { return FTagBgColor; }
    void SetTagBgColor(const QColor &value);
    QColor TagBorderColor() const { return FTagBorderColor; }
    void SetTagBorderColor(const QColor &value);
    QColor TextColor() const { return FTextColor; }
    void SetTextColor(const QColor &value);
    QColor EditorColor() const { return FEditorColor; }
    void SetEditorColor(const QColor &value) { FEditorColor = value; }
    int Spacing() const { return FSpacing; }
    void SetSpacing(int value);
    int TagHeight() const { return FTagHeight; }
    void SetTagHeight(int value);
    bool MultiLine() const { return FMultiLine; }
    void SetMultiLine(bool value);
    bool AutoHeight() const { return FAutoHeight; }
    void SetAutoHeight(bool value);
    int MaxHeight() const { return FMaxHeight; }
    void SetMaxHeight(int value);

    bool SpaceAccepts = true;
    bool CommaAccepts = true;
    bool SemicolonAccepts = true;
    bool TrimInput = true;
    bool NoLeadingSpaceInput = true;
    bool AllowDuplicates = false;

    // Asked before a close-mark click removes a tag; the tag goes only when the
    // handler sets CanRemove (which starts false). Without a handler it goes.
    std::function<void(TTagEditor *sender, int tagIndex, const QString &tagCaption, bool &canRemove)> OnRemoveConfirm;

    // Clipboard and list operations of the keyboard.
    void CopyToClipboard();
    void CutToClipboard();
    void PasteFromClipboard();
    void ClearTags();
    // Shows the typing field after the last tag and focuses it.
    void StartTyping();
    // Removes tag Index (raises OnTagRemoved and OnChange).
    void DeleteTag(int index);

    const TTagLayout &Layout() const { return FLayout; }
    int CloseWidth() const { return FCloseWidth; }
    int ScrollPos() const { return FScrollPos; }
    QLineEdit *Editor() const { return FEdit; }
    QMenu *PopupMenu() const { return FPopupMenu; }
    QAction *DeleteAction() const { return FDeleteItem; }
    bool Dragging() const { return FDragging; }

signals:
    void OnTagClick(int tagIndex, const QString &tagCaption);
    void OnTagAdded();
    void OnTagRemoved();
    void OnChange();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Relayout();
    void TagsChanged();
    // Accepts Text as a new tag under the typing rules; false (with a beep)
    // when it is empty or, with checkDuplicates, a refused duplicate.
    bool AcceptText(const QString &text, bool beep, bool checkDuplicates = true);
    void AcceptTyped(bool restart);
    void HideEditor();
    void PlaceEditor();
    void SetScrollPos(int value);
    int ClientWidth() const;
    bool HandleEditorKey(QKeyEvent *event);

    QStringList FTags;
    QColor FBgColor;
    QColor FBorderColor;
    QColor FTagBgColor{0xA6, 0xCA, 0xF0};
    QColor FTagBorderColor{0x00, 0x00, 0x80};
    QColor FTextColor{0xFF, 0xFF, 0xFF};
    QColor FEditorColor;
    int FSpacing = 8;
    int FTagHeight = 32;
    bool FMultiLine = false;
    bool FAutoHeight = false;
    int FMaxHeight = 512;

    QLineEdit *FEdit;
    QScrollBar *FScrollBar;
    QMenu *FPopupMenu;
    QAction *FDeleteItem;
    int FDeleteIndex = -1;
    TTagLayout FLayout;
    int FCloseWidth = 0;
    int FScrollPos = 0;
    TTagHit FMouseDownHit;
    QPoint FMouseDownPos;
    bool FDragging = false;
    bool FCaretShown = false;
    QRect FCaretRect;
    bool FAccepting = false;
};
