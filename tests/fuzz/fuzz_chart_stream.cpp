// A chart's component stream from bytes: what reads is written back as the
// designer writes it, and that must read back to the same stream; the
// designer's own edit of it must read too.

#include "report/kinds/Chart.h"

#include "FuzzInput.h"

#include <cstdlib>

using namespace borvik::report;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = FuzzBytes(data, size);
    Tpf0Object read;
    if (!readTpf0(bytes, read))
        return 0;
    const QByteArray written = writeTpf0(read);
    Tpf0Object again;
    if (!readTpf0(written, again) || writeTpf0(again) != written)
        std::abort();

    const QString hex = QString::fromLatin1(bytes.toHex());
    ChartDesign design;
    if (!readChartDesign(hex, design))
        std::abort();
    const QString changed = changedChartHex(hex, design);
    ChartDesign after;
    if (changed.isEmpty() || !readChartDesign(changed, after) || after.title != design.title
        || after.legend != design.legend || after.seriesClass != design.seriesClass)
        std::abort();
    return 0;
}
