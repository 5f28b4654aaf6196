/*
 * Shows the properties shared by every selected template node, each with an editor widget, in a
 * two-column tree grouped by property group. setNodes() defers a rebuild to the event loop.
 * rebuild() works out the common definitions, creates editors through makeEditor() and fills them
 * through showValue(), while refreshValues() re-fills existing editors without recreating them.
 * Editors write back through set(), which applies a value to all selected nodes; display() and
 * stored() convert between model text and shown text (millimetres, memo line breaks, list
 * separators). A single report or report page also gets an editable table of report variables,
 * whose refresh is deferred the same way.
 */
#include "report/designer/PropertyInspector.h"

#include "api/CrmApi.h"
#include "report/designer/DesignerUi.h"
#include "report/TemplateAttributes.h"
#include "report/kinds/Report.h"
#include "gui/CrmTheme.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace borvik::report {

namespace {

using Type = PropertyDef::Type;

// Draws a 16×12 icon with a grey outline. A valid colour fills it; an invalid one leaves it empty
// and crosses it with a diagonal.
QIcon swatch(const QColor& c)
{
    QPixmap p(16, 12);
    p.fill(Qt::transparent);
    QPainter painter(&p);
    painter.setPen(QColor(0x80, 0x80, 0x80));
    if (c.isValid())
        painter.setBrush(c);
    painter.drawRect(0, 0, 15, 11);
    if (!c.isValid())
        painter.drawLine(0, 11, 15, 0);
    return QIcon(p);
}

// Double clicks on an event's edit ask for its handler.
class DoubleClickFilter : public QObject {
public:
    DoubleClickFilter(QObject* parent, std::function<void()> action) : QObject(parent), FAction(std::move(action)) {}
    // Swallows double clicks so the line edit does not also react to them; every other event
    // passes through.
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::MouseButtonDblClick) {
            FAction();
            return true;
        }
        return false;
    }

private:
    std::function<void()> FAction;
};

} // namespace

// The tree only hosts editor widgets, so its rows take neither selection nor focus. The name
// column starts at 150 px and can be resized; the value column stretches.
TPropertyInspector::TPropertyInspector(DesignModel* model, QWidget* parent) : QWidget(parent), FModel(model)
{
    FTree = new QTreeWidget(this);
    FTree->setColumnCount(2);
    FTree->setHeaderLabels({Tr(QStringLiteral("Vlastnosť")), Tr(QStringLiteral("Hodnota"))});
    FTree->setRootIsDecorated(true);
    FTree->setIndentation(10);
    FTree->setSelectionMode(QAbstractItemView::NoSelection);
    FTree->setFocusPolicy(Qt::NoFocus);
    FTree->header()->setSectionResizeMode(0, QHeaderView::Interactive);
    FTree->header()->resizeSection(0, 150);
    FTree->header()->setStretchLastSection(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FTree);
}

// Only geometric numbers depend on the unit, but every editor is re-filled.
void TPropertyInspector::setMillimetres(bool mm)
{
    FMm = mm;
    refreshValues();
}

// The same nodes with no rebuild pending need only fresh values.
void TPropertyInspector::setNodes(const QList<TemplateNode*>& nodes)
{
    // Not QList's ==: it hands memcmp the null data of an empty list.
    if (std::ranges::equal(nodes, FNodes) && !FRebuildPending) {
        refreshValues();
        return;
    }
    FNodes = nodes;
    // A pending rebuild reads FNodes when it runs, so it picks up the list just stored.
    if (FRebuildPending)
        return;
    // Not now: the edit that led here may be one of the editors rebuilt.
    FRebuildPending = true;
    QTimer::singleShot(0, this, [this] {
        FRebuildPending = false;
        rebuild();
    });
}

