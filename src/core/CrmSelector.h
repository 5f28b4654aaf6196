#pragma once
// Lookup lists: named lists of (ID, shown value) rows defined in "sys_list".
//
// TCrmMultiSelector holds every list of the database; each list loads its rows
// the first time its Count is read and then keeps them until the collection is
// reloaded. Combo boxes never hold a list: they hold a TCrmSelectorLink and are
// told through it (OnActiveChange) whenever what it follows changes, so they
// refill their items.
//
// Contracts:
// - A reload (LoadList, LoadSQL) builds the new content aside and swaps it in
//   only when the request succeeded; a failed request keeps what was there.
//   Either way the links are told.
// - Count never throws: it is read while combos paint.
// - Destroying a list or the collection detaches every link still attached
//   (the link then follows nothing and is told).
// Main thread only.

#include <QColor>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class THttpClient;
class TCrmDataSet;
class TCrmSelector;
class TCrmMultiSelector;

struct TCrmSelectorItem {
    QString ID;
    QString Value;
    QString Description; // grey text beside the value; the loader leaves it empty
    QColor Color = QColor(Qt::black);
};

class TCrmSelectorLink {
public:
    TCrmSelectorLink() = default;
    virtual ~TCrmSelectorLink();
    TCrmSelectorLink(const TCrmSelectorLink&) = delete;
    TCrmSelectorLink& operator=(const TCrmSelectorLink&) = delete;

    TCrmSelector* CrmSelector() const { return FCrmSelector; }
    TCrmMultiSelector* MultiSelector() const { return FMultiSelector; }
    // Detaches from the old list or collection and attaches to the new one;
    // each step calls ActiveChanged. Setting the current value does nothing.
    void SetCrmSelector(TCrmSelector* Value);
    void SetMultiSelector(TCrmMultiSelector* Value);

    std::function<void(TCrmSelectorLink* Sender)> OnActiveChange;
    virtual void ActiveChanged();

private:
    friend class TCrmSelector;
    friend class TCrmMultiSelector;
    TCrmSelector* FCrmSelector = nullptr;
    TCrmMultiSelector* FMultiSelector = nullptr;
};

class TCrmSelector {
public:
    TCrmSelector() = default;
    virtual ~TCrmSelector();
    TCrmSelector(const TCrmSelector&) = delete;
    TCrmSelector& operator=(const TCrmSelector&) = delete;

    QString Name;      // "int_sel" + position for lists made by the collection
    QString IDName;    // the list's name; combos name their list by it
    QString IDField;   // result column of the row ID
    QString ViewField; // result column of the shown text
    // The SELECT of the rows; every "%crm_user_id%" (exact case) becomes the
    // user's ID, escaped for a double-quoted literal.
    QString SQL;

    // Runs SQL now. Answers false when the request failed; the rows are then
    // kept as they were. The links attached to this list are told either way.
    bool LoadSQL();
    void Clear(); // drops the rows; the loaded flag stays as it is
    // Number of rows; a list made by the collection loads on the first call.
    int Count();
    QString GetRowText(int Index);             // "--" outside 0..Count-1
    QString GetRowID(int Index);               // empty outside 0..Count-1
    const TCrmSelectorItem* GetRow(int Index); // null outside 0..Count-1
    int GetRowIndexWithID(const QString& ID);  // exact case; -1 when absent
    // Whether the last load of this list failed (the rows are the older ones).
    bool LoadFailed() const { return FLoadFailed; }

    void AddSelectorLink(TCrmSelectorLink* Link);
    void RemoveSelectorLink(TCrmSelectorLink* Link);

private:
    friend class TCrmMultiSelector;
    bool FLazy = false;
    bool FLoaded = false;
    bool FLoadFailed = false;
    std::vector<TCrmSelectorItem> FRows;
    std::vector<TCrmSelectorLink*> FLinks;
};

class TCrmMultiSelector {
public:
    TCrmMultiSelector() = default;
    virtual ~TCrmMultiSelector();
    TCrmMultiSelector(const TCrmMultiSelector&) = delete;
    TCrmMultiSelector& operator=(const TCrmMultiSelector&) = delete;

    QStringList Select; // stored statement text; loading does not read it

    // Reads every list definition from "sys_list" (through CustomHTTP when not
    // null). On success the new, not yet loaded lists replace the old ones; on
    // a failed request the old lists stay. The links are told either way.
    // Answers whether the request succeeded.
    bool LoadList(THttpClient* CustomHTTP = nullptr);
    // The query LoadList runs, and its second half: the lists from a row
    // set of that query already fetched (a window's job fetched it off the
    // GUI thread), with the same rules.
    static QString ListQuery() { return QStringLiteral("SELECT * FROM sys_list"); }
    bool LoadListFrom(TCrmDataSet& Data);
    // The first list whose IDName equals IDName without regard to ASCII case.
    TCrmSelector* FindSelector(const QString& IDName) const;
    void Clear();
    int SelectorCount() const { return int(FLists.size()); }
    TCrmSelector* Selector(int Index) const { return FLists.at(size_t(Index)).get(); }

    void AddLink(TCrmSelectorLink* Link);
    void RemoveLink(TCrmSelectorLink* Link);

private:
    void NotifyLinks();
    std::vector<std::unique_ptr<TCrmSelector>> FLists;
    std::vector<TCrmSelectorLink*> FLinks;
};
