// URL slugs of texts (no server needed).

#include "api/CrmApi.h"

#include <gtest/gtest.h>

namespace {

TEST(URLCreate, TransliteratesAndCleansAsATable)
{
    const struct {
        const char* Value;
        bool Trim;
        const char* Expected;
    } Cases[] = {
        {"Nový produkt (2019)", true, "novy-produkt-2019"},
        {"Nový produkt (2019)", false, "novy-produkt--2019-"},
        {"--A__B--", true, "a-b"},
        {"Čo? Áno!", true, "co-ano!"},
        // Slovak
        {"Ľúbostná báseň ôsmeho dňa, ťava a ŕba", true, "lubostna-basen-osmeho-dna-tava-a-rba"},
        // Czech
        {"Příliš žluťoučký kůň úpěl ďábelské ódy", true, "prilis-zlutoucky-kun-upel-dabelske-ody"},
        // German
        {"Größe Äpfel Übung Öl", true, "grosse-apfel-ubung-ol"},
        // Hungarian
        {"Árvíztűrő tükörfúrógép ŐŰ", true, "arvizturo-tukorfurogep-ou"},
        // blanks and punctuation
        {"  a  b  ", false, "a--b--"},
        {"a.b,c(d)e_f#g/h", true, "a-b-c-d-e-f-g-h"},
        {"say \"hi\" it's", true, "say-hi-its"},
        {"A&B+C:D\\E", true, "a&b+c:d\\e"},
        {"€ 100", true, "100"},      // a sign without ASCII counterpart goes
        {"日本 text", true, "text"}, // outside the code page: dropped
        {"x – y", true, "x-y"},      // a dash becomes a "-"
        {"", true, ""},
        {"---", true, ""},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(TCrmApi::URLCreate(QString::fromUtf8(C.Value), C.Trim), QString::fromUtf8(C.Expected))
            << C.Value << " / " << C.Trim;
}

} // namespace
