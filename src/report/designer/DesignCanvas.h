#pragma once
// The designer's page: one report page of the model on a graphics scene,
// its bands stacked in print order under title strips naming their kind
// and data source, each object drawn by the engine's own primitives and
// painter. The mouse and the keys select, move, resize, insert and drop
// fields; every change goes to the model as one step, and the canvas
// follows the model's changes (its own, undo, the inspector's).
//
// Scene units are template pixels; the view scales them by the zoom.

#include "report/DesignModel.h"

#include <QGraphicsView>
#include <QHash>
#include <QPointer>

#include <functional>

class QGraphicsScene;

namespace borvik::report {

class BandItem;
class ObjectItem;
class PageItem;
class DesignRuler;

// Where a field dragged from the data tree comes from.
inline constexpr char kFieldMimeType[] = "application/x-borvik-report-field";

class DesignCanvas : public QGraphicsView {
    Q_OBJECT
public:
    static constexpr double kMinZoom = 0.25;
    static constexpr double kMaxZoom = 4.0;
    static constexpr double kStrip = 18; // title strip above each band
    static constexpr double kGap = 6;    // between a band and the next strip

    explicit DesignCanvas(DesignModel* model, QWidget* parent = nullptr);
    ~DesignCanvas() override;

    // The report page shown (a page of the model); null shows nothing.
    void setPage(TemplateNode* page);
    TemplateNode* page() const { return m_page; }

    // The selected objects, or one band; empty when the page is selected.
    QList<TemplateNode*> selection() const { return m_selection; }
    void select(const QList<TemplateNode*>& nodes);
    bool isSelected(const TemplateNode* node) const { return m_selection.contains(const_cast<TemplateNode*>(node)); }

    double zoom() const { return m_zoom; }
    void setZoom(double zoom);
    void fitWidth();
    void fitPage();

    // Grid step in template pixels; snapping and showing apart.
    void setGrid(double step, bool show, bool snap);
    double gridStep() const { return m_gridStep; }
    bool gridShown() const { return m_gridShow; }
    bool snapping() const { return m_snap; }
    // The unit the rulers count in.
    void setRulerMillimetres(bool mm);
    bool rulerMillimetres() const { return m_rulerMm; }

    // The object kind the next click inserts (its element); empty: select.
    void setInsertTool(const QString& tag);
    QString insertTool() const { return m_insertTag; }

    // The width a memo of a field needs (from the field's values); set by
    // the window that knows the data.
    void setFieldWidth(std::function<double(const QString& dataSet, const QString& field)> width)
    {
        m_fieldWidth = std::move(width);
    }

    // Asked before a delete takes bands (with all they hold) away; false
    // keeps them. Unset: no question.
    void setConfirmBandDelete(std::function<bool(const QList<TemplateNode*>& bands)> confirm)
    {
        m_confirmBandDelete = std::move(confirm);
    }

    // Geometry for tests and the window: scene rectangles of a band's area
    // and of an object, and the view position of a scene point.
    QRectF bandArea(const TemplateNode* band) const;
    QRectF objectSceneRect(const TemplateNode* object) const;
    QPoint viewPoint(const QPointF& scenePoint) const;
    QGraphicsScene* designScene() const { return m_scene; }
    // Paints of object items since the start (the benchmark's count).
    int objectPaints() const { return m_paints; }

    // Cut, copy, paste and delete of the selection.
    void copySelection();
    void cutSelection();
    void pasteClipboard();
    void deleteSelection();
    // A memo of a field (with its header's name memo), as a field dropped
    // from the data tree: into the selected band (or the selected object's),
    // else the first data band of that source, right of what its first row
    // holds or under it, where it overlaps nothing; selected. Null when there
    // is no band.
    TemplateNode* insertField(const QString& dataSet, const QString& field);

signals:
    void selectionChanged();
    void zoomChanged(double zoom);
    // A double click on a memo: its text is to be edited.
    void editText(TemplateNode* memo);
    void message(const QString& text);
    // The insert tool did its insert (or was cancelled).
    void insertFinished();
    // A right click: the selection is what was clicked.
    void contextMenuRequested(const QPoint& globalPos);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void drawForeground(QPainter* painter, const QRectF& rect) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    friend class ObjectItem;
    friend class BandItem;
    friend class PageItem;

    enum class Mode { None, Pending, Move, Resize, BandHeight, Rubber, Insert };

    void onModelChanged(const QSet<const TemplateNode*>& nodes, bool structure);
    void rebuild();
    // The areas shown: the page's own objects (the page) when it has any,
    // then its bands.
    QList<TemplateNode*> areas() const;
    void layoutBands(const TemplateNode* override = nullptr, double overrideHeight = 0);
    BandItem* bandAt(const QPointF& scenePoint, bool nearest) const;
    ObjectItem* objectAt(const QPointF& scenePoint) const;
    BandItem* bandEdgeAt(const QPoint& viewPoint) const;
    int handleAt(const QPoint& viewPoint, ObjectItem** item) const;
    double snap(double v, bool alt) const;
    // A new object of its default size moved inside its band where it fits.
    QRectF keptInBand(QRectF r, const BandItem* band, bool alt) const;
    QRectF resized(const QRectF& r, int handle, const QPointF& delta, bool alt, bool line) const;
    void nudge(int dx, int dy, bool resize, bool fine);
    void updateCursor(const QPoint& viewPoint);
    void setSelectionQuietly(const QList<TemplateNode*>& nodes);
    void updateRulers();
    TemplateNode* targetBand() const;
    void zoomAt(double zoom, const QPoint& spot);
    QSizeF fieldMemoSize(const QString& dataSet, const QString& field, bool alt) const;
    // Where an object of that size goes next in the band, overlapping nothing.
    QRectF freePlace(const TemplateNode* band, const QSizeF& size) const;
    TemplateNode* insertFieldAt(TemplateNode* band, const QRectF& r, const QString& dataSet, const QString& field,
                                bool alt);

    DesignModel* m_model;
    QGraphicsScene* m_scene;
    TemplateNode* m_page = nullptr;
    PageItem* m_pageItem = nullptr;
    QHash<const TemplateNode*, BandItem*> m_bands;
    QHash<const TemplateNode*, ObjectItem*> m_objects;
    QList<TemplateNode*> m_selection;

    double m_zoom = 1.0;
    double m_gridStep = 2 * kPixelsPerMm;
    bool m_gridShow = true;
    bool m_snap = true;
    bool m_rulerMm = true;
    QString m_insertTag;
    std::function<double(const QString&, const QString&)> m_fieldWidth;
    std::function<bool(const QList<TemplateNode*>&)> m_confirmBandDelete;
    int m_paints = 0;

    // The gesture under way.
    Mode m_mode = Mode::None;
    QPoint m_pressView;
    QPointF m_pressScene;
    Qt::KeyboardModifiers m_pressModifiers;
    ObjectItem* m_grabbed = nullptr;
    int m_handle = -1;
    BandItem* m_bandGrabbed = nullptr;
    QHash<ObjectItem*, QPointF> m_startPos; // scene positions at the press
    QRectF m_startRect;                     // the grabbed object, band relative
    QRectF m_rubber;
    bool m_clickSelects = false;

    DesignRuler* m_hRuler = nullptr;
    DesignRuler* m_vRuler = nullptr;
};

} // namespace borvik::report
