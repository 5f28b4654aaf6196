// A row-set reply whose header names very many columns: its parse and the
// lookups by name must grow with the columns, not with their square (a
// reply of 100,000 columns took 15 s, 200,000 took 39 s). Each width is
// parsed with one row whose keys come in the reverse order of the header,
// and every column is then found by its name; the figure is the time per
// column at each width against the narrowest (linear: about 1x).

#include "api/CrmDataSet.h"

#include <QByteArray>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {

QByteArray wideReply(int columns)
{
    QByteArray out = "{\"rowsCount\":1,\"header\":[";
    for (int c = 0; c < columns; ++c)
        out += (c ? ",{\"name\":\"c" : "{\"name\":\"c") + QByteArray::number(c) + "\",\"type\":\"string\"}";
    out += "],\"data\":[{";
    for (int c = columns - 1; c >= 0; --c)
        out += "\"c" + QByteArray::number(c) + "\":\"" + QByteArray::number(c) + (c ? "\"," : "\"");
    out += "}]}";
    return out;
}

double runMs(const QByteArray& reply, int columns)
{
    double best = 1e300;
    for (int run = 0; run < 3; ++run) {
        const auto start = std::chrono::steady_clock::now();
        TCrmDataSet ds;
        ds.ParseReply(reply);
        int found = 0;
        ds.Step();
        for (int c = 0; c < columns; c += 1)
            found += ds.FindField(QStringLiteral("c%1").arg(c)) ? 1 : 0;
        if (found != columns || ds.FieldCount() != columns || ds.AsString(columns - 1) != QString::number(columns - 1)) {
            std::puts("wide row set: wrong shape");
            std::exit(1);
        }
        best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

} // namespace

int main()
{
    const int widths[] = {25000, 50000, 100000, 200000};
    double basePerColumn = 0;
    for (int columns : widths) {
        const double ms = runMs(wideReply(columns), columns);
        const double perColumn = ms / columns;
        if (basePerColumn == 0)
            basePerColumn = perColumn;
        std::printf("%7d columns: %9.2f ms, time per column %.2fx the narrowest (goal <= 2x)\n", columns, ms,
                    perColumn / basePerColumn);
    }
    return 0;
}
