// The workplace XML (navigation entries, icon escapes, decimal places).

#include "api/CrmApi.h"
#include "shell/Workplace.h"

#include "FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TApiGrid* grid = [] {
        auto* g = new TApiGrid;
        g->BaseType = QStringLiteral("company");
        g->Name = QStringLiteral("Companies");
        return g;
    }();
    const QString xml = FuzzText(data, size);
    TWorkplaceContext ctx;
    ctx.FindGrid = [](const QString& baseType) -> const TApiGrid* { return baseType == grid->BaseType ? grid : nullptr; };
    ctx.ImageIndexByName = [](const QString& name) { return name.isEmpty() ? -1 : int(name.size()); };
    ctx.Translate = [](const QString& s) { return s; };
    const TWorkplace w = ParseWorkplace(xml, ctx);
    (void)w.FirstEntry();
    QString decoded, error;
    (void)DecodeUnicodeEscapes(xml, decoded, error);
    return 0;
}