// The table pointer is dropped together with the tree's items, so refresh code cannot reach the
// old table.
void TPropertyInspector::rebuild()
{
    FTree->clear();
    FEditors.clear();
    FDefs.clear();
    FVariables = nullptr;
    if (FNodes.isEmpty())
        return;
    // The properties every node has, in the first node's order.
    QList<PropertyDef> defs = propertiesOf(*FNodes.front());
    // With two or more nodes, a definition survives only if every other node has one with the same
    // id and type. Name and events are always dropped. For example, {Left, Name, OnClick} and
    // {Left, Top} leave only Left. A single node keeps all its definitions.
    for (int i = 1; i < FNodes.size(); ++i) {
        const QList<PropertyDef> other = propertiesOf(*FNodes[i]);
        defs.erase(std::remove_if(defs.begin(), defs.end(),
                                  [&](const PropertyDef& d) {
                                      // Names and events belong to one element each.
                                      if (d.key == u"Name" || d.type == Type::Event)
                                          return true;
                                      return std::none_of(other.begin(), other.end(), [&](const PropertyDef& o) {
                                          return o.id() == d.id() && o.type == d.type;
                                      });
                                  }),
                   defs.end());
    }
    FDefs = defs;
    // The first definition of each group creates a bold, full-width group item. Groups therefore
    // appear in the order their first property appears.
    QMap<QString, QTreeWidgetItem*> groups;
    for (const PropertyDef& d : FDefs) {
        QTreeWidgetItem*& group = groups[d.group];
        if (!group) {
            group = new QTreeWidgetItem(FTree, {Tr(d.group)});
            QFont f = group->font(0);
            f.setBold(true);
            group->setFont(0, f);
            group->setFirstColumnSpanned(true);
        }
        // Event captions are shown as they are; other captions are translated. The tooltip shows
        // the raw key.
        auto* item = new QTreeWidgetItem(group, {d.type == Type::Event ? d.caption : Tr(d.caption)});
        item->setToolTip(0, d.key);
        QWidget* editor = makeEditor(d);
        // refreshValues() finds each editor again through this id.
        FEditors.insert(d.id(), editor);
        FTree->setItemWidget(item, 1, editor);
        showValue(d, editor);
    }
    // The report's variables belong to no element the canvas selects:
    // they are shown with a report page (nothing selected on it).
    const auto kind = FModel->kindOf(FNodes.front());
    // The variables table is added only for a single selected report, or a single report page.
    if (FNodes.size() == 1
        && (kind == DesignModel::NodeKind::Report
            || (kind == DesignModel::NodeKind::Page && isReportPageTag(FNodes.front()->tag))))
        addVariablesEditor();
    FTree->expandAll();
}

// Reuses the editors built by rebuild(). FVariablesPending lets any number of calls before the
// timer fires queue only one table refresh.
void TPropertyInspector::refreshValues()
{
    for (const PropertyDef& d : std::as_const(FDefs))
        if (QWidget* e = FEditors.value(d.id()))
            showValue(d, e);
    // Not now: this may run inside the table's own signal of an edit.
    if (FVariables && !FVariablesPending) {
        FVariablesPending = true;
        QTimer::singleShot(0, this, [this] {
            FVariablesPending = false;
            refreshVariables();
        });
    }
}

