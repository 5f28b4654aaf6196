// The desktop settings file (form positions), read and written back.

#include "api/DesktopSettings.h"

#include "FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TDesktopSettings settings;
    if (settings.LoadFromContent(FuzzBytes(data, size))) {
        TDesktopSettings again;
        if (!again.LoadFromContent(settings.ToFileContent()) || again.Count() != settings.Count())
            __builtin_trap();  // what we write we must read back whole
        if (settings.Count() > 0)
            (void)settings.FindForm(settings.Item(0)->FormName);
    }
    return 0;
}
