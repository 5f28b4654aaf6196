#pragma once

// The form builder: turns the stored form XML of a record form into its
// controls in one pass over the text (the shared lenient scanner).
//
// It builds into a TFormFrame, the fixed parts of a record form that the
// controls go into (top bar, page area, page tree, record binding), so it runs
// the same for a record form and for a bare frame in a test. Placement:
// `left` and `width` count 8-pixel columns, `top` and `height` count rows of
// RowUnit pixels; every control is anchored inside its container by
// TAnchorLayout; a `panel` is a QSplitter whose children are its panes.
//
// `tabframe` is a plain box, not a container: its children go into the
// enclosing container and its end tag changes nothing. An empty-element
// container (`<section/>`, `<buttons/>`) opens and closes at once.
//
// Errors: a `tab` element throws TFormBuildError("Can't place tab."), text
// the scanner cannot read throws TFormBuildError("Form XML: " + the
// scanner's error); the controls built so far belong to the frame's widgets
// and go with them. Malformed attribute values fall back to their defaults
// silently.
//
// Main thread only.

#include "forms/AnchorLayout.h"

#include <QAbstractItemModel>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

class QMenu;
class QAction;
class QStackedWidget;
class QWidget;
class TCrmData;
class TCrmEdit;
class TCrmComboBox;
class TCrmCheckBox;
class TCrmFlatButton;
class TCrmGroupBox;

class TFormBuildError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The record behind one node of a form's page tree.
struct TPageNode {
    bool IsGroup = false;
    int ImageIndex = -1;
    QString Caption; // at most 100 characters
    QPointer<QWidget> Sheet;
};

// The page tree: group nodes at the top level, one page node per page under
// its group. Group nodes show their caption upper-cased.
class TPageTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit TPageTreeModel(QObject* Parent = nullptr);
    ~TPageTreeModel() override;

    // The group whose caption equals Caption when both are upper-cased; a
    // new group at the end otherwise. Answers its row.
    int FindOrAddPageGroup(const QString& Caption);
    QModelIndex AddPage(int GroupRow, const QString& Caption, int ImageIndex, QWidget* Sheet);
    void Clear();

    int GroupCount() const { return int(FGroups.size()); }
    int PageCount() const;
    const TPageNode* Node(const QModelIndex& Index) const;
    // Index of the page node that holds Sheet; invalid when none.
    QModelIndex IndexOfSheet(const QWidget* Sheet) const;

    QModelIndex index(int Row, int Column, const QModelIndex& Parent = {}) const override;
    QModelIndex parent(const QModelIndex& Child) const override;
    int rowCount(const QModelIndex& Parent = {}) const override;
    int columnCount(const QModelIndex& Parent = {}) const override { return 1; }
    QVariant data(const QModelIndex& Index, int Role) const override;

private:
    struct Group {
        TPageNode Node;
        std::vector<TPageNode> Pages;
    };
    std::vector<std::unique_ptr<Group>> FGroups;
};

// What a record form needs of a data grid on it. The grid widget itself is
// the data grid; the adapter gives the form its record link.
class IFormGrid {
public:
    virtual ~IFormGrid() = default;
    virtual QWidget* Widget() const = 0;
    virtual QString ParentID() const = 0;
    virtual void SetParentID(const QString& ID) = 0;
    virtual bool IsOpen() const = 0;
    virtual void SetIsOpen(bool Open) = 0;
    // Queries the grid.
    virtual void Open() = 0;
};

// The `grid` element's settings; optional flags were absent in the XML.
struct TGridElement {
    QString Name; // base type of the grid's views
    std::optional<bool> SearchVisible, Paging, ToolbarVisible, HeaderVisible, Numbering;
};

// Makes the grid of a `grid` element inside Parent. May answer null (no
// grid is made; the place stays empty).
using TGridFactory =
    std::function<std::unique_ptr<IFormGrid>(QWidget* Parent, const TGridElement& Element)>;

// The fixed parts a form's controls are built into, and its context.
struct TFormFrame {
    QWidget* Form = nullptr;            // owns menus and hidden controls
    QWidget* TopPanel = nullptr;        // has a QHBoxLayout
    QWidget* SeparatorButton = nullptr; // XML buttons follow it in the top bar
    QStackedWidget* PageControl = nullptr;
    // The hidden design sheet: home of controls placed outside every page.
    QWidget* DesignSheet = nullptr;
    TPageTreeModel* Pages = nullptr;
    TCrmData* Data = nullptr;
    int RowUnit = 31;

    // Values of "default" attributes and of grids.
    QString ParentID, ParentType, TreeID, FormType, UserID;

    TGridFactory NewGrid;
    // A command button or menu item was clicked.
    std::function<void(const QString& ActionName)> OnButtonAction;
};

// What the `form` element said (defaults when there was none).
struct TFormSettings {
    bool Simple = true;
    int Width = 20; // columns
    int Height = 0; // rows
    bool UseTags = false;
    bool LangSupport = false;
    QString LangTable, LangIDField;
    bool LangForm() const { return LangSupport && !LangTable.isEmpty() && !LangIDField.isEmpty(); }
};

struct TFormBuildResult {
    TFormSettings Settings;
    std::vector<TCrmEdit*> Edits; // edit kinds and lookups, language edits included
    std::vector<TCrmComboBox*> Combos;
    std::vector<TCrmCheckBox*> CheckBoxes;
    std::vector<std::unique_ptr<IFormGrid>> Grids;
    std::vector<TCrmGroupBox*> Sections;
    std::vector<TCrmFlatButton*> TopButtons; // XML buttons and groups, in order
    std::vector<QMenu*> GroupMenus;
    std::vector<QAction*> MenuItems;  // data(): the action name
    std::vector<QWidget*> PageSheets; // in document order
};

// The row unit: text height of the theme font + 10 x border + 8.
int FormRowUnit();

// Builds the controls of Xml into Frame. Throws TFormBuildError.
TFormBuildResult BuildForm(const QString& Xml, TFormFrame& Frame);

// The anchors of a control: `anchors` (non-empty) by its letters, else
// `resize` by its first letter.
TAnchors ParseAnchors(const QString& Resize, const QString& Anchors);

// A presence flag (readonly, disabled, visible): set when present and
// non-empty, except that "false" and "no" leave it unset.
bool PresenceFlag(const QString& Value);

// The XML of a generated grid page (labels and names escaped).
QString RecordTypeGridPage(const QString& GridName, const QString& Label, const QString& Group,
                           const QString& Icon);
