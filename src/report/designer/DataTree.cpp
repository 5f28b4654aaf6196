/*
 * Fills a drag-only tree with the report's data sources and their fields, the report's variables
 * and the system variables, and turns a dragged item into MIME data. Each item carries its kind,
 * source and name in user roles; group rows have no kind and are only enabled, so they can be
 * neither selected nor dragged. A field drags as "source\nfield" under kFieldMimeType, which
 * DesignCanvas::dropEvent splits into exactly two parts, plus a [source."field"] text; a variable
 * drags as [name] text only. A right click on a field makes it current before fieldMenuRequested,
 * so currentField then names it.
 */
#include "report/designer/DataTree.h"

#include "api/CrmApi.h"
#include "report/designer/DesignCanvas.h"

#include <QContextMenuEvent>
#include <QMimeData>

namespace borvik::report {

namespace {

// Item data roles start at Qt::UserRole, and the kind is stored as an int.
enum Role { KindRole = Qt::UserRole, SourceRole, NameRole };
// Group rows never get a KindRole, so they read back as 0, the same as SourceItem; the checks in
// this file only ever compare against FieldItem.
enum Kind { SourceItem, FieldItem, VariableItem };

} // namespace

TDataTree::TDataTree(QWidget* parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setSelectionMode(QAbstractItemView::SingleSelection);
}

QPair<QString, QString> TDataTree::currentField() const
{
    const QTreeWidgetItem* item = currentItem();
    // No current item, or any item that is not a field, gives an empty pair.
    if (!item || item->data(0, KindRole).toInt() != FieldItem)
        return {};
    return {item->data(0, SourceRole).toString(), item->data(0, NameRole).toString()};
}

void TDataTree::contextMenuEvent(QContextMenuEvent* event)
{
    QTreeWidgetItem* item = itemAt(event->pos());
    // A click on anything but a field, or on empty space, shows no menu.
    if (!item || item->data(0, KindRole).toInt() != FieldItem)
        return;
    setCurrentItem(item);
    emit fieldMenuRequested(event->globalPos());
}

QStringList TDataTree::systemVariables()
{
    return {QStringLiteral("Page#"), QStringLiteral("TotalPages#"), QStringLiteral("Line#"), QStringLiteral("Date"),
            QStringLiteral("Time")};
}

void TDataTree::setData(const QMap<QString, QStringList>& sources, const QStringList& variables)
{
    // clear() drops the previous tree, so each call replaces it entirely. QMap iterates by key, so
    // sources show sorted by name.
    clear();
    auto* data = new QTreeWidgetItem(this, {TranslateText(QStringLiteral("Zdroje údajov"))});
    data->setFlags(Qt::ItemIsEnabled);
    for (auto it = sources.cbegin(); it != sources.cend(); ++it) {
        auto* source = new QTreeWidgetItem(data, {it.key()});
        source->setData(0, KindRole, SourceItem);
        // Source rows can be expanded but not selected or dragged.
        source->setFlags(Qt::ItemIsEnabled);
        for (const QString& f : it.value()) {
            auto* field = new QTreeWidgetItem(source, {f});
            field->setData(0, KindRole, FieldItem);
            field->setData(0, SourceRole, it.key());
            field->setData(0, NameRole, f);
            field->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
            // The tooltip shows the same [source."field"] form that the drag puts in its text.
            field->setToolTip(0, QStringLiteral("[%1.\"%2\"]").arg(it.key(), f));
        }
    }
    // Both variable groups are top-level rows with a translated caption; their items keep the bare
    // name, without brackets, in NameRole.
    auto addVariables = [this](const QString& caption, const QStringList& names) {
        auto* group = new QTreeWidgetItem(this, {TranslateText(caption)});
        group->setFlags(Qt::ItemIsEnabled);
        for (const QString& v : names) {
            auto* item = new QTreeWidgetItem(group, {v});
            item->setData(0, KindRole, VariableItem);
            item->setData(0, NameRole, v);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
        }
    };
    addVariables(QStringLiteral("Premenné zostavy"), variables);
    addVariables(QStringLiteral("Systémové premenné"), systemVariables());
    // Every group is opened, so all fields show without expanding.
    expandAll();
}

QStringList TDataTree::mimeTypes() const
{
    // The field format comes first, then plain text for targets that only take text.
    return {QString::fromLatin1(kFieldMimeType), QStringLiteral("text/plain")};
}

QMimeData* TDataTree::mimeData(const QList<QTreeWidgetItem*>& items) const
{
    if (items.isEmpty())
        return nullptr;
    // Only the first item is used; single selection yields no more than one anyway.
    const QTreeWidgetItem* item = items.front();
    auto* data = new QMimeData;
    const QString name = item->data(0, NameRole).toString();
    if (item->data(0, KindRole).toInt() == FieldItem) {
        const QString source = item->data(0, SourceRole).toString();
        // Example: source Orders and field Total give the bytes "Orders\nTotal" and the text
        // [Orders."Total"].
        data->setData(QString::fromLatin1(kFieldMimeType), (source + QLatin1Char('\n') + name).toUtf8());
        data->setText(QStringLiteral("[%1.\"%2\"]").arg(source, name));
    } else {
        data->setText(QLatin1Char('[') + name + QLatin1Char(']'));
    }
    return data;
}

} // namespace borvik::report
