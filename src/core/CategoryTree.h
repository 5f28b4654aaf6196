#pragma once

// The category tree of a grid: categories kept on the server as nested sets
// (ID, parent, name, lft, rgt). This is the widget-free model: loading from
// rows, moves, numbering and the save statements. The grid shows it in a
// tree view (CrmGrid.h).
//
// Saving writes what the tree holds and deletes nothing; a tree whose load
// failed cannot be saved.

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TCrmDataSet;

struct TCategoryNode {
    QString ID;       // empty for the root caption node
    QString ParentID; // as loaded, then as last saved
    QString Caption;
    int Lft = 0;
    int Rgt = 0;
    TCategoryNode* Parent = nullptr; // null: a top-level node
    std::vector<std::unique_ptr<TCategoryNode>> Children;

    int Row() const; // position among its siblings
};

struct TCategoryRow {
    QString ID, Name, ParentID;
    int Lft = 0, Rgt = 0;
};

class TCategoryTree {
public:
    enum class DropMode { Before, Inside, After };

    // Rebuilds the tree from rows (parents expected before their children; a
    // row whose parent is not yet in the tree hangs under the root caption,
    // or at the top without one). failed: the query failed; the tree is then
    // empty and refuses to save.
    void Load(const QList<TCategoryRow>& rows, bool showRoot, const QString& rootCaption, bool failed);
    // Reads rows of a tree query: columns by position (id, name, parent id, lft, rgt).
    static QList<TCategoryRow> RowsFromDataSet(TCrmDataSet& ds);

    const std::vector<std::unique_ptr<TCategoryNode>>& TopNodes() const { return FTop; }
    TCategoryNode* RootCaption() const { return FShowRoot && !FTop.empty() ? FTop.front().get() : nullptr; }
    bool LoadFailed() const { return FFailed; }
    std::vector<TCategoryNode*> TreeOrder() const;
    TCategoryNode* FindByID(const QString& id) const;

    // A new category with a fresh GUID as last child of parent (top when null).
    TCategoryNode* AddCategory(TCategoryNode* parent, const QString& caption = QString());
    // Moves node relative to target; refused (false) for the root caption,
    // a target inside the node's own subtree, or the node itself.
    bool Move(TCategoryNode* node, TCategoryNode* target, DropMode mode);

    // Nested-set numbers: the first top-level node gets lft 2; a leaf rgt =
    // lft + 1; a parent's rgt = its last descendant's rgt + 1.
    void Number();

    // Numbers the tree and builds the statement of a save (empty when the
    // tree holds no category); sets every node's ParentID to the parent
    // written. Values go through SafeString; a top-level parent is written as
    // NULL. Nothing is ever deleted: categories the tree did not load (or
    // that another user added meanwhile) stay on the server.
    QString SaveStatement();

private:
    TCategoryNode* insertNode(TCategoryNode* parent, std::unique_ptr<TCategoryNode> node, int before);
    std::unique_ptr<TCategoryNode> takeNode(TCategoryNode* node);

    std::vector<std::unique_ptr<TCategoryNode>> FTop;
    bool FShowRoot = false;
    bool FFailed = false;
};
