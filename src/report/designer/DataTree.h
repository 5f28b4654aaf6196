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

protected:
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override;
};

} // namespace borvik::report
