/*
 * Keeps product categories as a tree of owned nodes, built from data-set rows, rearranged by moves
 * and written back as one insert-or-update statement. Load hangs each row under the node whose ID
 * it names, or else under an optional captioned root. Move detaches a node and reinserts it, then
 * Number recomputes the nested-set Lft and Rgt of every node. SaveStatement numbers again and
 * emits one row per node that has an ID. The root caption has an empty ID, so it is never found by
 * ID, moved or saved, and its children are saved with a NULL parent.
 */
#include "core/CategoryTree.h"

#include "api/ApiRoutines.h"
#include "api/CrmDataSet.h"

#include <functional>

int TCategoryNode::Row() const
{
    if (!Parent)
        return 0; // the caller asks the tree for top-level positions
    for (size_t i = 0; i < Parent->Children.size(); ++i)
        if (Parent->Children[i].get() == this)
            return int(i);
    // -1 when the parent's list does not hold this node.
    return -1;
}

QList<TCategoryRow> TCategoryTree::RowsFromDataSet(TCrmDataSet& ds)
{
    QList<TCategoryRow> rows;
    ds.First();
    while (ds.Step())
        rows.append({ds.AsString(0), ds.AsString(1), ds.AsString(2), ds.AsInteger(3), ds.AsInteger(4)});
    return rows;
}

// With failed set, only the root caption (if shown) is built and the rows are ignored;
// SaveStatement then returns an empty string.
void TCategoryTree::Load(const QList<TCategoryRow>& rows, bool showRoot, const QString& rootCaption, bool failed)
{
    FTop.clear();
    FShowRoot = showRoot;
    FFailed = failed;
    TCategoryNode* root = nullptr;
    if (showRoot) {
        auto node = std::make_unique<TCategoryNode>();
        node->Caption = rootCaption;
        root = node.get();
        FTop.push_back(std::move(node));
    }
    if (failed)
        return;
    for (const TCategoryRow& r : rows) {
        // A parent is found only if its row came earlier in rows. A row listed before its parent,
        // or naming an unknown ID, lands under the root, or at top level when no root is shown.
        TCategoryNode* parent = r.ParentID.isEmpty() ? nullptr : FindByID(r.ParentID);
        if (!parent)
            parent = root;
        auto node = std::make_unique<TCategoryNode>();
        node->ID = r.ID;
        node->Caption = r.Name;
        node->ParentID = r.ParentID;
        node->Lft = r.Lft;
        node->Rgt = r.Rgt;
        insertNode(parent, std::move(node), -1);
    }
}

// Depth-first: each node comes before its children, and siblings keep their list order.
std::vector<TCategoryNode*> TCategoryTree::TreeOrder() const
{
    std::vector<TCategoryNode*> out;
    std::function<void(const std::vector<std::unique_ptr<TCategoryNode>>&)> walk =
        [&](const std::vector<std::unique_ptr<TCategoryNode>>& list) {
            for (const auto& n : list) {
                out.push_back(n.get());
                walk(n->Children);
            }
        };
    walk(FTop);
    return out;
}

TCategoryNode* TCategoryTree::FindByID(const QString& id) const
{
    // Guards the root caption: its empty ID must never match.
    if (id.isEmpty())
        return nullptr;
    for (TCategoryNode* n : TreeOrder())
        if (n->ID == id)
            return n;
    return nullptr;
}

TCategoryNode* TCategoryTree::insertNode(TCategoryNode* parent, std::unique_ptr<TCategoryNode> node, int before)
{
    auto& list = parent ? parent->Children : FTop;
    node->Parent = parent;
    TCategoryNode* raw = node.get();
    // A negative or too large before appends at the end.
    if (before < 0 || size_t(before) >= list.size())
        list.push_back(std::move(node));
    else
        list.insert(list.begin() + before, std::move(node));
    return raw;
}