// The table and its buttons sit in one full-width row under their own bold group. AnyKeyPressed
// starts editing a cell as soon as the user types.
void TPropertyInspector::addVariablesEditor()
{
    auto* group = new QTreeWidgetItem(FTree, {Tr(QStringLiteral("Premenné zostavy"))});
    QFont f = group->font(0);
    f.setBold(true);
    group->setFont(0, f);
    group->setFirstColumnSpanned(true);
    auto* item = new QTreeWidgetItem(group);
    item->setFirstColumnSpanned(true);

    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(2);
    FVariables = new QTableWidget(0, 2, box);
    FVariables->setObjectName(QStringLiteral("variables"));
    FVariables->setHorizontalHeaderLabels({Tr(QStringLiteral("Názov")), Tr(QStringLiteral("Výraz"))});
    FVariables->horizontalHeader()->setStretchLastSection(true);
    FVariables->verticalHeader()->hide();
    FVariables->setSelectionBehavior(QAbstractItemView::SelectRows);
    FVariables->setSelectionMode(QAbstractItemView::SingleSelection);
    FVariables->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                | QAbstractItemView::AnyKeyPressed);
    FVariables->setMinimumHeight(140);
    // refreshVariables() blocks the table's signals, so its own writes do not arrive here as
    // edits.
    connect(FVariables, &QTableWidget::itemChanged, this, &TPropertyInspector::variableEdited);
    auto* buttons = new QHBoxLayout;
    auto* add = new QPushButton(Tr(QStringLiteral("Pridať")), box);
    add->setObjectName(QStringLiteral("addVariable"));
    auto* remove = new QPushButton(Tr(QStringLiteral("Odstrániť")), box);
    remove->setObjectName(QStringLiteral("removeVariable"));
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addStretch(1);
    layout->addWidget(FVariables);
    layout->addLayout(buttons);
    FTree->setItemWidget(item, 0, box);

    connect(add, &QPushButton::clicked, this, [this] {
        // Picks the first VarN whose name is not taken, ignoring case. With Var1 and VAR2 present,
        // the new name is Var3. The loop starts from an empty name, so it runs at least once.
        QSet<QString> taken;
        for (const TemplateNode* v : FModel->variables())
            taken.insert(common::Name.text(*v).toUpper());
        QString name;
        for (int i = 1; name.isEmpty() || taken.contains(name.toUpper()); ++i)
            name = QStringLiteral("Var%1").arg(i);
        // Nothing more happens if the model refuses, or if the table is gone by then.
        if (!FModel->addVariable(name, QString()) || !FVariables)
            return;
        // Its name is typed next.
        refreshVariables();
        // Assumes the new variable is the model's last one, and opens its name cell for typing.
        const int row = FVariables->rowCount() - 1;
        FVariables->setCurrentCell(row, 0);
        FVariables->editItem(FVariables->item(row, 0));
    });
    connect(remove, &QPushButton::clicked, this, [this] {
        // The node pointer sits in the UserRole of the current row's first cell. With no current
        // row, nothing is removed.
        const int row = FVariables ? FVariables->currentRow() : -1;
        if (QTableWidgetItem* it = row >= 0 ? FVariables->item(row, 0) : nullptr)
            FModel->removeVariable(static_cast<TemplateNode*>(it->data(Qt::UserRole).value<void*>()));
    });
    refreshVariables();
}

// Makes one row per model variable, reusing existing cells. setRowCount() drops rows beyond the
// count. Both cells of a row carry the variable's node pointer in UserRole.
void TPropertyInspector::refreshVariables()
{
    if (!FVariables)
        return;
    const QSignalBlocker block(FVariables);
    const QList<TemplateNode*> variables = FModel->variables();
    FVariables->setRowCount(int(variables.size()));
    for (int row = 0; row < variables.size(); ++row) {
        const QString texts[] = {common::Name.text(*variables[row]), reportroot::VariableValue.text(*variables[row])};
        for (int column = 0; column < 2; ++column) {
            QTableWidgetItem* it = FVariables->item(row, column);
            if (!it) {
                it = new QTableWidgetItem;
                FVariables->setItem(row, column, it);
            }
            it->setText(texts[column]);
            it->setData(Qt::UserRole, QVariant::fromValue(static_cast<void*>(variables[row])));
        }
    }
}

void TPropertyInspector::variableEdited(QTableWidgetItem* item)
{
    // The pointer is checked against the model's current list because the row may refer to a
    // variable removed meanwhile.
    auto* variable = static_cast<TemplateNode*>(item->data(Qt::UserRole).value<void*>());
    if (!FModel->variables().contains(variable))
        return;
    const QString text = item->text();
    // An expression is stored as typed. A name goes to the model only if it changed and
    // checkVariableName() accepts it; a missing or taken name shows a message instead.
    if (item->column() == 1) {
        FModel->setVariableExpression(variable, text);
    } else if (text != common::Name.text(*variable)) {
        switch (FModel->checkVariableName(text, variable)) {
        case DesignModel::VariableName::Missing:
            ReportDesignerUi().ShowMessage(this, Tr(QStringLiteral("Premenná musí mať názov, ktorý nezačína medzerou.")));
            break;
        case DesignModel::VariableName::Taken:
            ReportDesignerUi().ShowMessage(this, Tr(QStringLiteral("Premenná %1 už existuje.")).arg(text));
            break;
        case DesignModel::VariableName::Ok:
            FModel->renameVariable(variable, text);
            break;
        }
    }
    // What the model holds, also after a refused name.
    refreshValues();
}

