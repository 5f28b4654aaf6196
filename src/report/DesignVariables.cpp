/*
 * Implements the model's variable operations. The list of variables is built fresh on each call by
 * walking the root's Variables elements, and name lookup and validation run over that list. Every
 * edit becomes an undo command pushed onto the model's stack: a new InsertNode or RemoveNode, or
 * the model's own change for attributes. Because of this, undo and redo restore the same nodes the
 * designer holds.
 */
#include "report/DesignCommands.h"
#include "report/DesignModel.h"
#include "report/kinds/Report.h"

#include <memory>

// The report's variables as the designer edits them: its Variables element
// holds them; names that start with a blank are design categories, kept as
// they are and not listed.

namespace borvik::report {

using namespace design;

namespace {

bool isVariablesTag(const TemplateNode& n) { return n.tag == QLatin1String(reportroot::VariablesTag); }

bool isCategory(const TemplateNode& item) { return common::Name.text(item).startsWith(QLatin1Char(' ')); }

} // namespace

QList<TemplateNode*> DesignModel::variables() const
{
    QList<TemplateNode*> out;
    if (!root())
        return out;
    // Items of every Variables child of the root are gathered, in document order. Category items
    // are skipped but stay in the tree.
    for (const auto& c : root()->children)
        if (isVariablesTag(*c))
            for (const auto& item : c->children)
                if (!isCategory(*item))
                    out << item.get();
    return out;
}

TemplateNode* DesignModel::variable(const QString& name) const
{
    // Case is ignored, so "Total" finds "TOTAL"; the first match in list order wins.
    for (TemplateNode* v : variables())
        if (common::Name.text(*v).compare(name, Qt::CaseInsensitive) == 0)
            return v;
    return nullptr;
}

DesignModel::VariableName DesignModel::checkVariableName(const QString& name, const TemplateNode* except) const
{
    // The trimmed test also ensures the name is non-empty before front() is read. A leading space
    // or tab would make the item look like a category.
    if (name.trimmed().isEmpty() || name.front().isSpace())
        return VariableName::Missing;
    // The except argument lets a variable be renamed to another casing of its own name.
    if (const TemplateNode* other = variable(name); other && other != except)
        return VariableName::Taken;
    return VariableName::Ok;
}

TemplateNode* DesignModel::addVariable(const QString& name, const QString& expression)
{
    if (!root() || checkVariableName(name) != VariableName::Ok)
        return nullptr;
    auto item = std::make_unique<TemplateNode>(QString::fromLatin1(reportroot::ItemTag));
    item->setAttr(common::Name.name(), name);
    item->setAttr(reportroot::VariableValue.name(), expression);
    TemplateNode* raw = item.get();
    // The item is built first and its raw pointer is kept for the return value, because ownership
    // moves into the command.
    auto* step = new QUndoCommand(QStringLiteral("Nová premenná"));
    TemplateNode* holder = nullptr;
    // There is no break, so when several Variables elements exist the new item goes into the last
    // one.
    for (const auto& c : root()->children)
        if (isVariablesTag(*c))
            holder = c.get();
    if (holder) {
        new InsertNode(this, holder, -1, std::move(item), step);
    } else {
        // Before the pages, where the format's designer writes it.
        auto made = std::make_unique<TemplateNode>(QString::fromLatin1(reportroot::VariablesTag));
        made->insertChild(std::move(item));
        const QList<TemplateNode*> existing = pages();
        // When there are no pages, -1 appends the element at the end of the root.
        const int index = existing.isEmpty() ? -1 : root()->indexOf(existing.front());
        // The new element and its first item go in as one InsertNode, so one undo takes both away.
        new InsertNode(this, root(), index, std::move(made), step);
    }
    push(step);
    return raw;
}

bool DesignModel::renameVariable(TemplateNode* variable, const QString& name)
{
    if (!variable || checkVariableName(name, variable) != VariableName::Ok)
        return false;
    // Renaming to exactly the current name changes nothing, so change makes no step and this
    // returns false.
    return change({{variable, common::Name.name(), name}}, QStringLiteral("Premenná"));
}

bool DesignModel::setVariableExpression(TemplateNode* variable, const QString& expression)
{
    if (!variable)
        return false;
    return change({{variable, reportroot::VariableValue.name(), expression}}, QStringLiteral("Premenná"));
}

bool DesignModel::removeVariable(TemplateNode* variable)
{
    // The root has no parent and is refused.
    if (!variable || !variable->parent)
        return false;
    auto* remove = new RemoveNode(this, variable, nullptr);
    remove->setText(QStringLiteral("Odstrániť premennú"));
    push(remove);
    return true;
}

} // namespace borvik::report
