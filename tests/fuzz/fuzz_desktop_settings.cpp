// The desktop settings file (form positions), read and written back.

#include "api/DesktopSettings.h"

#include "FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TDesktopSettings settings;
    if (settings.LoadFromContent(FuzzBytes(data, size))) {
        // What we write we must read back whole (a file without positions
        // leaves out the list, and reads back as nothing to add).
        TDesktopSettings again;
        again.LoadFromContent(settings.ToFileContent());
        if (again.Count() != settings.Count())
            __builtin_trap();
        for (int i = 0; i < settings.Count(); ++i)
            if (again.Item(i)->Left != settings.Item(i)->Left || again.Item(i)->Width != settings.Item(i)->Width)
                __builtin_trap();
        if (settings.Count() > 0)
            (void)settings.FindForm(settings.Item(0)->FormName);
    }
    return 0;
}
