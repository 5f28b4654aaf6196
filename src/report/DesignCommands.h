/*
 * Each command that takes a node out of the tree keeps it in a unique_ptr until it goes back. The
 * same node objects, never copies, move between the tree and the history, so raw pointers to them
 * stay valid across undo and redo. Positions needed for undo are read when redo runs, not when the
 * command is built, so they include what earlier children of the same step did. Every change calls
 * DesignModel::touch, passing true when the tree's shape changed; the model emits its signal once
 * the whole step has run.
 */
#pragma once
// The designer model's undo commands, shared by the model's source files.
// Leaf commands change the tree and tell the model what they touched; a
// step of several changes is a plain QUndoCommand with these as children
// (Qt runs children forward on redo and backward on undo).

#include "report/DesignModel.h"

#include <QUndoCommand>

#include <memory>
#include <optional>

namespace borvik::report::design {

class SetAttributes : public QUndoCommand {
public:
    // before and after are nullopt when the attribute is absent; apply removes the attribute in
    // that case.
    struct Item {
        TemplateNode* node;
        QString name;
        std::optional<QString> before, after;
        int index; // where the attribute stood (kept when it comes back)
    };
    SetAttributes(DesignModel* model, QList<Item> items, QUndoCommand* parent)
        : QUndoCommand(parent), m_model(model), m_items(std::move(items))
    {
    }
    void redo() override
    {
        for (const Item& i : m_items)
            apply(i.node, i.name, i.after, i.index);
    }
    void undo() override
    {
        // Undo walks the items backwards, so when several items change the same attribute, the
        // earliest item's before value is restored last and wins.
        for (auto it = m_items.crbegin(); it != m_items.crend(); ++it)
            apply(it->node, it->name, it->before, it->index);
    }

private:
    void apply(TemplateNode* node, const QString& name, const std::optional<QString>& value, int index)
    {
        // If a name occurs twice, the last occurrence is the one changed.
        qsizetype at = -1;
        for (qsizetype k = 0; k < node->attributes.size(); ++k)
            if (node->attributes[k].first == name)
                at = k;
        if (value) {
            // An existing attribute keeps its place. A returning attribute goes back to its
            // recorded index when that still fits, else to the end.
            if (at >= 0)
                node->attributes[at].second = *value;
            else if (index >= 0 && index <= node->attributes.size())
                node->attributes.insert(index, {name, *value});
            else
                node->attributes.append({name, *value});
        } else if (at >= 0) {
            node->attributes.removeAt(at);
        }
        // Attribute edits never count as structural.
        m_model->touch(node, false);
    }

    DesignModel* m_model;
    QList<Item> m_items;
};

class InsertNode : public QUndoCommand {
public:
    // m_node keeps the raw pointer after ownership moves into the tree, for callers and for undo.
    InsertNode(DesignModel* model, TemplateNode* parent, int index, std::unique_ptr<TemplateNode> node,
               QUndoCommand* parentCommand)
        : QUndoCommand(parentCommand), m_model(model), m_parent(parent), m_index(index), m_node(node.get()),
          m_held(std::move(node))
    {
    }
    TemplateNode* node() const { return m_node; }
    void redo() override
    {
        // After the first redo the parent owns the node; undo takes it back into m_held. At any
        // moment exactly one of the two owns it.
        m_parent->insertChild(std::move(m_held), m_index);
        m_model->touch(m_node, true);
    }
    void undo() override
    {
        m_held = m_parent->takeChild(m_node);
        m_model->touch(m_node, true);
    }

private:
    DesignModel* m_model;
    TemplateNode* m_parent;
    int m_index;
    TemplateNode* m_node;
    std::unique_ptr<TemplateNode> m_held;
};

class RemoveNode : public QUndoCommand {
public:
    RemoveNode(DesignModel* model, TemplateNode* node, QUndoCommand* parent)
        : QUndoCommand(parent), m_model(model), m_node(node), m_parent(node->parent)
    {
    }
    void redo() override
    {
        // The index is read on each redo, not at construction, so changes made by earlier children
        // of the same step are taken into account.
        m_index = m_parent->indexOf(m_node);
        m_held = m_parent->takeChild(m_node);
        m_model->touch(m_node, true);
    }
    void undo() override
    {
        m_parent->insertChild(std::move(m_held), m_index);
        m_model->touch(m_node, true);
    }

private:
    DesignModel* m_model;
    TemplateNode* m_node;
    TemplateNode* m_parent;
    int m_index = -1;
    std::unique_ptr<TemplateNode> m_held;
};

class MoveNode : public QUndoCommand {
public:
    MoveNode(DesignModel* model, TemplateNode* node, TemplateNode* to, int index, QUndoCommand* parent)
        : QUndoCommand(parent), m_model(model), m_node(node), m_to(to), m_toIndex(index)
    {
    }
    void redo() override
    {
        // Source parent and index are read at redo time, so a move within the same parent undoes
        // to the node's former slot.
        m_from = m_node->parent;
        m_fromIndex = m_from->indexOf(m_node);
        m_to->insertChild(m_from->takeChild(m_node), m_toIndex);
        m_model->touch(m_node, true);
    }
    void undo() override
    {
        m_from->insertChild(m_to->takeChild(m_node), m_fromIndex);
        m_model->touch(m_node, true);
    }

private:
    DesignModel* m_model;
    TemplateNode* m_node;
    TemplateNode* m_to;
    int m_toIndex;
    TemplateNode* m_from = nullptr;
    int m_fromIndex = -1;
};

class ReplaceRoot : public QUndoCommand {
public:
    ReplaceRoot(DesignModel* model, std::unique_ptr<TemplateNode> root, const QString& text)
        : QUndoCommand(text), m_model(model), m_held(std::move(root))
    {
    }
    // Redo and undo are the same swap: the model's tree and the held tree trade places each time.
    void redo() override { m_held = m_model->swapRoot(std::move(m_held)); }
    void undo() override { m_held = m_model->swapRoot(std::move(m_held)); }

private:
    DesignModel* m_model;
    std::unique_ptr<TemplateNode> m_held;
};

} // namespace borvik::report::design
