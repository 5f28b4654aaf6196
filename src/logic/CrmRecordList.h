#pragma once
// Record types of the database ("sys_record_type") and the display text of a
// record ID. The process-wide list is CrmRecordList (logic/CrmCore.h), loaded at
// login. Main thread only.

#include "api/CrmApi.h" // TCrmRecordType

#include <QString>

#include <memory>
#include <vector>

class THttpClient;

class TCrmRecordList {
public:
    TCrmRecordList() = default;
    TCrmRecordList(const TCrmRecordList&) = delete;
    TCrmRecordList& operator=(const TCrmRecordList&) = delete;

    void Clear();
    // Replaces the entries with the server's, ordered by id. On a failed
    // request the previous entries stay. Answers whether the request succeeded.
    // Entries must not be kept across a Reload.
    bool Reload(THttpClient* HTTP = nullptr);
    int Count() const { return int(FItems.size()); }
    // Throws std::out_of_range outside 0..Count-1.
    TCrmRecordType* GetItem(int Index) const { return FItems.at(size_t(Index)).get(); }
    // The first entry whose ID equals RecordType without regard to ASCII case.
    TCrmRecordType* Get(const QString& RecordType) const;
    // Runs the type's text query with every "%value%" replaced by ID (escaped
    // for a double-quoted literal) and answers column 0 of the first row; empty
    // without a request when the type is unknown.
    QString GetTextForID(const QString& ID, const QString& RecordType) const;

private:
    std::vector<std::unique_ptr<TCrmRecordType>> FItems;
};
