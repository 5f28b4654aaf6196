#include "api/Cache.h"

TCacheItem* TCache::AddItem(const QString& AName)
{
    auto It = FItems.find(AName);
    if (It != FItems.end())
        return It->second.get();
    auto Item = std::make_unique<TCacheItem>();
    Item->Name = AName;
    TCacheItem* Result = Item.get();
    FItems.emplace(AName, std::move(Item));
    return Result;
}

TCacheItem* TCache::GetItem(const QString& Name) const
{
    const auto It = FItems.find(Name);
    return It == FItems.end() ? nullptr : It->second.get();
}

QString TCache::GetData(const QString& Name) const
{
    const TCacheItem* Item = GetItem(Name);
    return Item ? Item->Data : QString();
}

void TCache::Delete(const QString& Name)
{
    FItems.erase(Name);
}
