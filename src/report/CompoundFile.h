#pragma once

#include <QByteArray>
#include <QString>
#include <utility>
#include <vector>

namespace borvik::report {

// A compound file (the container of Excel 97-2003 workbooks) holding
// streams in the root storage. Streams of 4096 bytes or more go into regular
// sectors; shorter ones are padded up to that size.
QByteArray buildCompoundFile(const std::vector<std::pair<QString, QByteArray>>& streams);

} // namespace borvik::report
