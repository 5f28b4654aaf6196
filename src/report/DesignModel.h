#pragma once
// The report designer's document: the template tree being edited, changed
// only through undoable commands. It holds no widget; the designer window
// draws it and turns the person's mouse and keys into its operations, and
// tests drive it headless.
//
// Nodes keep their addresses for as long as the model lives: a removed
// node is held by the command that removed it and comes back as the same
// node on undo, so the designer's items and the undo history may point to
// nodes. Replacing the whole document (the XML tab) is a command as well.
//
// Template geometry: positions and sizes are pixels at 96 dpi, objects
// relative to their band (x from the page's left margin); page sizes and
// margins are millimetres.

#include "report/DesignCatalog.h"
#include "report/Status.h"
#include "report/TemplateDocument.h"

#include <QHash>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QUndoStack>

#include <optional>

namespace borvik::report {

class DesignModel : public QObject {
    Q_OBJECT
public:
    enum class NodeKind { Report, Page, Band, Object, Other };
    enum class Align { Left, Right, Top, Bottom, HCenter, VCenter, SameWidth, SameHeight, SpreadH, SpreadV };

    explicit DesignModel(QObject* parent = nullptr);
    ~DesignModel() override;

    // Takes a document (an empty one is refused); forgets the history.
    Status load(const QByteArray& xml);
    Status setDocument(TemplateDocument document);
    // A new report: an A4 page with a page header, one master data band
    // over dataSet (none when empty) and a page footer with
    // "[Page#] / [TotalPages#]".
    static TemplateDocument newReport(const QString& dataSet);

    const TemplateDocument& document() const { return m_doc; }
    TemplateNode* root() const { return m_doc.root(); }
    QByteArray serialize() const { return m_doc.serialize(); }
    // The document as the XML tab shows it (the file's text, whatever its
    // encoding).
    QString xmlText() const { return m_doc.text(); }

    // ---- structure -----------------------------------------------------
    NodeKind kindOf(const TemplateNode* node) const;
    // The pages: report pages (with bands) and dialog pages (with
    // controls), in order.
    QList<TemplateNode*> pages() const;
    // What objects stand on: a band, a dialog page (its own only area), or
    // a report page (the objects placed on it outside any band).
    bool isContainer(const TemplateNode* node) const;
    // An object placed on a report page itself, outside any band.
    static bool isPageObject(const TemplateNode* node);
    // The bands of a page in the order they print: report title, page
    // header, column header, then data bands with their headers, group
    // headers and footers in the order of their Top, the summary, column
    // footer, page footer; a child band right after the band naming it.
    QList<TemplateNode*> bands(const TemplateNode* page) const; // a dialog page: itself
    // The objects of a band or dialog page; of a report page, those placed
    // on it outside any band.
    static QList<TemplateNode*> objects(const TemplateNode* band);
    TemplateNode* pageOf(const TemplateNode* node) const;
    TemplateNode* bandOf(const TemplateNode* node) const;
    // The Name of every element compared without regard to case.
    TemplateNode* findByName(const QString& name) const;
    // prefix + the lowest number no element uses (nor alsoTaken, upper case).
    QString uniqueName(const QString& prefix, const QSet<QString>& alsoTaken = {}) const;

    static QRectF objectRect(const TemplateNode* object);
    // The page's printable width in pixels (paper less the side margins;
    // a dialog's client width).
    static double printableWidth(const TemplateNode* page);
    // A band's height (a dialog's client height; a report page: down to
    // the lowest object placed on it).
    static double bandHeight(const TemplateNode* band);
    // The data source of a band or object ("" when none).
    static QString dataSetOf(const TemplateNode* node);

    QString scriptText() const;

    // ---- undo ------------------------------------------------------------
    QUndoStack* undoStack() { return &m_undo; }
    bool isModified() const { return !m_undo.isClean(); }
    void setSaved() { m_undo.setClean(); }
    void undo();
    void redo();

    // ---- edits (each one step of the history) ---------------------------
    struct AttributeChange {
        TemplateNode* node = nullptr;
        QString name;
        std::optional<QString> value; // nullopt removes the attribute
    };
    // Sets attributes; changes that change nothing are dropped, and a call
    // that changes nothing makes no step. Answers whether it made one.
    bool change(const QList<AttributeChange>& changes, const QString& text);
    bool setAttribute(const QList<TemplateNode*>& nodes, const QString& name, const QString& value);
    // Writes a property (see DesignCatalog) on every node.
    bool setProperty(const QList<TemplateNode*>& nodes, const PropertyDef& property, const QString& value);
    // The value all nodes share, or nullopt when they differ.
    static std::optional<QString> sharedValue(const QList<TemplateNode*>& nodes, const PropertyDef& property);

