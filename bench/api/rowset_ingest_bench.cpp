// Ingest of a 100,000-row x 12-column row-set reply: TCrmDataSet parses the
// reply's bytes and every cell is read through the cursor, as views (the
// grid's bulk reader) and as copies (AsString). The
// reference is a plain simdjson DOM parse of the same bytes, measured in the
// same run; a second reference also reads every cell from the DOM. Memory is
// the heap the row set holds at its peak, against the size of the reply.

#include "AllocCounter.h"
#include "support/Goals.h"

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
const int kRuns = bench::Rounds(5);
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

} // namespace

int main()
{
    const QByteArray reply = makeReply();
    const double replyBytes = double(reply.size());
    std::printf("reply: %d rows x 12 columns, %.1f MB\n", kRows, replyBytes / 1e6);

    // --- reference: simdjson DOM -------------------------------------------
    const simdjson::padded_string padded(reply.constData(), size_t(reply.size()));
    std::size_t sink = 0;
    auto domParse = [&] {
        simdjson::dom::parser parser;
        simdjson::dom::element doc;
        if (parser.parse(padded).get(doc)) {
            std::puts("simdjson: parse error");
            std::exit(1);
        }
        sink += doc["data"].get_array().size();
    };
    simdjson::dom::parser reused;
    auto domReused = [&] {
        simdjson::dom::element doc;
        if (reused.parse(padded).get(doc))
            std::exit(1);
        sink += doc["data"].get_array().size();
    };
    auto domRead = [&] {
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
    };

    // --- the row set -------------------------------------------------------
    // The reply's bytes, as a query hands them over, parsed in place.
    auto decode = [&] { sink += borvik::api::DecodeReply(reply).size(); };
    auto copies = [&] {
        TCrmDataSet ds;
        ds.ParseReply(reply);
        const int fields = ds.FieldCount();
        while (ds.Step())
            for (int i = 0; i < fields; ++i)
                sink += std::size_t(ds.AsString(i).size());
        if (ds.RowsCount() != kRows || fields != 12) {
            std::puts("row set: wrong shape");
            std::exit(1);
        }
    };
    // The bulk reader the grid uses: every cell seen without a copy of its own.
    auto views = [&] {
        TCrmDataSet ds;
        ds.ParseReply(reply);
        const int fields = ds.FieldCount();
        while (ds.Step())
            for (int i = 0; i < fields; ++i)
                sink += std::size_t(ds.AsStringView(i).size());
    };
    auto parseOnly = [&] {
        TCrmDataSet ds;
        ds.ParseReply(reply);
        sink += ds.RowsCount();
    };
    // The earlier path: the whole reply decoded to text, then parsed.
    auto textPath = [&] {
        TCrmDataSet ds;
        ds.JSonParse(borvik::api::DecodeReply(reply));
        const int fields = ds.FieldCount();
        while (ds.Step())
            for (int i = 0; i < fields; ++i)
                sink += std::size_t(ds.AsString(i).size());
    };

    // Every side once per round, each ratio taken within its round.
    std::vector<double> domMs, domReusedMs, domReadMs, decodeMs, copiesMs, viewsMs, parseOnlyMs, textPathMs;
    for (int round = 0; round < kRuns; ++round) {
        domMs.push_back(bench::TimeMs(domParse));
        viewsMs.push_back(bench::TimeMs(views));
        copiesMs.push_back(bench::TimeMs(copies));
        domReusedMs.push_back(bench::TimeMs(domReused));
        domReadMs.push_back(bench::TimeMs(domRead));
        parseOnlyMs.push_back(bench::TimeMs(parseOnly));
        textPathMs.push_back(bench::TimeMs(textPath));
        decodeMs.push_back(bench::TimeMs(decode));
    }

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

    bench::Figure("simdjson DOM parse", bench::Median(domMs), " ms");
    bench::Figure("simdjson DOM parse, parser reused", bench::Median(domReusedMs), " ms");
    bench::Figure("simdjson DOM parse + read cells", bench::Median(domReadMs), " ms");
    bench::Figure("row set parse only (reply bytes)", bench::Median(parseOnlyMs), " ms");
    bench::Figure("row set parse + AsString each cell", bench::Median(copiesMs), " ms");
    bench::Figure("row set parse + AsStringView each cell", bench::Median(viewsMs), " ms");
    bench::Figure("earlier path, decode + parse + read", bench::Median(textPathMs), " ms");
    bench::Figure("reply decoding to text (not above)", bench::Median(decodeMs), " ms");
    bench::RatioAtMost("reply bytes -> every cell read as views / DOM parse", bench::TPaired(domMs, viewsMs), 1.5);
    bench::Figure("  the same as copies / DOM parse", bench::TPaired(domMs, copiesMs).Ratio(), "x");
    bench::Figure("  earlier text path / DOM parse", bench::TPaired(domMs, textPathMs).Ratio(), "x");
    bench::Figure("  copies / DOM parse + reads", bench::TPaired(domReadMs, copiesMs).Ratio(), "x");
    bench::Figure("  copies / DOM parse, parser reused", bench::TPaired(domReusedMs, copiesMs).Ratio(), "x");
    bench::AtMost("memory: row set peak / reply size", setPeak / replyBytes, 1.5);
    bench::Figure("  held after parse / reply size", held / replyBytes, "x",
                  "the reply's bytes are shared with the caller");
    bench::Figure("  simdjson DOM held / reply size", domHeld / replyBytes, "x");
    return sink == 42 ? 1 : 0;
}
