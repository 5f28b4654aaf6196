#include "core/CrmSelector.h"
#include "logic/SqlPlaceholders.h"

#include "api/ApiRoutines.h"
#include "api/CrmApi.h"
#include "api/CrmDataSet.h"
#include "api/OffGuiThread.h"

#include <algorithm>

namespace {

void Remove(std::vector<TCrmSelectorLink*>& Links, TCrmSelectorLink* Link)
{
    Links.erase(std::remove(Links.begin(), Links.end(), Link), Links.end());
}

} // namespace

// ---- TCrmSelectorLink --------------------------------------------------------

TCrmSelectorLink::~TCrmSelectorLink()
{
    // Detach quietly: the owner that is being destroyed wants no notice.
    OnActiveChange = nullptr;
    SetCrmSelector(nullptr);
    SetMultiSelector(nullptr);
}

void TCrmSelectorLink::SetCrmSelector(TCrmSelector* Value)
{
    if (Value == FCrmSelector)
        return;
    if (FCrmSelector)
        FCrmSelector->RemoveSelectorLink(this);
    if (Value)
        Value->AddSelectorLink(this);
}

void TCrmSelectorLink::SetMultiSelector(TCrmMultiSelector* Value)
{
    if (Value == FMultiSelector)
        return;
    if (FMultiSelector)
        FMultiSelector->RemoveLink(this);
    if (Value)
        Value->AddLink(this);
}

void TCrmSelectorLink::ActiveChanged()
{
    if (OnActiveChange)
        OnActiveChange(this);
}

// ---- TCrmSelector ----------------------------------------------------------

TCrmSelector::~TCrmSelector()
{
    const std::vector<TCrmSelectorLink*> Links = FLinks;
    for (TCrmSelectorLink* Link : Links)
        RemoveSelectorLink(Link);
}

void TCrmSelector::AddSelectorLink(TCrmSelectorLink* Link)
{
    if (!Link)
        return;
    if (std::find(FLinks.begin(), FLinks.end(), Link) == FLinks.end())
        FLinks.push_back(Link);
    Link->FCrmSelector = this;
    Link->ActiveChanged();
}

void TCrmSelector::RemoveSelectorLink(TCrmSelectorLink* Link)
{
    if (!Link)
        return;
    Link->FCrmSelector = nullptr;
    Remove(FLinks, Link);
    Link->ActiveChanged();
}

bool TCrmSelector::LoadSQL()
{
    std::vector<TCrmSelectorItem> Rows;
    bool Ok = false;
    try {
        TSqlPlaceholders Values;
        Values.UserID = SessionUserID();
        const QString Statement = ReplaceSqlPlaceholders(SQL, Values);
        TCrmDataSet Data;
        Data.Query(Statement);
        Ok = !Data.Failed();
        while (Ok && Data.Step()) {
            TCrmSelectorItem Item;
            Item.ID = Data.AsStringByName(IDField);
            Item.Value = Data.AsStringByName(ViewField);
            Rows.push_back(std::move(Item));
        }
    } catch (...) {
        Ok = false;
    }
    FLoadFailed = !Ok;
    if (Ok)
        FRows = std::move(Rows);
    // Notifying may reach code that reads Count again; copy the list first.
    const std::vector<TCrmSelectorLink*> Links = FLinks;
    for (TCrmSelectorLink* Link : Links)
        Link->ActiveChanged();
    return Ok;
}

void TCrmSelector::Clear()
{
    FRows.clear();
}

int TCrmSelector::Count()
{
    if (FLazy && !FLoaded) {
        // Marked first: a failed load is not retried on every paint; the
        // next reload of the collection asks again.
        FLoaded = true;
        LoadSQL();
    }
    return int(FRows.size());
}

const TCrmSelectorItem* TCrmSelector::GetRow(int Index)
{
    if (Index < 0 || Index >= Count())
        return nullptr;
    return &FRows[size_t(Index)];
}

QString TCrmSelector::GetRowText(int Index)
{
    const TCrmSelectorItem* Row = GetRow(Index);
    return Row ? Row->Value : QStringLiteral("--");
}

QString TCrmSelector::GetRowID(int Index)
{
    const TCrmSelectorItem* Row = GetRow(Index);
    return Row ? Row->ID : QString();
}

int TCrmSelector::GetRowIndexWithID(const QString& ID)
{
    const int N = Count();
    for (int I = 0; I < N; ++I)
        if (FRows[size_t(I)].ID == ID)
            return I;
    return -1;
}

// ---- TCrmMultiSelector -------------------------------------------------------

TCrmMultiSelector::~TCrmMultiSelector()
{
    FLists.clear();
    const std::vector<TCrmSelectorLink*> Links = FLinks;
    for (TCrmSelectorLink* Link : Links)
        RemoveLink(Link);
}

void TCrmMultiSelector::AddLink(TCrmSelectorLink* Link)
{
    if (!Link)
        return;
    if (std::find(FLinks.begin(), FLinks.end(), Link) == FLinks.end())
        FLinks.push_back(Link);
    Link->FMultiSelector = this;
    Link->ActiveChanged();
}

void TCrmMultiSelector::RemoveLink(TCrmSelectorLink* Link)
{
    if (!Link)
        return;
    Link->FMultiSelector = nullptr;
    Remove(FLinks, Link);
    Link->ActiveChanged();
}

void TCrmMultiSelector::NotifyLinks()
{
    const std::vector<TCrmSelectorLink*> Links = FLinks;
    for (TCrmSelectorLink* Link : Links)
        Link->ActiveChanged();
}

bool TCrmMultiSelector::LoadList(THttpClient* CustomHTTP)
{
    TCrmDataSet Data;
    if (CustomHTTP)
        Data.SetCustomHTTP(CustomHTTP);
    // The wait for the server runs off the GUI thread; the lists and
    // their links are changed here.
    RunOffGuiThread([&Data] { Data.Query(ListQuery()); });
    return LoadListFrom(Data);
}

bool TCrmMultiSelector::LoadListFrom(TCrmDataSet& Data)
{
    std::vector<std::unique_ptr<TCrmSelector>> Lists;
    bool Ok = false;
    try {
        Data.First();
        Ok = !Data.Failed();
        int N = 0;
        while (Ok && Data.Step()) {
            auto List = std::make_unique<TCrmSelector>();
            List->SQL = Data.AsStringByName(QStringLiteral("select_sql"));
            List->IDField = Data.AsStringByName(QStringLiteral("id_field"));
            List->ViewField = Data.AsStringByName(QStringLiteral("view_field"));
            List->Name = QStringLiteral("int_sel") + QString::number(++N);
            List->IDName = Data.AsStringByName(QStringLiteral("name_id"));
            List->FLazy = true;
            List->FLoaded = false;
            Lists.push_back(std::move(List));
        }
    } catch (...) {
        Ok = false;
    }
    if (Ok)
        FLists = std::move(Lists);
    NotifyLinks();
    return Ok;
}

TCrmSelector* TCrmMultiSelector::FindSelector(const QString& IDName) const
{
    for (const auto& List : FLists)
        if (List->IDName.compare(IDName, Qt::CaseInsensitive) == 0)
            return List.get();
    return nullptr;
}

void TCrmMultiSelector::Clear()
{
    FLists.clear();
}
