#pragma once

// The grid's own painting: cells (zebra rows, caption and sum rows,
// selection, percentage bars, colour badges, tinted cells, check boxes,
// thumbnails, text colour and font) and the header's flat backgrounds.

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
    void SetImages(TCrmImageList* images) { m_images = images; }
    void SetColumnBackgrounds(const QList<QColor>& colors) { m_backgrounds = colors; }
    void SetColumnColors(const QList<QColor>& colors) { m_colors = colors; }
    void SetColumnFonts(const QList<QFont>& fonts) { m_fonts = fonts; }
    void SetColumnAligns(const QList<Qt::Alignment>& aligns) { m_aligns = aligns; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    TGridModel* m_model;
    TCrmImageList* m_images = nullptr;
    QList<QColor> m_backgrounds;
    QList<QColor> m_colors;
    QList<QFont> m_fonts;
    QList<Qt::Alignment> m_aligns;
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
    int m_hot = -1;
};

// The progress panel's animation: a ring of twelve spokes whose bright spoke
// goes round while a query runs. Painted, so no artwork is needed.
class TGridSpinner : public QWidget {
    Q_OBJECT
public:
    explicit TGridSpinner(QWidget* parent = nullptr);
    // Starts or stops the turning; stopped it shows nothing.
    void SetRunning(bool on);
    bool IsRunning() const { return m_timer.isActive(); }
    int Frame() const { return m_frame; }

protected:
    void paintEvent(QPaintEvent*) override;
    void timerEvent(QTimerEvent* event) override;

private:
    QBasicTimer m_timer;
    int m_frame = 0;
};