    // A new object of a kind in band (a sub-report also gets a page of its
    // own). Null when band is no band.
    TemplateNode* insertObject(TemplateNode* band, const QString& tag, const QRectF& rect,
                               const AttributeList& extra = {});
    // A new report page (with the paper of the first) after the others, or
    // a dialog page before the report pages.
    TemplateNode* insertPage(bool dialog);
    // A memo showing [DataSet."field"]; with a header memo holding the
    // field's name in header when given; the bands grow to hold them.
    // Answers the data memo.
    TemplateNode* insertFieldMemo(TemplateNode* band, const QString& dataSet, const QString& field, const QRectF& rect,
                                  TemplateNode* header, const QRectF& headerRect);

    // Where a band of that kind would go, or an error (Slovak) why it
    // cannot: a second page header, a footer without data band...
    // anchor: the band the person works on (may be null).
    struct BandPlace {
        int index = -1;                  // in bands(page)
        TemplateNode* childOf = nullptr; // child bands: the band that will name it
        QString error;
    };
    BandPlace bandPlace(const TemplateNode* page, const QString& tag, const TemplateNode* anchor) const;
    // Inserts a band at its place and restacks the page's bands. Null
    // (and *error set) when it has no place.
    TemplateNode* insertBand(TemplateNode* page, const QString& tag, const TemplateNode* anchor,
                             const AttributeList& extra = {}, QString* error = nullptr);
    // The header band of a data band (null when it has none).
    TemplateNode* headerOf(const TemplateNode* dataBand) const;

    // Removes objects and bands (a band with its objects); references of
    // other bands to a removed child band go with it.
    bool remove(const QList<TemplateNode*>& nodes);

    // Moves and resizes objects, possibly into other bands.
    struct Placement {
        TemplateNode* node = nullptr;
        TemplateNode* band = nullptr; // the band it ends in
        QRectF rect;                  // relative to that band
    };
    bool place(const QList<Placement>& placements, const QString& text);
    bool setBandHeight(TemplateNode* band, double height);
    // The first node is the reference of the alignments and sizes; spreads
    // order the nodes by position and keep the outer two.
    bool align(const QList<TemplateNode*>& nodes, Align mode);
    bool bringToFront(const QList<TemplateNode*>& nodes);
    bool sendToBack(const QList<TemplateNode*>& nodes);

    // The objects as an XML fragment for the clipboard, and back: pasted
    // into band, moved by offset, renamed where their names are taken.
    QByteArray copy(const QList<TemplateNode*>& nodes) const;
    QList<TemplateNode*> paste(TemplateNode* band, const QByteArray& fragment, const QPointF& offset);

    // The whole document from the XML tab; one step of the history. The
    // file stays in its encoding and style.
    Status replaceDocument(const QString& xml);
    Status replaceDocument(const QByteArray& xml) { return replaceDocument(QString::fromUtf8(xml)); }
    bool setScriptText(const QString& text);
    // Names the handler of event on node (script unchanged when the
    // procedure exists; else its skeleton is added before the main block).
    // Answers the handler's name.
    QString createEventHandler(TemplateNode* node, const QString& event);

    // ---- the report's variables (items of its Variables element) --------
    // In their order; the designer's categories (names with a leading
    // blank) are left out and kept as they are.
    QList<TemplateNode*> variables() const;
    TemplateNode* variable(const QString& name) const;
    // Whether a variable may be named so: not without a name or with a
    // leading blank (a category), not as another variable (except: the
    // one being renamed).
    enum class VariableName { Ok, Missing, Taken };
    VariableName checkVariableName(const QString& name, const TemplateNode* except = nullptr) const;
    // A new variable at the end, in one step with the Variables element
    // when the report has none; null when its name may not be used.
    TemplateNode* addVariable(const QString& name, const QString& expression);
    bool renameVariable(TemplateNode* variable, const QString& name);
    bool setVariableExpression(TemplateNode* variable, const QString& expression);
    bool removeVariable(TemplateNode* variable);

    // ---- used by the commands ------------------------------------------------
    void touch(const TemplateNode* node, bool structure);
    // For commands that swap the whole tree.
    std::unique_ptr<TemplateNode> swapRoot(std::unique_ptr<TemplateNode> root);

signals:
    // After each edit, undo and redo: the nodes whose attributes changed,
    // and whether nodes came, went or moved (then anything may differ).
    void changed(const QSet<const TemplateNode*>& nodes, bool structure);
    void modifiedChanged(bool modified);

private:
    void push(QUndoCommand* command);
    void flush();
    // A new page of the kind, with what it takes over from like (may be
    // null); not in the tree yet.
    std::unique_ptr<TemplateNode> newPage(const PageKind& kind, const TemplateNode* like) const;
    // Commands that give every band of the page a Top in the order of
    // order (bands print by their Top).
    void restack(const QList<TemplateNode*>& order, double gap, QUndoCommand* parent);
    // A command into step that makes each band as high as the bottom its
    // objects need, where it is lower.
    void growToHold(const QHash<TemplateNode*, double>& bottoms, QUndoCommand* step);

    TemplateDocument m_doc;
    QUndoStack m_undo;
    QSet<const TemplateNode*> m_touched;
    bool m_structure = false;
};

} // namespace borvik::report
