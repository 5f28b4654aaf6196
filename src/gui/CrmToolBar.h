#pragma once

// The flat button look of the client: TCrmButton (the OK/Cancel/Save push
// button of windows), TCrmToolBar (the white strip above a data grid) and
// TCrmToolButton (a flat tool button that carries the name of the grid action
// it runs).

#include <QPushButton>
#include <QWidget>

class TCrmImageList;

enum TToolButtonStyle { tbsButton, tbsSeparator };

// What receives the tool buttons' clicks: the grid runs the button's action.
class ICrmActionTarget {
public:
    virtual ~ICrmActionTarget() = default;
    virtual void RunGridAction(const QString &actionName) = 0;
};

// Width of an auto-sized tool button: 22 without caption, else the caption's
// width + 6, or + 28 when it has an icon index.
int ToolButtonWidth(int textWidth, bool captionEmpty, int imageIndex);
// Left edges of buttons of the given widths placed from LeftMargin, touching.
QList<int> ToolButtonLefts(const QList<int> &widths, int leftMargin);

class TCrmToolButton : public QWidget {
    Q_OBJECT
public:
    explicit TCrmToolButton(QWidget *parent = nullptr);

    QString Caption() const { return FCaption; }
    void SetCaption(const QString &value);
    TToolButtonStyle Style() const { return FStyle; }
    void SetStyle(TToolButtonStyle value);
    TCrmImageList *Images() const { return FImages; }
    void SetImages(TCrmImageList *value);
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int value);
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool value);
    QString ActionName() const { return FActionName; }
    void SetActionName(const QString &value) { FActionName = value; }

    bool Hot() const { return FHot; }
    bool Pressed() const { return FPressed; }

signals:
    void OnClick();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void UpdateWidth();

    QString FCaption;
    TToolButtonStyle FStyle = tbsButton;
    TCrmImageList *FImages = nullptr;
    int FImageIndex = -1;
    bool FAutoSize = false;
    QString FActionName;
    bool FHot = false;
    bool FPressed = false;
};

class TCrmToolBar : public QWidget {
    Q_OBJECT
public:
    explicit TCrmToolBar(QWidget *parent = nullptr);

    // Adds one tool button (a one-character caption is an icon-font glyph);
    // answers -1.
    int AddButton(const QString &caption, int iconIndex, const QString &actionName);
    // Adds a separator; answers -1.
    int AddSeparator();
    // Frees every tool button, last first; other children stay.
    void Clear();
    // Lays the tool buttons out from LeftMargin, touching, at top 2.
    void PlaceButtons();

    ICrmActionTarget *Grid() const { return FGrid; }
    void SetGrid(ICrmActionTarget *value);
    TCrmImageList *Images() const { return FImages; }
    void SetImages(TCrmImageList *value);
    int LeftMargin() const { return FLeftMargin; }
    void SetLeftMargin(int value);

    QList<TCrmToolButton *> Buttons() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TCrmToolButton *NewButton();
    void ButtonClicked(TCrmToolButton *button);

    ICrmActionTarget *FGrid = nullptr;
    TCrmImageList *FImages = nullptr;
    int FLeftMargin = 0;
};

class TCrmButton : public QPushButton {
    Q_OBJECT
public:
    explicit TCrmButton(QWidget *parent = nullptr);
    explicit TCrmButton(const QString &caption, QWidget *parent = nullptr);

    // Hovered, the active default or Default set.
    bool Highlighted() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    bool FHovered = false;
};
