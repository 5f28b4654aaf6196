#include "api/ColumnIndex.h"

#include <QHashFunctions>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <new>

#include <sys/mman.h>

namespace {

constexpr size_t HugePage = size_t(2) << 20;

} // namespace

void TColumnIndex::Free::operator()(void* memory) const
{
    std::free(memory);
}

template <class T>
TColumnIndex::Array<T> TColumnIndex::Allocate(size_t count)
{
    const size_t bytes = std::max<size_t>(count, 1) * sizeof(T);
    const bool huge = bytes >= HugePage;
    void* memory = huge ? std::aligned_alloc(HugePage, (bytes + HugePage - 1) / HugePage * HugePage) : std::malloc(bytes);
    if (!memory)
        throw std::bad_alloc();
    if (huge)
        ::madvise(memory, bytes, MADV_HUGEPAGE);
    return Array<T>(static_cast<T*>(memory));
}

std::uint64_t TColumnIndex::HashOf(QStringView name)
{
    return std::uint64_t(qHash(name, QHashSeed::globalSeed()));
}

void TColumnIndex::Clear()
{
    FSlots.reset();
    FText.reset();
    FRecord.clear();
    FMask = 0;
}

void TColumnIndex::Build(const std::vector<QString>& names, std::vector<int>& canonical)
{
    Clear();
    const size_t n = names.size();
    canonical.assign(n, 0);
    size_t units = 0;
    for (const QString& name : names)
        units += Head + size_t(name.size());
    FText = Allocate<char16_t>(units);
    FRecord.resize(n);
    std::vector<std::uint64_t> hashes(n);
    std::uint32_t at = 0;
    for (size_t i = 0; i < n; ++i) {
        const QString& name = names[i];
        const std::uint32_t length = std::uint32_t(name.size());
        FRecord[i] = at;
        FText[at] = char16_t(i & 0xFFFF);
        FText[at + 1] = char16_t(i >> 16);
        FText[at + 2] = char16_t(length & 0xFFFF);
        FText[at + 3] = char16_t(length >> 16);
        std::copy(name.utf16(), name.utf16() + length, FText.get() + at + Head);
        at += Head + length;
        hashes[i] = HashOf(name);
    }
    // About three quarters full at most: a probe mostly ends on the cache
    // line it starts at.
    const size_t count = std::bit_ceil(std::max<size_t>(n + n / 4 + 1, 8));
    FSlots = Allocate<std::uint64_t>(count);
    std::fill_n(FSlots.get(), count, 0);
    FMask = count - 1;
    constexpr size_t Ahead = 8; // slots fetched ahead of their turn
    for (size_t i = 0; i < n; ++i) {
        if (i + Ahead < n)
            __builtin_prefetch(&FSlots[hashes[i + Ahead] & FMask], 1);
        const std::uint64_t tag = hashes[i] >> 32;
        const QStringView name = names[i];
        for (std::uint64_t s = hashes[i] & FMask;; s = (s + 1) & FMask) {
            const std::uint64_t slot = FSlots[s];
            if (slot == 0) {
                FSlots[s] = tag << 32 | (std::uint64_t(FRecord[i]) + 1);
                canonical[i] = int(i);
                break;
            }
            const std::uint32_t record = std::uint32_t(slot) - 1;
            if (slot >> 32 == tag && NameAt(record) == name) {
                canonical[i] = int(ColumnAt(record)); // a repeated name: its first column
                break;
            }
        }
    }
}

int TColumnIndex::Find(QStringView name) const
{
    if (!FSlots)
        return -1;
    const std::uint64_t h = HashOf(name);
    const std::uint64_t tag = h >> 32;
    for (std::uint64_t s = h & FMask;; s = (s + 1) & FMask) {
        const std::uint64_t slot = FSlots[s];
        if (slot == 0)
            return -1;
        const std::uint32_t record = std::uint32_t(slot) - 1;
        if (slot >> 32 == tag && NameAt(record) == name)
            return int(ColumnAt(record));
    }
}
