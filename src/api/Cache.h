#pragma once
// The in-memory cache of form definitions, filed by form name (names compared
// without regard to case, at most one entry per name). The data module keeps
// one: Data holds the row-set JSON of the form's definition row, DataEx the
// row-set JSON of its record type's grids. Main thread only.

#include <QString>

#include <map>
#include <memory>

class TCacheItem {
public:
    QString Name;
    QString Data;
    QString DataEx;
    // Store and answer the entry, so that calls can be chained.
    TCacheItem* SetData(const QString& AData)
    {
        Data = AData;
        return this;
    }
    TCacheItem* SetDataEx(const QString& AData)
    {
        DataEx = AData;
        return this;
    }
};

class TCache {
public:
    TCache() = default;
    TCache(const TCache&) = delete;
    TCache& operator=(const TCache&) = delete;

    // A new empty entry filed under AName; the existing one when the name is
    // already filed (the cache never holds two entries of one name).
    TCacheItem* AddItem(const QString& AName);
    TCacheItem* GetItem(const QString& Name) const; // null when absent
    QString GetData(const QString& Name) const;     // empty when absent
    void Delete(const QString& Name);               // nothing when absent
    void Clear() { FItems.clear(); }
    // The entries are always kept in name order; kept for callers that sort.
    void Sort() {}
    int Count() const { return int(FItems.size()); }

private:
    struct NoCase {
        bool operator()(const QString& A, const QString& B) const
        {
            return A.compare(B, Qt::CaseInsensitive) < 0;
        }
    };
    std::map<QString, std::unique_ptr<TCacheItem>, NoCase> FItems;
};