// Only Number properties can be geometric, judged by the first node's kind: an object's Left, Top,
// Width and Height, and a band's Height.
bool TPropertyInspector::geometric(const PropertyDef& d) const
{
    if (d.type != Type::Number || FNodes.isEmpty())
        return false;
    const auto kind = FModel->kindOf(FNodes.front());
    if (kind == DesignModel::NodeKind::Object)
        return d.key == u"Left" || d.key == u"Top" || d.key == u"Width" || d.key == u"Height";
    return kind == DesignModel::NodeKind::Band && d.key == u"Height";
}

// Turns model text into editor text. Geometric numbers are divided by kPixelsPerMm in millimetre
// mode and use DesignDecimals() places; other numbers get at most 2 places. A memo's breaks become
// ↵, so "a\r\nb" shows as "a↵b". Lines split on runs of CR and LF, skip empty parts and join with
// "; ", so "x\r\n\r\ny" shows as "x; y".
QString TPropertyInspector::display(const PropertyDef& d, const QString& value) const
{
    switch (d.type) {
    case Type::Number: {
        const double v = templateNumber(value);
        // Positions and sizes as the grid step shows its unit; other numbers
        // only as precise as they are.
        if (geometric(d))
            return DesignNumberText(FMm ? v / kPixelsPerMm : v, DesignDecimals(FMm));
        return DesignNumberText(v, 2, true);
    }
    case Type::Memo: {
        QString t = value;
        t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        return t.replace(QLatin1Char('\n'), QChar(0x21B5));
    }
    case Type::Lines:
        return value.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts)
            .join(QStringLiteral("; "));
    default:
        return value;
    }
}

// Reverses display(). Geometric numbers typed in millimetres are multiplied back by kPixelsPerMm
// and written with 12 significant digits. Each ↵ becomes CR LF. Lines split on ';', trimmed and
// without empty ones, are joined with CR LF, so "x; ;y" becomes "x\r\ny".
QString TPropertyInspector::stored(const PropertyDef& d, const QString& shown) const
{
    switch (d.type) {
    case Type::Number: {
        const double v = templateNumber(shown);
        return QString::number(geometric(d) && FMm ? v * kPixelsPerMm : v, 'g', 12);
    }
    case Type::Memo: {
        QString t = shown;
        return t.replace(QChar(0x21B5), QLatin1String("\r\n"));
    }
    case Type::Lines: {
        QStringList lines;
        for (const QString& l : shown.split(QLatin1Char(';')))
            if (!l.trimmed().isEmpty())
                lines << l.trimmed();
        return lines.join(QStringLiteral("\r\n"));
    }
    default:
        return shown;
    }
}

// Uses the node's own data set, or else its band's. The data set is matched against FFields
// ignoring case; with no match the list is empty.
QStringList TPropertyInspector::fieldsFor(const TemplateNode* node) const
{
    QString ds = DesignModel::dataSetOf(node);
    if (ds.isEmpty())
        ds = DesignModel::dataSetOf(FModel->bandOf(node));
    for (auto it = FFields.cbegin(); it != FFields.cend(); ++it)
        if (it.key().compare(ds, Qt::CaseInsensitive) == 0)
            return it.value();
    return {};
}

// One value goes to all selected nodes at once.
void TPropertyInspector::set(const PropertyDef& d, const QString& value)
{
    // Nodes may have gone meanwhile (an undo while the editor was open).
    FModel->setProperty(FNodes, d, value);
}

// The value is in its shown form and is converted by stored() for each definition whose id equals
// key.
void TPropertyInspector::commit(const QString& key, const QString& value)
{
    for (const PropertyDef& d : std::as_const(FDefs))
        if (d.id() == key)
            set(d, stored(d, value));
}

