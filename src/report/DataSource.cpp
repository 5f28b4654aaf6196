/*
 * Keeps a table's rows in memory and reads the row m_pos stands on by field name. addRow pads or
 * cuts each row to the field count, so every field index has a cell.
 */
#include "report/DataSource.h"

namespace borvik::report {

TableDataSource::TableDataSource(QString name, QStringList fields)
    : m_name(std::move(name)), m_fields(std::move(fields))
{
}

void TableDataSource::addRow(std::vector<Value> row)
{
    row.resize(m_fields.size());
    m_rows.push_back(std::move(row));
}

Value TableDataSource::value(const QString& field) const
{
    const int c = m_fields.indexOf(field, 0);
    if (c < 0 || eof() || m_pos < 0)
        return {};
    return m_rows[m_pos][c];
}

QString TableDataSource::displayText(const QString& field) const
{
    return value(field).toString();
}

} // namespace borvik::report
