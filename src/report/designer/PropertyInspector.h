#pragma once
// The designer's inspector: the properties of the selected objects, of a
// band or of the page, grouped as the catalogue lists them, each with the
// editor its kind needs (numbers, texts, choices, check boxes, colours and
// fonts through their dialogs, the four frame lines, data sources and
// fields, events), a memo's highlight, and with a report page the
// report's variables. Several selected objects show what they share (a blank
// where they differ) and an edit sets it on all of them, as one step.

#include "report/DesignModel.h"

#include <QMap>
#include <QWidget>

class QTableWidget;
class QTableWidgetItem;
class QTreeWidget;
class QTreeWidgetItem;

namespace borvik::report {

class TPropertyInspector : public QWidget {
    Q_OBJECT
public:
    explicit TPropertyInspector(DesignModel* model, QWidget* parent = nullptr);

    // The nodes shown (rebuilt on the next turn of the event loop when they
    // differ from those shown, else the values are refreshed in place).
    void setNodes(const QList<TemplateNode*>& nodes);
    QList<TemplateNode*> nodes() const { return FNodes; }
    // Data source names and their fields, for the data source, field and
    // condition editors.
    void setDataSources(const QMap<QString, QStringList>& fields) { FFields = fields; }
    // Positions and sizes shown in millimetres (else pixels).
    void setMillimetres(bool mm);

    // The editor of a property (tests); null when not shown.
    QWidget* editor(const QString& key) const { return FEditors.value(key); }
    // Sets a property from its editor's text as a person would.
    void commit(const QString& key, const QString& value);
    // The report's variables (shown with a report page or the report
    // itself); null when not shown.
    QTableWidget* variablesTable() const { return FVariables; }

signals:
    void editMemoText(borvik::report::TemplateNode* memo);
    void editRichText(borvik::report::TemplateNode* rich);
    // A double click on an event: its handler is to be made or shown.
    void eventHandlerRequested(borvik::report::TemplateNode* node, const QString& event);

private:
    void rebuild();
    void refreshValues();
    QWidget* makeEditor(const PropertyDef& def);
    void showValue(const PropertyDef& def, QWidget* editor);
    bool geometric(const PropertyDef& def) const;
    QString display(const PropertyDef& def, const QString& stored) const;
    QString stored(const PropertyDef& def, const QString& shown) const;
    void set(const PropertyDef& def, const QString& value);
    QStringList fieldsFor(const TemplateNode* node) const;
    void addVariablesEditor();
    void refreshVariables();
    void variableEdited(QTableWidgetItem* item);

    DesignModel* FModel;
    QTreeWidget* FTree;
    QList<TemplateNode*> FNodes;
    QList<PropertyDef> FDefs;
    QMap<QString, QWidget*> FEditors;
    QMap<QString, QStringList> FFields;
    bool FMm = false;
    bool FRebuildPending = false;
    QTableWidget* FVariables = nullptr;
    bool FVariablesPending = false;
};

} // namespace borvik::report
