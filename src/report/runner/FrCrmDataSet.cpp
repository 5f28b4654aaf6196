#include "report/runner/FrCrmDataSet.h"

#include <algorithm>

#include "api/CrmApi.h"

#include "api/ApiRoutines.h"

using borvik::report::Status;
using borvik::report::Value;

TfrCrmDataSet::TfrCrmDataSet(const QString& Name)
    : FName(Name)
    , FDataSet(std::make_unique<TCrmDataSet>())
{
}

TfrCrmDataSet::~TfrCrmDataSet() = default;

Status TfrCrmDataSet::FetchData()
{
    FDataSet->SetStart(0);
    FDataSet->SetLimit(0);
    FDataSet->Query(SQL);
    return TakeRows();
}

Status TfrCrmDataSet::LoadReply(const QString& Json)
{
    FDataSet->JSonParse(Json);
    return TakeRows();
}

Status TfrCrmDataSet::TakeFetched(std::unique_ptr<TCrmDataSet> Data)
{
    if (Data)
        FDataSet = std::move(Data);
    return TakeRows();
}

Status TfrCrmDataSet::TakeRows()
{
    FFields.clear();
    FRows.clear();
    FPos = 0;
    if (FDataSet->Failed()) {
        const QString why = FDataSet->FailureText();
        FDataSet->JSonParse(QString());
        return Status::fail(TranslateText(QStringLiteral("Zdroj dát zostavy %1: dopyt zlyhal.")).arg(FName) +
                            (why.isEmpty() ? QString() : QLatin1Char(' ') + TranslateText(why)));
    }
    for (int i = 0; i < FDataSet->FieldCount(); ++i)
        FFields << FDataSet->GetField(i)->Name();
    return Status::ok();
}

QString TfrCrmDataSet::MasterValue() const
{
    if (!FMasterSource)
        return QString();
    const TCrmDataSet* m = FMasterSource->FDataSet.get();
    return m->AsStringByName(MasterFields);
}

void TfrCrmDataSet::first()
{
    FRows.clear();
    FPos = 0;
    const int count = int(FDataSet->RowsCount());
    if (!FMasterSource) {
        FRows.resize(count);
        for (int i = 0; i < count; ++i)
            FRows[i] = i;
    } else {
        // Every row of the master's link value, wherever it stands.
        FMasterValue = FMasterSource->OnRow() ? MasterValue() : QString();
        if (FMasterSource->OnRow()) {
            for (int i = 0; i < count; ++i) {
                FDataSet->Seek(i);
                if (FDataSet->AsStringByName(LinkedFields) == FMasterValue)
                    FRows.push_back(i);
            }
        }
    }
    if (OnRow())
        FDataSet->Seek(FRows[FPos]);
}

void TfrCrmDataSet::next()
{
    ++FPos;
    if (OnRow())
        FDataSet->Seek(FRows[FPos]);
}

void TfrCrmDataSet::seek(int Row)
{
    // Within the rows first() took for the master's current row.
    FPos = std::max(0, Row);
    if (OnRow())
        FDataSet->Seek(FRows[FPos]);
}

bool TfrCrmDataSet::eof() const
{
    return !OnRow();
}

Value TfrCrmDataSet::value(const QString& Field) const
{
    const TCrmDataField* f = FDataSet->FindField(Field);
    if (!f || !OnRow())
        return Value();
    const QString text = f->AsString();
    switch (f->DataType()) {
    case dftInteger:
    case dftBoolean: {
        // The row set's integer reading: a fraction to the nearest whole
        // number, other text 0. A number beyond 64 bits is no integer here;
        // it prints as the server sent it rather than as a wrong number.
        qint64 v = 0;
        if (f->TryAsInteger(v))
            return Value(v);
        return Value(text);
    }
    case dftFloat: return Value(DbTextToFloatDef(text, 0));
    case dftDate: {
        const QDateTime d = text.size() < 10 ? QDateTime() : DbTextToDate(text);
        return d.isValid() ? Value(d.date()) : Value();
    }
    case dftDateTime: {
        const QDateTime d = text.size() < 10 ? QDateTime() : DbTextToDateTime(text);
        return d.isValid() ? Value(d) : Value();
    }
    default: return Value(text);
    }
}

QString TfrCrmDataSet::displayText(const QString& Field) const
{
    const TCrmDataField* f = FDataSet->FindField(Field);
    return f && OnRow() ? f->AsString() : QString();
}
