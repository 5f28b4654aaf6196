#pragma once
// The ways the answer to a write can go wrong, as the test server produces
// them on `execsql/`, each with what the server did with the statement and
// what the client can know of it. Shared by the tests of the write result,
// of saving records and by the save soak.

#include "api/CrmDataSet.h"
#include "support/TestServer.h"

#include <vector>

namespace borvik::test {

struct WriteFault {
    const char* name;
    Fault fault;
    bool executed;         // the server ran the statement
    TWriteOutcome outcome; // what the client's write result says
};

// The network time-out that tests set on the server object so that the
// delayed answer below counts as none; long enough that the read-backs and
// retries of a loaded machine (parallel tests, sanitizers) still get theirs.
constexpr int kShortTimeoutMs = 3000;

inline std::vector<WriteFault> WriteFaults()
{
    const QString e = QStringLiteral("execsql/");
    Fault empty = faultOn(e, 200);
    empty.emptyBody = true;
    // Well past the time-out: the client checks it about once a second, and
    // a loaded machine may check it late.
    Fault late = dropOn(e, kShortTimeoutMs + 5000);
    return {
        {"500 with an HTML page", faultOn(e, 500, "<html><body><h1>Internal Server Error</h1></body></html>"), true,
         TWriteOutcome::Unknown},
        {"empty body", empty, true, TWriteOutcome::Unknown},
        {"garbage body", faultOn(e, 200, "\x01\x02garbage\xff{"), true, TWriteOutcome::Unknown},
        {"truncated body", faultOn(e, 200, "{\"result\":\"OK\",\"resultTe"), true, TWriteOutcome::Unknown},
        {"object without a result", faultOn(e, 502, "{\"error\":\"bad gateway\"}"), true, TWriteOutcome::Unknown},
        // The test server swaps the body after running the statement: a
        // refusal that is not true, the hardest case for the client.
        {"ERROR result", faultOn(e, 200, "{\"result\":\"ERROR\",\"resultText\":\"refused\"}"), true,
         TWriteOutcome::Refused},
        {"dropped connection", dropOn(e), false, TWriteOutcome::Unknown},
        {"answer past the time-out", late, true, TWriteOutcome::Unknown},
    };
}

} // namespace borvik::test
