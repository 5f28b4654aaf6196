#pragma once

// The grid's own painting: cells (zebra rows, caption and sum rows,
// selection, percentage bars, colour badges, tinted cells, check boxes,
// thumbnails, text colour and font) and the header's flat backgrounds.

#include "logic/GridDefinition.h"

#include <QBasicTimer>
#include <QHeaderView>
#include <QStyledItemDelegate>

class TCrmImageList;
class TGridModel;

// The bar of a percentage cell over the content rectangle; the value is
// clamped to 0..100. An empty rect when nothing is drawn.
QRect GridPercentageBar(const QRect& content, double value);

// The text a cell or header section draws in `width` pixels: whole when it
// fits, otherwise cut and ended with "…", as the original's tree control drew
// it, never clipped in the middle of a letter.
QString GridFittedText(const QFont& font, const QString& text, int width);

class TGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TGridDelegate(TGridModel* model, QObject* parent = nullptr);
    void SetImages(TCrmImageList* images) { FImages = images; }
    // The definition's columns: each one's background, text colour, font
    // style and alignment.
    void SetColumns(const QList<TGridColumn>& columns);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    TGridModel* FModel;
    TCrmImageList* FImages = nullptr;
    // The data column c, or null beyond the definition.
    const TGridColumn* columnAt(int c) const
    {
        return c >= 0 && c < FColumns.size() ? &FColumns[c] : nullptr;
    }
    QList<TGridColumn> FColumns;
    QList<QFont> FFonts; // each column's font, made once
};

class TGridHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit TGridHeader(QWidget* parent = nullptr);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    int FHot = -1;
};

// The progress panel's animation: a ring of twelve spokes whose bright spoke
// goes round while a query runs. Painted, so no artwork is needed.
class TGridSpinner : public QWidget {
    Q_OBJECT
public:
    explicit TGridSpinner(QWidget* parent = nullptr);
    // Starts or stops the turning; stopped it shows nothing.
    void SetRunning(bool on);
    bool IsRunning() const { return FTimer.isActive(); }
    int Frame() const { return FFrame; }

protected:
    void paintEvent(QPaintEvent*) override;
    void timerEvent(QTimerEvent* event) override;

private:
    QBasicTimer FTimer;
    int FFrame = 0;
};