std::unique_ptr<TCategoryNode> TCategoryTree::takeNode(TCategoryNode* node)
{
    auto& list = node->Parent ? node->Parent->Children : FTop;
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->get() == node) {
            std::unique_ptr<TCategoryNode> owned = std::move(*it);
            list.erase(it);
            owned->Parent = nullptr;
            return owned;
        }
    }
    // Null when the node is not in the list its Parent points to.
    return nullptr;
}

TCategoryNode* TCategoryTree::AddCategory(TCategoryNode* parent, const QString& caption)
{
    auto node = std::make_unique<TCategoryNode>();
    node->ID = TGuidEx::ToString(TGuidEx::NewGuid());
    node->Caption = caption;
    return insertNode(parent, std::move(node), -1);
}

bool TCategoryTree::Move(TCategoryNode* node, TCategoryNode* target, DropMode mode)
{
    // An empty ID marks the root caption, which always stays in place.
    if (!node || !target || node == target || node->ID.isEmpty())
        return false;
    for (TCategoryNode* p = target; p; p = p->Parent)
        if (p == node)
            return false; // into its own subtree
    TCategoryNode* newParent = mode == DropMode::Inside ? target : target->Parent;
    if (mode != DropMode::Inside && !newParent && FShowRoot)
        return false; // nothing stands beside the root caption
    // Taken out before the target's index is looked up, so the index counts the siblings left
    // after removal. For example, moving A after C among A, B, C finds C at 1 and inserts at 2,
    // the end.
    std::unique_ptr<TCategoryNode> owned = takeNode(node);
    if (!owned)
        return false;
    int before = -1;
    if (mode != DropMode::Inside) {
        const auto& list = newParent ? newParent->Children : FTop;
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].get() == target)
                before = int(i) + (mode == DropMode::After ? 1 : 0);
    }
    insertNode(newParent, std::move(owned), before);
    Number();
    return true;
}

void TCategoryTree::Number()
{
    // Nested-set numbering: a node takes Lft before its children are numbered and Rgt after them.
    // The invisible top level takes 1, so a top node holding one leaf gets 2 and 5, and the leaf
    // gets 3 and 4.
    std::function<int(TCategoryNode*, const std::vector<std::unique_ptr<TCategoryNode>>&, int)> number =
        [&](TCategoryNode* node, const std::vector<std::unique_ptr<TCategoryNode>>& children, int n) {
            int c = n + 1;
            for (const auto& child : children)
                c = number(child.get(), child->Children, c);
            if (node) {
                node->Lft = n;
                node->Rgt = c;
            }
            return c + 1;
        };
    number(nullptr, FTop, 1);
}

QString TCategoryTree::SaveStatement()
{
    // Numbers before the failure check, so Lft and Rgt are current either way.
    Number();
    if (FFailed)
        return QString();
    QString rows;
    int count = 0;
    for (TCategoryNode* n : TreeOrder()) {
        if (n->ID.isEmpty())
            continue;
        const QString parentId = n->Parent ? n->Parent->ID : QString();
        // Top-level nodes and children of the root caption get NULL.
        const QString parentValue =
            parentId.isEmpty() ? QStringLiteral("NULL") : u'"' + SafeString(parentId) + u'"';
        if (count++ > 0)
            rows += u',';
        rows += QStringLiteral("(\"%1\", %2, \"%3\",%4,%5)\r\n")
                    .arg(SafeString(n->ID), parentValue, SafeString(n->Caption), QString::number(n->Lft),
                         QString::number(n->Rgt));
        // ParentID is brought in line with the parent just written.
        n->ParentID = parentId;
    }
    // With no saveable node the statement is empty rather than an INSERT without values.
    if (count == 0)
        return QString();
    // Rows whose id already exists are updated rather than inserted.
    return QStringLiteral("INSERT INTO crm_product_category (id, parent_id, name, lft, rgt) VALUES \r\n") + rows +
           QStringLiteral(" ON DUPLICATE KEY UPDATE parent_id =VALUES(parent_id), name=VALUES(name), "
                          "lft=VALUES(lft), rgt=VALUES(rgt)");
}
