#pragma once
// Waiting in a test for a window's requests (api/RequestRunner.h): the event
// loop runs until no runner of the window has a job any more.

#include "api/RequestRunner.h"

#include <QObject>
#include <QPointer>
#include <QTest>

// True when every runner below Owner is idle within Ms (a generous bound:
// the machine may be busy; nothing here measures speed). A window that
// closes itself meanwhile (a report that cannot run) has nothing to wait for.
inline bool WaitForRequests(const QObject* Owner, int Ms = 60000)
{
    const QPointer<const QObject> Guard(Owner);
    return QTest::qWaitFor(
        [Guard] {
            if (!Guard)
                return true;
            for (const TRequestRunner* r : Guard->findChildren<TRequestRunner*>())
                if (r->Busy())
                    return false;
            return true;
        },
        Ms);
}

// Whether some runner below Owner has a job.
inline bool HasRequests(const QObject* Owner)
{
    for (const TRequestRunner* r : Owner->findChildren<TRequestRunner*>())
        if (r->Busy())
            return true;
    return false;
}
