#pragma once
// The 100,000-row x 12-column grid reply the grid and export benchmarks read:
// columns f0..f11 of every display kind (text, int, real, date, date-time).

#include <QString>

namespace bench {

constexpr int GridReplyRows = 100000;
constexpr int GridReplyCols = 12;

inline const char* GridReplyType(int column)
{
    static const char* types[GridReplyCols] = {"string", "string", "string", "int", "real", "date",
                                               "string", "string", "datetime", "int", "string", "real"};
    return types[column];
}

inline QString MakeGridReply()
{
    QString s = QStringLiteral("{\"rowsCount\":%1,\"header\":[").arg(GridReplyRows);
    for (int c = 0; c < GridReplyCols; ++c)
        s += QStringLiteral("%1{\"name\":\"f%2\",\"type\":\"%3\"}").arg(c ? "," : "").arg(c).arg(GridReplyType(c));
    s += QStringLiteral("],\"data\":[");
    for (int r = 0; r < GridReplyRows; ++r) {
        s += r ? QStringLiteral(",{") : QStringLiteral("{");
        s += QStringLiteral("\"f0\":\"C%1\",\"f1\":\"Firma č. %1 s.r.o.\",\"f2\":\"Bratislava\",\"f3\":\"%2\","
                            "\"f4\":\"%3.25\",\"f5\":\"2024-%4-%5\",\"f6\":\"Hlavná %2\",\"f7\":\"info%1@firma.sk\","
                            "\"f8\":\"2024-03-05 10:%4:00\",\"f9\":\"%6\",\"f10\":\"poznámka \\\"%1\\\"\",\"f11\":\"%7\"}")
                 .arg(r)
                 .arg(r % 997)
                 .arg(r * 3 % 100000)
                 .arg(10 + r % 2)
                 .arg(10 + r % 18)
                 .arg(r % 2)
                 .arg(r % 100);
    }
    s += QStringLiteral("]}");
    return s;
}

} // namespace bench
