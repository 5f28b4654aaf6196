#pragma once
// Scripts may run on a worker (an import's row handler), but the windows
// they reach live on the GUI thread.

#include "platform/HandOver.h"

#include <type_traits>

// Runs Work on the GUI thread and waits for its result; in place when
// already there or when no application exists. The GUI thread must keep
// handling events meanwhile (a modal window does).
template <class F>
auto OnGuiThread(F&& Work) -> decltype(Work())
{
    using Result = decltype(Work());
    if constexpr (std::is_void_v<Result>) {
        RunOnGuiThreadAndWait([&Work] { Work(); });
    } else {
        Result Out{};
        RunOnGuiThreadAndWait([&Work, &Out] { Out = Work(); });
        return Out;
    }
}
