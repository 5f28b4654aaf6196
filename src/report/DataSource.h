#pragma once

#include "report/ReportValue.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace borvik::report {

// What the engine needs of a report's data: the program implements it (the
// engine never sees SQL). A detail source linked to a master decides itself
// which rows belong to the master's current row: the engine calls first()
// on it again for every master row and reads until eof().
class DataSource {
public:
    virtual ~DataSource() = default;
    // The name templates use: [Name."field"].
    virtual QString name() const = 0;
    virtual QStringList fieldNames() const = 0;
    virtual void first() = 0;
    virtual void next() = 0;
    virtual bool eof() const = 0;
    // Typed value of the current row; Null for an unknown field.
    virtual Value value(const QString& field) const = 0;
    // The text of the current row as the source shows it.
    virtual QString displayText(const QString& field) const = 0;
    // The rows there are; -1 when the source cannot tell without moving.
    virtual int recordCount() const { return -1; }
    // Stands on the row-th row since first() (eof past the last): a footer
    // goes back to the last row of the group that ended, so everything in
    // it, detail sources linked to this one too, sees that row.
    virtual void seek(int row)
    {
        first();
        for (int i = 0; i < row && !eof(); ++i)
            next();
    }
};

// A data source over rows held in memory (tests, benchmarks, pages of
// already fetched values).
class TableDataSource : public DataSource {
public:
    TableDataSource(QString name, QStringList fields);
    void addRow(std::vector<Value> row);
    int rowCount() const { return int(m_rows.size()); }
    int recordCount() const override { return rowCount(); }

    QString name() const override { return m_name; }
    QStringList fieldNames() const override { return m_fields; }
    void first() override { m_pos = 0; }
    void next() override { ++m_pos; }
    bool eof() const override { return m_pos >= int(m_rows.size()); }
    void seek(int row) override { m_pos = row < 0 ? 0 : row; }
    Value value(const QString& field) const override;
    QString displayText(const QString& field) const override;

private:
    QString m_name;
    QStringList m_fields;
    std::vector<std::vector<Value>> m_rows;
    int m_pos = 0;
};

} // namespace borvik::report
