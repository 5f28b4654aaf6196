// A row-set reply whose header names very many columns: its parse and the
// lookups by name must grow with the columns, not with their square (a
// reply of 100,000 columns took 15 s, 200,000 took 39 s). Each width is
// parsed with one row whose keys come in the reverse order of the header,
// and every column is then found by its name; the figure is the time per
// column at each width against the narrowest in the same round (linear:
// about 1x; goal 1.3x at 200,000 columns).

#include "api/CrmDataSet.h"
#include "support/Goals.h"

#include <QByteArray>

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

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

// One parse of the reply and every column found by its name, in ms.
double runMs(const QByteArray& reply, int columns)
{
    return bench::TimeMs([&] {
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
    });
}

} // namespace

int main()
{
    const int widths[] = {25000, 50000, 100000, 200000};
    std::vector<QByteArray> replies;
    for (int columns : widths)
        replies.push_back(wideReply(columns));
    // Each round parses every width, narrowest first; the figure of a width
    // is the median over the rounds of its time per column against the
    // narrowest's in the same round.
    std::vector<bench::TPaired> pairs(std::size(widths));
    for (int round = 0; round < bench::Rounds(5); ++round) {
        const double base = runMs(replies[0], widths[0]) / widths[0];
        for (size_t w = 0; w < std::size(widths); ++w)
            pairs[w].Add(base, w == 0 ? base : runMs(replies[w], widths[w]) / widths[w]);
    }
    for (size_t w = 1; w < std::size(widths); ++w) {
        const std::string figure = "time per column, " + std::to_string(widths[w]) + " columns / 25000";
        bench::Figure(std::to_string(widths[w]) + " columns: parse and find every column, median",
                      bench::Median(pairs[w].Ours) * widths[w], " ms");
        if (widths[w] == 200000)
            bench::RatioAtMost(figure, pairs[w], 1.3);
        else
            bench::Figure(figure, pairs[w].Ratio(), "x");
    }
    return 0;
}
