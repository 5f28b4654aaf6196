#include "report/ScriptPrompts.h"

#include <mutex>

namespace borvik::report {

namespace {
std::mutex g_mutex;
ScriptPrompts g_prompts;
} // namespace

void setScriptPrompts(const ScriptPrompts& prompts)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_prompts = prompts;
}

ScriptPrompts scriptPrompts()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_prompts;
}

} // namespace borvik::report
