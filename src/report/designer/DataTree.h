#pragma once
// The designer's data: the data sources the report gets with their fields,
// the report's variables and the system variables. A field dragged onto a
// band becomes a memo showing it; a variable drags as its [name].

#include <QMap>
#include <QStringList>
#include <QTreeWidget>

namespace borvik::report {

class TDataTree : public QTreeWidget {
    Q_OBJECT
public:
    explicit TDataTree(QWidget* parent = nullptr);
    void setData(const QMap<QString, QStringList>& sources, const QStringList& variables);
    // The system variables every report knows.
    static QStringList systemVariables();
    // The data source and field of the current item; empty when it is no field.
    QPair<QString, QString> currentField() const;

signals:
    // A right click on a field.
    void fieldMenuRequested(const QPoint& globalPos);

protected:
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override;
    void contextMenuEvent(QContextMenuEvent* event) override;
};

} // namespace borvik::report
