// Ingest of a 100,000-row x 12-column row-set reply: TCrmDataSet parses the
// reply's bytes and every cell is read through the cursor, as views (the
// grid's bulk reader) and as copies (AsString). The
// reference is a plain simdjson DOM parse of the same bytes, measured in the
// same run; a second reference also reads every cell from the DOM. Memory is
// the heap the row set holds at its peak, against the size of the reply.

#include "AllocCounter.h"

#include "api/ApiRequest.h"
#include "api/CrmDataSet.h"

#include <simdjson.h>

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

namespace {

constexpr int kRows = 100000;
constexpr int kRuns = 5;
const char* const kColumns[12] = {"id", "name", "city", "email", "price", "qty",
                                  "created", "changed", "note", "active", "owner_id", "rank"};
const char* const kTypes[12] = {"int", "string", "string", "string", "real", "int",
                                "date", "datetime", "string", "int", "string", "real"};

// A reply as the server writes it: ASCII, non-ASCII letters as \u escapes,
// values mostly strings, some numbers and nulls.
QByteArray makeReply()
{
    std::mt19937 rnd(42);
    const char* const names[] = {"Bor\\u00e1k s.r.o.", "Kov\\u00e1\\u010dov\\u00e1 M\\u00e1ria",
                                 "Alfa Trade a.s.", "\\u017dilina Servis", "Nov\\u00e1k J\\u00e1n",
                                 "Green Energy Slovakia"};
    const char* const cities[] = {"Bratislava", "Ko\\u0161ice", "\\u017dilina", "Nitra",
                                  "Bansk\\u00e1 Bystrica", "Pre\\u0161ov"};
    QByteArray out;
    out.reserve(kRows * 330);
    out += "{\"rowsCount\":" + QByteArray::number(kRows) + ",\"header\":[";
    for (int c = 0; c < 12; ++c) {
        if (c)
            out += ',';
        out += QByteArray("{\"name\":\"") + kColumns[c] + "\",\"type\":\"" + kTypes[c] + "\"}";
    }
    out += "],\"data\":[";
    char buf[640];
    for (int r = 0; r < kRows; ++r) {
        const unsigned v = rnd();
        const int n = std::snprintf(
            buf, sizeof buf,
            "%s{\"id\":\"%d\",\"name\":\"%s %d\",\"city\":\"%s\",\"email\":\"info%d@firma%u.sk\","
            "\"price\":\"%u.%02u\",\"qty\":%u,\"created\":\"20%02u-%02u-%02u\","
            "\"changed\":\"2021-%02u-%02u %02u:%02u:%02u\",\"note\":%s,\"active\":\"%u\","
            "\"owner_id\":\"A0000000-0000-4000-8000-%012u\",\"rank\":%s}",
            r ? "," : "", r + 1, names[v % 6], r, cities[(v >> 3) % 6], r, v % 997,
            v % 100000, v % 100, v % 50, 10 + v % 15, 1 + v % 12, 1 + v % 28, 1 + v % 12,
            1 + (v >> 4) % 28, v % 24, (v >> 5) % 60, (v >> 7) % 60,
            (v % 7 == 0) ? "null"
                         : ((v % 3 == 0) ? "\"Pozn\\u00e1mka: zavola\\u0165 \\\"z\\u00e1kazn\\u00edkovi\\\" po 15:00\\nAdresa overen\\u00e1.\""
                                         : "\"Bez pozn\\u00e1mky\""),
            v % 2, v % 1000, (v % 5 == 0) ? "null" : "0.75");
        out.append(buf, n);
    }
    out += "]}";
    return out;
}

template <class F>
double bestMs(F&& f)
{
    double best = 1e18;
    for (int i = 0; i < kRuns; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        f();
        const auto t1 = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    return best;
}

} // namespace

int main()
{
    const QByteArray reply = makeReply();
    const double replyBytes = double(reply.size());
    std::printf("reply: %d rows x 12 columns, %.1f MB\n", kRows, replyBytes / 1e6);

    // --- reference: simdjson DOM -------------------------------------------
    const simdjson::padded_string padded(reply.constData(), size_t(reply.size()));
    std::size_t sink = 0;
    const double domMs = bestMs([&] {
        simdjson::dom::parser parser;
        simdjson::dom::element doc;
        if (parser.parse(padded).get(doc)) {
            std::puts("simdjson: parse error");
            std::exit(1);
        }
        sink += doc["data"].get_array().size();
    });
    simdjson::dom::parser reused;
    const double domReusedMs = bestMs([&] {
        simdjson::dom::element doc;
        if (reused.parse(padded).get(doc))
            std::exit(1);
        sink += doc["data"].get_array().size();
    });
    const double domReadMs = bestMs([&] {
        simdjson::dom::parser parser;
        simdjson::dom::element doc;
        if (parser.parse(padded).get(doc))
            std::exit(1);
        for (simdjson::dom::element row : doc["data"].get_array()) {
            for (const char* col : kColumns) {
                simdjson::dom::element v = row[col];
                std::string_view s;
                if (v.is_string())
                    s = v.get_string().value_unsafe();
                sink += s.size() + (v.type() == simdjson::dom::element_type::NULL_VALUE ? 1 : 0);
            }
        }
    });
    bench::ResetPeak();
    std::size_t domHeld = 0;
    {
        const std::size_t before = bench::LiveBytes();
        simdjson::dom::parser parser;
        simdjson::dom::element doc;
        if (parser.parse(padded).get(doc))
            std::exit(1);
        domHeld = bench::PeakBytes() - before;
    }

    // --- the row set -------------------------------------------------------
    // The reply's bytes, as a query hands them over, parsed in place.
    const double decodeMs = bestMs([&] { sink += borvik::api::DecodeReply(reply).size(); });
    std::size_t cells = 0;
    auto ingest = [&] {
        TCrmDataSet ds;
        ds.ParseReply(reply);
        const int fields = ds.FieldCount();
        while (ds.Step()) {
            for (int i = 0; i < fields; ++i) {
                sink += std::size_t(ds.AsString(i).size());
                ++cells;
            }
        }
        if (ds.RowsCount() != kRows || fields != 12) {
            std::puts("row set: wrong shape");
            std::exit(1);
        }
    };
    const double setMs = bestMs(ingest);
    // The bulk reader the grid uses: every cell seen without a copy of its own.
    const double viewMs = bestMs([&] {
        TCrmDataSet ds;
        ds.ParseReply(reply);
        const int fields = ds.FieldCount();
        while (ds.Step())
            for (int i = 0; i < fields; ++i)
                sink += std::size_t(ds.AsStringView(i).size());
    });
    const double parseOnlyMs = bestMs([&] {
        TCrmDataSet ds;
        ds.ParseReply(reply);
        sink += ds.RowsCount();
    });
    // The earlier path: the whole reply decoded to text, then parsed.
    const double textPathMs = bestMs([&] {
        TCrmDataSet ds;
        ds.JSonParse(borvik::api::DecodeReply(reply));
        const int fields = ds.FieldCount();
        while (ds.Step())
            for (int i = 0; i < fields; ++i)
                sink += std::size_t(ds.AsString(i).size());
    });

    const std::size_t before = bench::LiveBytes();
    bench::ResetPeak();
    std::size_t held = 0;
    {
        TCrmDataSet ds;
        ds.ParseReply(reply);
        held = bench::LiveBytes() - before;
        const int fields = ds.FieldCount();
        while (ds.Step())
            for (int i = 0; i < fields; ++i)
                sink += std::size_t(ds.AsString(i).size());
    }
    const std::size_t setPeak = bench::PeakBytes() - before;

    std::printf("simdjson DOM parse:                 %8.2f ms\n", domMs);
    std::printf("simdjson DOM parse, parser reused:  %8.2f ms\n", domReusedMs);
    std::printf("simdjson DOM parse + read cells:    %8.2f ms\n", domReadMs);
    std::printf("row set parse only (reply bytes):   %8.2f ms\n", parseOnlyMs);
    std::printf("row set parse + AsString each cell: %8.2f ms  (%zu cells per run)\n", setMs,
                cells / kRuns);
    std::printf("row set parse + AsStringView each:  %8.2f ms\n", viewMs);
    std::printf("earlier path, decode + parse + read: %7.2f ms\n", textPathMs);
    std::printf("reply decoding to text (not above): %8.2f ms\n", decodeMs);
    std::printf("time ratio reply bytes -> every cell read / DOM parse: %.2fx as views (goal <= 1.5x), %.2fx as copies\n",
                viewMs / domMs, setMs / domMs);
    std::printf("time ratio earlier text path / DOM parse:              %.2fx\n", textPathMs / domMs);
    std::printf("time ratio row set / DOM parse + reads:       %.2fx\n", setMs / domReadMs);
    std::printf("time ratio row set / DOM parse, parser reused: %.2fx\n", setMs / domReusedMs);
    std::printf("memory: row set peak %.1f MB = %.2fx reply (goal <= 1.5x); held after parse %.2fx;\n",
                setPeak / 1e6, setPeak / replyBytes, held / replyBytes);
    std::printf("        the reply's bytes are shared with the caller; simdjson DOM held %.2fx reply\n",
                domHeld / replyBytes);
    return sink == 42 ? 1 : 0;
}
