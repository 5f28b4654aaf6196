#pragma once

// Column names of a row set -> the first column of each name, for replies of
// any width: a reply may name hundreds of thousands of columns, and each of
// its rows' keys and each caller's FindField asks the index once.
//
// An open-addressed array of 8-byte slots (a tag of the name's hash and where
// the name's record lies) and the records side by side (column, length,
// text): a lookup reads a slot and the one record it points at, two reads of
// memory however wide the reply. A QHash of QStrings reaches into a node and
// into a string of its own on every probe, and at 200,000 columns those no
// longer stay in the processor's caches. Both arrays of a wide reply lie in
// huge pages where the system offers them, so that a read is not a walk of
// the page tables as well. The hash is Qt's, seeded per process, so that no
// reply can be built to make its names collide.

#include <QString>
#include <QStringView>

#include <cstdint>
#include <memory>
#include <vector>

class TColumnIndex {
public:
    // Indexes `names`; canonical[i] becomes the first column named as
    // column i.
    void Build(const std::vector<QString>& names, std::vector<int>& canonical);
    void Clear();

    // The first column named `name`, or -1.
    int Find(QStringView name) const;
    // Whether column `column` (inside the indexed names) is named `name`.
    bool NameIs(int column, QStringView name) const { return NameAt(FRecord[size_t(column)]) == name; }

private:
    // A record: the column (two units), the name's length (two units), the
    // name.
    static constexpr std::uint32_t Head = 4;
    std::uint32_t ColumnAt(std::uint32_t record) const
    {
        return std::uint32_t(FText[record]) | std::uint32_t(FText[record + 1]) << 16;
    }
    QStringView NameAt(std::uint32_t record) const
    {
        const std::uint32_t length = std::uint32_t(FText[record + 2]) | std::uint32_t(FText[record + 3]) << 16;
        return QStringView(FText.get() + record + Head, qsizetype(length));
    }
    static std::uint64_t HashOf(QStringView name);

    struct Free {
        void operator()(void* memory) const;
    };
    template <class T>
    using Array = std::unique_ptr<T[], Free>;
    template <class T>
    static Array<T> Allocate(size_t count);

    Array<std::uint64_t> FSlots;        // (tag << 32) | (record + 1); 0: empty
    Array<char16_t> FText;              // the records, in column order
    std::vector<std::uint32_t> FRecord; // column -> its record
    std::uint64_t FMask = 0;
};
