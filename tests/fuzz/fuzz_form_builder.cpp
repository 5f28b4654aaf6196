// A record form's XML through the form builder, offscreen, into a bare frame
// (the controls, sections, containers, buttons and menus it makes).

#include "forms/BuilderFrame.h"

#include "logic/CrmCore.h"

#include <QApplication>

#include <exception>

#include "FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        FuzzApplication<QApplication>();
        InstallCoreGlobals();
        return true;
    }();
    (void)ready;
    BuilderFrame frame;
    try {
        const TFormBuildResult result = frame.Build(FuzzText(data, size));
        (void)result.Settings;
    } catch (const std::exception&) {
        // A form the builder refuses ("Can't place tab." and the like) is
        // reported by the record form; only crashes and hangs are faults.
    }
    return 0;
}
