/*
 * Loads the record types from sys_record_type and turns a record ID into its display text through
 * that type's own query. Reload fills a local list and moves it into FItems only after the request
 * succeeds, so Get, GetItem and GetTextForID go on answering from the old list after a failure.
 * Lookups scan the list in order and compare IDs without regard to ASCII case.
 */
#include "logic/CrmRecordList.h"

#include "api/ApiRoutines.h"
#include "api/CrmDataSet.h"
#include "api/OffGuiThread.h"
#include "logic/CrmMain.h"

namespace {

// Record-type keys are compared without regard to ASCII case only.
bool SameAsciiText(const QString& A, const QString& B)
{
    // Upper-casing only ASCII letters keeps each character a single character, so unequal lengths
    // can be rejected first; non-ASCII letters must match exactly.
    if (A.size() != B.size())
        return false;
    for (qsizetype I = 0; I < A.size(); ++I) {
        QChar X = A[I];
        QChar Y = B[I];
        if (X.unicode() < 128)
            X = X.toUpper();
        if (Y.unicode() < 128)
            Y = Y.toUpper();
        if (X != Y)
            return false;
    }
    return true;
}

} // namespace

void TCrmRecordList::Clear()
{
    FItems.clear();
}

bool TCrmRecordList::Reload(THttpClient* HTTP)
{
    std::vector<std::unique_ptr<TCrmRecordType>> Items;
    TCrmDataSet Data;
    if (HTTP)
        Data.SetCustomHTTP(HTTP);
    // The wait for the server runs off the GUI thread; the list is swapped here.
    RunOffGuiThread([&Data] { Data.Query(QStringLiteral("SELECT * FROM sys_record_type ORDER BY ID")); });
    // After a failed request no row is read and FItems stays as it was.
    if (Data.Failed())
        return false;
    while (Data.Step()) {
        auto Item = std::make_unique<TCrmRecordType>();
        Item->ID = Data.AsStringByName(QStringLiteral("id"));
        Item->Query = Data.AsStringByName(QStringLiteral("query"));
        Item->SearchQuery = Data.AsStringByName(QStringLiteral("query_search"));
        Items.push_back(std::move(Item));
    }
    FItems = std::move(Items);
    return true;
}

TCrmRecordType* TCrmRecordList::Get(const QString& RecordType) const
{
    for (const auto& Item : FItems)
        if (SameAsciiText(Item->ID, RecordType))
            return Item.get();
    return nullptr;
}

QString TCrmRecordList::GetTextForID(const QString& ID, const QString& RecordType) const
{
    const TCrmRecordType* Entry = Get(RecordType);
    if (!Entry)
        return QString();
    QString Statement = Entry->Query;
    // Every "%value%" is replaced by the escaped ID; a query that returns no row answers empty, as
    // an unknown type does.
    Statement.replace(QStringLiteral("%value%"), SafeString(ID));
    return SQL(Statement);
}