QWidget* TPropertyInspector::makeEditor(const PropertyDef& d)
{
    // Several editors compare their text with the "shown" property set by showValue(), so leaving
    // an editor unchanged writes nothing.
    const bool single = FNodes.size() == 1;
    switch (d.type) {
    case Type::Bool: {
        auto* box = new QCheckBox;
        // clicked fires only on user clicks, so showValue()'s own updates are not written back.
        connect(box, &QCheckBox::clicked, this, [this, d](bool on) {
            set(d, on ? QStringLiteral("True") : QStringLiteral("False"));
        });
        return box;
    }
    case Type::Choice: {
        auto* combo = new QComboBox;
        for (int i = 0; i < d.choices.size(); ++i)
            combo->addItem(Tr(d.choiceCaptions.value(i)), d.choices[i]);
        connect(combo, &QComboBox::activated, this, [this, d, combo](int i) { set(d, combo->itemData(i).toString()); });
        return combo;
    }
    case Type::Integer: {
        auto* spin = new QSpinBox;
        // editingFinished also fires on focus loss, hence the comparison with the value last
        // shown.
        spin->setRange(0, 1000000);
        connect(spin, &QSpinBox::editingFinished, this, [this, d, spin] {
            if (spin->value() != spin->property("shown").toInt())
                set(d, QString::number(spin->value()));
        });
        return spin;
    }
    case Type::Color: {
        auto* box = new QWidget;
        auto* layout = new QHBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(2);
        auto* pick = new QToolButton(box);
        pick->setObjectName(QStringLiteral("pick"));
        pick->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        pick->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        auto* none = new QToolButton(box);
        none->setText(QStringLiteral("×"));
        none->setToolTip(Tr(QStringLiteral("Bez farby")));
        layout->addWidget(pick, 1);
        layout->addWidget(none);
        connect(pick, &QToolButton::clicked, this, [this, d, pick] {
            const QColor current = templateColor(pick->property("value").toString(), QColor());
            // Without a ChooseColor callback, or when the chooser returns an invalid colour,
            // nothing is written.
            const QColor c = ReportDesignerUi().ChooseColor ? ReportDesignerUi().ChooseColor(this, current) : QColor();
            if (c.isValid())
                set(d, templateColorText(c));
        });
        connect(none, &QToolButton::clicked, this, [this, d] { set(d, templateColorText(QColor())); });
        return box;
    }
    case Type::Font: {
        auto* button = new QPushButton;
        button->setStyleSheet(QStringLiteral("text-align: left; padding-left: 4px"));
        connect(button, &QPushButton::clicked, this, [this, d, button] {
            // An empty optional means no font was chosen, and nothing is written.
            if (const std::optional<QString> chosen = ChooseFontValue(this, button->property("value").toString()))
                set(d, *chosen);
        });
        return button;
    }
    case Type::Frame: {
        auto* box = new QWidget;
        auto* layout = new QHBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(1);
        // Bits 0 to 3 are the four lines in the order of the tooltips.
        static const char* const names[] = {"Ľ", "P", "H", "D"};
        static const char* const tips[] = {"Vľavo", "Vpravo", "Hore", "Dole"};
        for (int bit = 0; bit < 4; ++bit) {
            auto* b = new QToolButton(box);
            b->setObjectName(QStringLiteral("bit%1").arg(bit));
            b->setText(QString::fromUtf8(names[bit]));
            b->setToolTip(Tr(QString::fromUtf8(tips[bit])));
            b->setCheckable(true);
            layout->addWidget(b);
            connect(b, &QToolButton::clicked, this, [this, bit](bool on) {
                // Each object keeps its other lines.
                QList<DesignModel::AttributeChange> changes;
                // Each node's own Frame.Typ, defaulting to "0", gets only this bit changed. For
                // example, 5 with bit 1 turned on becomes 7. All nodes change in one model change.
                for (TemplateNode* n : std::as_const(FNodes)) {
                    int v = templateNumber(propertyValue(*n, PropertyDef{QStringLiteral("Frame.Typ"), {}, Type::Frame, {}, {}, {}, QStringLiteral("0"), {}}));
                    v = on ? (v | (1 << bit)) : (v & ~(1 << bit));
                    changes << DesignModel::AttributeChange{n, QStringLiteral("Frame.Typ"), QString::number(v)};
                }
                FModel->change(changes, Tr(QStringLiteral("Rámik")));
            });
        }
        // 15 sets all four bits and 0 clears them, writing the same value to every node.
        for (const auto& [caption, value] : {std::pair{"▣", 15}, std::pair{"□", 0}}) {
            auto* b = new QToolButton(box);
            b->setText(QString::fromUtf8(caption));
            b->setToolTip(value ? Tr(QStringLiteral("Všetky čiary")) : Tr(QStringLiteral("Bez rámika")));
            layout->addWidget(b);
            connect(b, &QToolButton::clicked, this, [this, d, value = value] { set(d, QString::number(value)); });
        }
        layout->addStretch(1);
        return box;
    }
    case Type::DataSet:
    case Type::DataField:
    case Type::BandName:
    case Type::PageName:
    case Type::Expression: {
        // Every list starts with an empty item. NoInsert keeps typed text out of the list.
        auto* combo = new QComboBox;
        combo->setEditable(true);
        combo->setInsertPolicy(QComboBox::NoInsert);
        QStringList items{QString()};
        if (d.type == Type::DataSet) {
            items << FFields.keys();
        } else if (d.type == Type::DataField) {
            items << fieldsFor(FNodes.front());
        } else if (d.type == Type::BandName) {
            for (const TemplateNode* b : FModel->bands(FModel->pageOf(FNodes.front())))
                if (const BandKind* k = bandKind(b->tag); k && k->role == BandRole::Child && !FNodes.contains(const_cast<TemplateNode*>(b)))
                    items << common::Name.text(*b);
        } else if (d.type == Type::PageName) {
            for (const TemplateNode* p : FModel->pages())
                items << common::Name.text(*p);
        } else {
            // Conditions are most often one field of the data.
            for (auto it = FFields.cbegin(); it != FFields.cend(); ++it)
                for (const QString& f : it.value())
                    items << QStringLiteral("%1.\"%2\"").arg(it.key(), f);
        }
        combo->addItems(items);
        // Runs on both a pick and the end of typing; the comparison with "shown" keeps a second
        // run from writing again.
        auto apply = [this, d, combo] {
            if (combo->currentText() != combo->property("shown").toString())
                set(d, combo->currentText());
        };
        connect(combo, &QComboBox::activated, this, apply);
        connect(combo->lineEdit(), &QLineEdit::editingFinished, this, apply);
        return combo;
    }
    case Type::Memo: {
        auto* box = new QWidget;
        auto* layout = new QHBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(2);
        auto* edit = new QLineEdit(box);
        edit->setObjectName(QStringLiteral("text"));
        auto* more = new QToolButton(box);
        more->setText(QStringLiteral("…"));
        more->setToolTip(Tr(QStringLiteral("Upraviť text")));
        // The full text editor is offered only for a single node, and the click checks this again.
        more->setEnabled(single);
        layout->addWidget(edit, 1);
        layout->addWidget(more);
        connect(edit, &QLineEdit::editingFinished, this, [this, d, edit] {
            if (edit->text() != edit->property("shown").toString())
                set(d, stored(d, edit->text()));
        });
        connect(more, &QToolButton::clicked, this, [this] {
            if (FNodes.size() == 1)
                emit editMemoText(FNodes.front());
        });
        return box;
    }
    // The button opens the rich-text editor for a single node; showValue() shows no value for it.
    case Type::RichText: {
        auto* button = new QPushButton(Tr(QStringLiteral("Upraviť…")));
        button->setEnabled(single);
        connect(button, &QPushButton::clicked, this, [this] {
            if (FNodes.size() == 1)
                emit editRichText(FNodes.front());
        });
        return button;
    }
    case Type::Event: {
        auto* edit = new QLineEdit;
        edit->setPlaceholderText(Tr(QStringLiteral("dvojklik vytvorí obsluhu")));
        connect(edit, &QLineEdit::editingFinished, this, [this, d, edit] {
            if (edit->text() != edit->property("shown").toString())
                set(d, edit->text());
        });
        // The filter is a child of the edit and is destroyed with it.
        edit->installEventFilter(new DoubleClickFilter(edit, [this, d] {
            if (FNodes.size() == 1)
                emit eventHandlerRequested(FNodes.front(), d.key);
        }));
        return edit;
    }
    default: {
        auto* edit = new QLineEdit;
        // Goes through stored(), so numbers and line lists are converted back.
        connect(edit, &QLineEdit::editingFinished, this, [this, d, edit] {
            if (edit->text() != edit->property("shown").toString())
                set(d, stored(d, edit->text()));
        });
        return edit;
    }
    }
}

