// A row-set reply through every typed read of the row set (its bytes parsed
// in place must read like its text), then through the grid's row builder
// (sum row, grouping, styles) over the same columns.

#include "api/ApiRequest.h"
#include "api/CrmDataSet.h"
#include "core/GridRows.h"

#include "FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks the builder's options; the rest is the reply.
    const uint8_t options = data[0];
    const QByteArray body = FuzzBytes(data + 1, size - 1);
    const QString reply = borvik::api::DecodeReply(body);

    TCrmDataSet ds;
    ds.SetNullSupport(options & 1);
    ds.JSonParse(reply);

    // The reply's bytes parsed in place must read exactly like its text.
    {
        TCrmDataSet bytes;
        bytes.SetNullSupport(options & 1);
        bytes.ParseReply(body);
        if (bytes.Failed() != ds.Failed() || bytes.RowsCount() != ds.RowsCount()
            || bytes.FieldCount() != ds.FieldCount() || bytes.TotalRowsCount() != ds.TotalRowsCount())
            __builtin_trap();
        int rows = 0;
        while (ds.Step() && bytes.Step() && ++rows < 1000) {
            for (int f = 0; f < ds.FieldCount(); ++f) {
                if (bytes.AsString(f) != ds.AsString(f) || bytes.AsStringView(f) != ds.AsStringView(f)
                    || bytes.AsInteger(f) != ds.AsInteger(f) || bytes.IsNull(f) != ds.IsNull(f))
                    __builtin_trap();
                if (bytes.AsStringByName(ds.GetField(f)->Name()) != ds.AsStringByName(ds.GetField(f)->Name()))
                    __builtin_trap();
            }
        }
    }
    const int fields = ds.FieldCount();
    for (int f = -1; f <= fields; ++f) {
        (void)ds.FieldType(f);
        if (TCrmDataField* field = ds.GetField(f))
            (void)ds.FindField(field->Name());
    }
    ds.First();
    int rows = 0;
    while (ds.Step() && ++rows < 1000) {
        for (int f = -1; f <= fields; ++f) {
            (void)ds.AsString(f);
            (void)ds.AsStringView(f);
            (void)ds.AsInteger(f);
            (void)ds.AsHumanString(f);
            (void)ds.IsNull(f);
            if (TCrmDataField* field = ds.GetField(f)) {
                (void)field->AsString();
                (void)field->AsInteger();
                (void)field->AsHumanString();
                (void)field->IsNull();
                (void)ds.AsStringByName(field->Name());
                (void)ds.AsIntegerByName(field->Name());
            }
        }
    }
    ds.Seek(int(options >> 4));
    (void)ds.Eof();

    // Every field as a column, the kinds taken in turn.
    static const TGridColumnType kinds[] = {ctText, ctNumber, ctFloat, ctCurrency, ctDate, ctDateTime,
                                            ctPercentage, ctCheck, ctColorValue, ctTime};
    TGridBuildSpec spec;
    for (int f = 0; f < fields && f < 64; ++f) {
        TGridColumn c;
        c.Field = ds.GetField(f)->Name();
        c.ColType = kinds[size_t(f + (options >> 1)) % std::size(kinds)];
        spec.Columns.append(c);
    }
    TGridColumn missing;
    missing.Field = QStringLiteral("missing");
    spec.Columns.append(missing);
    spec.ShowSummaryRow = options & 2;
    spec.GroupType = (options & 4) ? gtParent : (options & 8) ? gtColumn : gtNone;
    spec.GroupColumnIndex = fields > 0 ? 1 : -1;
    spec.RowIDField = QStringLiteral("id");
    spec.ColorField = QStringLiteral("color");
    TGridRowStyle style;
    style.AddRule(fields > 0 ? ds.GetField(0)->Name() : QStringLiteral("x"), foEqual, QStringLiteral("1"));
    spec.RowStyles.append(style);
    const auto store = BuildGridRows(ds, spec);
    for (int r : store->TreeOrder())
        for (int c = 0; c <= spec.Columns.size() + 1; ++c)
            (void)GridCellText(*store, store->Rows[size_t(r)], c);
    return 0;
}
