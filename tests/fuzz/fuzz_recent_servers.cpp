// The login history file, applied to the login window's fields and written
// back.

#include "shell/RecentServers.h"

#include "FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TRecentServers history;
    if (ParseRecentServers(FuzzBytes(data, size), history)) {
        TLoginFields before;
        before.ServerItems = {QStringLiteral("demo")};
        (void)ApplyRecentServers(history, before);
        TRecentServers again;
        if (!ParseRecentServers(FormatRecentServers(history), again) || again.RecentServers != history.RecentServers)
            __builtin_trap(); // what we write we must read back
    }
    return 0;
}