void TPropertyInspector::showValue(const PropertyDef& d, QWidget* editor)
{
    if (FNodes.isEmpty())
        return;
    // When sharedValue() gives no value, each editor shows an undecided state: a partly checked
    // box, no combo entry, or empty text with the "rôzne" placeholder. "shown" keeps the displayed
    // text and "value" keeps the raw model text.
    const std::optional<QString> value = DesignModel::sharedValue(FNodes, d);
    const QString shown = value ? display(d, *value) : QString();
    editor->setProperty("shown", shown);
    editor->setProperty("value", value.value_or(QString()));
    switch (d.type) {
    case Type::Bool: {
        auto* box = static_cast<QCheckBox*>(editor);
        const QSignalBlocker block(box);
        // The box is tristate only while there is no common value, so a user's click always writes
        // a definite one.
        box->setTristate(!value);
        box->setCheckState(!value                        ? Qt::PartiallyChecked
                           : templateFlag(*value, false) ? Qt::Checked
                                                         : Qt::Unchecked);
        break;
    }
    case Type::Choice: {
        auto* combo = static_cast<QComboBox*>(editor);
        const QSignalBlocker block(combo);
        // A value that is not one of the choices gives index -1 and an empty combo.
        combo->setCurrentIndex(value ? combo->findData(*value) : -1);
        break;
    }
    case Type::Integer: {
        auto* spin = static_cast<QSpinBox*>(editor);
        const QSignalBlocker block(spin);
        spin->setValue(int(templateNumber(shown)));
        // "shown" is replaced by the spin box's integer after clamping to its range, so
        // editingFinished compares integers.
        spin->setProperty("shown", spin->value());
        break;
    }
    case Type::Color: {
        auto* pick = editor->findChild<QToolButton*>(QStringLiteral("pick"));
        const QColor c = value ? templateColor(*value, QColor()) : QColor();
        pick->setIcon(swatch(c));
        // Mixed values show no text, a valid colour shows its name, and an invalid one shows
        // "žiadna".
        pick->setText(!value ? QString() : c.isValid() ? c.name() : Tr(QStringLiteral("žiadna")));
        pick->setProperty("value", value.value_or(QString()));
        break;
    }
    case Type::Font: {
        auto* button = static_cast<QPushButton*>(editor);
        if (!value) {
            button->setText(QString());
            break;
        }
        // Points are worked out from the stored pixel size rather than taken from the QFont.
        const QFont f = fontOfValue(*value);
        // The size in the points the font dialog shows and takes.
        QString text = QStringLiteral("%1, %2 pt")
                           .arg(f.family(), DesignNumberText(fontPointsOfPixels(fontPixelsOfValue(*value)), 1, true));
        if (f.bold())
            text += QStringLiteral(", ") + Tr(QStringLiteral("tučné"));
        if (f.italic())
            text += QStringLiteral(", ") + Tr(QStringLiteral("kurzíva"));
        button->setText(text);
        break;
    }
    case Type::Frame: {
        // Mixed values leave all four line buttons unchecked.
        const int bits = value ? value->toInt() : 0;
        for (int bit = 0; bit < 4; ++bit)
            if (auto* b = editor->findChild<QToolButton*>(QStringLiteral("bit%1").arg(bit))) {
                const QSignalBlocker block(b);
                b->setChecked(bits & (1 << bit));
            }
        break;
    }
    case Type::DataSet:
    case Type::DataField:
    case Type::BandName:
    case Type::PageName:
    case Type::Expression: {
        auto* combo = static_cast<QComboBox*>(editor);
        const QSignalBlocker block(combo);
        combo->setEditText(shown);
        break;
    }
    case Type::RichText:
        break;
    case Type::Memo: {
        auto* edit = editor->findChild<QLineEdit*>(QStringLiteral("text"));
        const QSignalBlocker block(edit);
        edit->setText(shown);
        edit->setProperty("shown", shown);
        edit->setPlaceholderText(value ? QString() : Tr(QStringLiteral("rôzne")));
        break;
    }
    default: {
        auto* edit = static_cast<QLineEdit*>(editor);
        const QSignalBlocker block(edit);
        edit->setText(shown);
        // Events keep the double-click hint as their placeholder instead of "rôzne".
        if (d.type != Type::Event)
            edit->setPlaceholderText(value ? QString() : Tr(QStringLiteral("rôzne")));
        break;
    }
    }
}

} // namespace borvik::report
