#include "report/CompoundFile.h"

#include <QtEndian>

#include <algorithm>

namespace borvik::report {

namespace {

constexpr quint32 kFree = 0xFFFFFFFF;
constexpr quint32 kEnd = 0xFFFFFFFE;
constexpr quint32 kFatSect = 0xFFFFFFFD;
constexpr quint32 kDifSect = 0xFFFFFFFC;
constexpr int kSector = 512;
constexpr int kPerSector = kSector / 4;
constexpr int kHeaderDifat = 109;

void put16(QByteArray& b, int at, quint16 v) { qToLittleEndian(v, b.data() + at); }
void put32(QByteArray& b, int at, quint32 v) { qToLittleEndian(v, b.data() + at); }

QByteArray dirEntry(const QString& name, quint8 type, quint32 left, quint32 right, quint32 child, quint32 start,
                    quint32 size)
{
    QByteArray e(128, '\0');
    const int n = std::min<int>(int(name.size()), 31);
    for (int i = 0; i < n; ++i)
        put16(e, i * 2, name[i].unicode());
    put16(e, 64, quint16((n + 1) * 2));
    e[66] = char(type);
    e[67] = 1; // black
    put32(e, 68, left);
    put32(e, 72, right);
    put32(e, 76, child);
    put32(e, 116, start);
    put32(e, 120, size);
    return e;
}

} // namespace

QByteArray buildCompoundFile(const std::vector<std::pair<QString, QByteArray>>& input)
{
    // Pad short streams so no mini stream is needed.
    std::vector<std::pair<QString, QByteArray>> streams = input;
    for (auto& s : streams)
        if (s.second.size() < 4096)
            s.second.append(QByteArray(4096 - s.second.size(), '\0'));

    std::vector<int> streamSectors;
    int dataSectors = 0;
    for (const auto& s : streams) {
        streamSectors.push_back(int((s.second.size() + kSector - 1) / kSector));
        dataSectors += streamSectors.back();
    }
    const int entries = int(streams.size()) + 1;
    const int dirSectors = (entries + 3) / 4;
    // FAT and DIFAT sectors also take FAT entries.
    int fatSectors = 1, difatSectors = 0;
    for (;;) {
        const int total = dataSectors + dirSectors + fatSectors + difatSectors;
        const int needFat = (total + kPerSector - 1) / kPerSector;
        const int needDifat = needFat > kHeaderDifat ? (needFat - kHeaderDifat + kPerSector - 2) / (kPerSector - 1) : 0;
        if (needFat == fatSectors && needDifat == difatSectors)
            break;
        fatSectors = needFat;
        difatSectors = needDifat;
    }
    const int total = dataSectors + dirSectors + fatSectors + difatSectors;
    const int firstDir = dataSectors;
    const int firstFat = firstDir + dirSectors;
    const int firstDifat = firstFat + fatSectors;

    std::vector<quint32> fat(std::size_t(fatSectors) * kPerSector, kFree);
    int sector = 0;
    std::vector<quint32> starts;
    for (int n : streamSectors) {
        starts.push_back(quint32(sector));
        for (int i = 0; i < n; ++i, ++sector)
            fat[sector] = i + 1 < n ? quint32(sector + 1) : kEnd;
    }
    for (int i = 0; i < dirSectors; ++i)
        fat[firstDir + i] = i + 1 < dirSectors ? quint32(firstDir + i + 1) : kEnd;
    for (int i = 0; i < fatSectors; ++i)
        fat[firstFat + i] = kFatSect;
    for (int i = 0; i < difatSectors; ++i)
        fat[firstDifat + i] = kDifSect;

    QByteArray out(kSector, '\0');
    const uchar sig[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::copy(sig, sig + 8, out.begin());
    put16(out, 24, 0x003E);
    put16(out, 26, 0x0003);
    put16(out, 28, 0xFFFE);
    put16(out, 30, 9);
    put16(out, 32, 6);
    put32(out, 44, quint32(fatSectors));
    put32(out, 48, quint32(firstDir));
    put32(out, 56, 4096);
    put32(out, 60, kEnd);
    put32(out, 64, 0);
    put32(out, 68, difatSectors ? quint32(firstDifat) : kEnd);
    put32(out, 72, quint32(difatSectors));
    for (int i = 0; i < kHeaderDifat; ++i)
        put32(out, 76 + i * 4, i < fatSectors ? quint32(firstFat + i) : kFree);

    out.reserve(kSector * (total + 1));
    for (std::size_t i = 0; i < streams.size(); ++i) {
        QByteArray d = streams[i].second;
        d.append(QByteArray(streamSectors[i] * kSector - d.size(), '\0'));
        out += d;
    }
    // Directory: the root, then the streams linked as a chain of right
    // siblings in the format's name order (shorter names first, then by
    // upper-case text): a degenerate but valid tree, all black.
    std::vector<std::size_t> order(streams.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const QString& x = streams[a].first;
        const QString& y = streams[b].first;
        if (x.size() != y.size())
            return x.size() < y.size();
        return x.toUpper() < y.toUpper();
    });
    std::vector<quint32> right(streams.size(), kFree);
    for (std::size_t k = 0; k + 1 < order.size(); ++k)
        right[order[k]] = quint32(order[k + 1] + 1);
    QByteArray dir;
    dir += dirEntry(QStringLiteral("Root Entry"), 5, kFree, kFree, streams.empty() ? kFree : quint32(order[0] + 1), kEnd, 0);
    for (std::size_t i = 0; i < streams.size(); ++i)
        dir += dirEntry(streams[i].first, 2, kFree, right[i], kFree, starts[i], quint32(streams[i].second.size()));
    while (dir.size() < dirSectors * kSector) {
        QByteArray empty(128, '\0');
        put32(empty, 68, kFree);
        put32(empty, 72, kFree);
        put32(empty, 76, kFree);
        dir += empty;
    }
    out += dir;
    QByteArray fatBytes(fatSectors * kSector, '\0');
    for (std::size_t i = 0; i < fat.size(); ++i)
        put32(fatBytes, int(i * 4), fat[i]);
    out += fatBytes;
    // DIFAT sectors: the FAT sectors past the header's 109, 127 per sector,
    // the last entry pointing to the next DIFAT sector.
    for (int d = 0; d < difatSectors; ++d) {
        QByteArray s(kSector, '\0');
        for (int i = 0; i < kPerSector - 1; ++i) {
            const int f = kHeaderDifat + d * (kPerSector - 1) + i;
            put32(s, i * 4, f < fatSectors ? quint32(firstFat + f) : kFree);
        }
        put32(s, (kPerSector - 1) * 4, d + 1 < difatSectors ? quint32(firstDifat + d + 1) : kEnd);
        out += s;
    }
    return out;
}

} // namespace borvik::report
