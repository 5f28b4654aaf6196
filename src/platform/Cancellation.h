#pragma once
// Stopping long work from outside: transfers, file reads and exports look
// at these flags between steps (at least every limits::CancelPollMs while
// they wait on the network), so quitting or closing a window never waits on
// them.
//
// Two sources: the process-wide shutdown, set once when the program quits,
// and the flags a thread installs for the work it runs (TCancelScope). A
// scope belongs to its thread; the flag it names may be set from any
// thread.

#include <atomic>

namespace borvik {

namespace detail {
inline std::atomic<bool> shutdownRequested{false};
struct CancelLink {
    const std::atomic<bool>* flag;
    const CancelLink* outer;
};
inline thread_local const CancelLink* cancelScopes = nullptr;
} // namespace detail

// The program is quitting: every transfer and long read ends now. Never
// taken back (tests that need it again call ResetShutdownForTests).
inline void RequestShutdown()
{
    detail::shutdownRequested.store(true);
}
inline bool ShutdownRequested()
{
    return detail::shutdownRequested.load(std::memory_order_relaxed);
}
inline void ResetShutdownForTests()
{
    detail::shutdownRequested.store(false);
}

// While it lives, `flag` set to true cancels what this thread runs. Scopes
// nest; any of them cancels.
class TCancelScope {
public:
    explicit TCancelScope(const std::atomic<bool>* flag) : FLink{flag, detail::cancelScopes}
    {
        detail::cancelScopes = &FLink;
    }
    ~TCancelScope() { detail::cancelScopes = FLink.outer; }
    TCancelScope(const TCancelScope&) = delete;
    TCancelScope& operator=(const TCancelScope&) = delete;

private:
    detail::CancelLink FLink;
};

// Work that one thread hands to another and waits for (api/OffGuiThread.h)
// is cancelled by whatever cancels the thread that waits: the worker adopts
// that thread's scopes, as they stood when the work was handed over, for as
// long as the work runs. The waiting thread's scopes outlive the work, since
// it waits for it.
using TCancelScopes = const detail::CancelLink*;
inline TCancelScopes CurrentCancelScopes()
{
    return detail::cancelScopes;
}
class TAdoptedCancelScopes {
public:
    explicit TAdoptedCancelScopes(TCancelScopes scopes) : FSaved(detail::cancelScopes)
    {
        detail::cancelScopes = scopes;
    }
    ~TAdoptedCancelScopes() { detail::cancelScopes = FSaved; }
    TAdoptedCancelScopes(const TAdoptedCancelScopes&) = delete;
    TAdoptedCancelScopes& operator=(const TAdoptedCancelScopes&) = delete;

private:
    TCancelScopes FSaved;
};

// Whether the work of this thread is to stop: the program quits, or a flag
// of this thread's scopes (or `extra`, when given) is set.
inline bool CancelRequested(const std::atomic<bool>* extra = nullptr)
{
    if (ShutdownRequested() || (extra && extra->load(std::memory_order_relaxed)))
        return true;
    for (const detail::CancelLink* l = detail::cancelScopes; l; l = l->outer)
        if (l->flag && l->flag->load(std::memory_order_relaxed))
            return true;
    return false;
}

} // namespace borvik
