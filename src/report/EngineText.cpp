#include "report/EngineText.h"

#include <atomic>

namespace borvik::report {

namespace {
// Set once at start-up, read by preparations on any thread.
std::atomic<TextLookup> g_lookup{nullptr};
} // namespace

void setTextLookup(TextLookup lookup)
{
    g_lookup.store(lookup);
}

bool hasTextLookup()
{
    return g_lookup.load() != nullptr;
}

TextLookup textLookup()
{
    return g_lookup.load();
}

QString engineText(const QString& source)
{
    const TextLookup lookup = g_lookup.load();
    return lookup ? lookup(source) : source;
}

} // namespace borvik::report
