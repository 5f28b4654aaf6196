#pragma once
// What a benchmark against the local test server sets up before it measures:
// the offscreen platform, a private home folder, and its own test server
// (MariaDB + crm_test_server) with its state in that folder, stopped again by
// stop() or at the latest when the object goes. The benchmark names the source
// tree (for the start/stop scripts) and the server program: build paths this
// header does not know.

#include "support/PrivateHome.h"
#include "support/TestServer.h"

#include <QProcess>
#include <QStringList>

#include <cstdio>

namespace borvik::test {

class BenchServer {
public:
    // Create it before the application object (platform and home folders).
    BenchServer(const char* sourceDir, const char* serverProgram)
        : m_scripts(QString::fromLocal8Bit(sourceDir) + "/tests/server/"), m_program(QString::fromLocal8Bit(serverProgram))
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    BenchServer(const BenchServer&) = delete;
    BenchServer& operator=(const BenchServer&) = delete;
    ~BenchServer() { stop(); }

    // Starts the server and points TestServer at it; false, with a line
    // naming `who` on stderr, when it did not start.
    bool start(const char* who)
    {
        m_started = true; // a half-started server is stopped as well
        if (QProcess::execute("bash", {m_scripts + "start.sh", state(), m_program}) != 0) {
            std::fprintf(stderr, "%s: the test server did not start\n", who);
            stop();
            return false;
        }
        qputenv("BORVIK_TEST_STATE", state().toLocal8Bit());
        qputenv("BORVIK_CA_FILE", TestServer::caFile().toLocal8Bit());
        return true;
    }

    void stop()
    {
        if (m_started)
            QProcess::execute("bash", {m_scripts + "stop.sh", state()});
        m_started = false;
    }

private:
    QString state() const { return m_home.path() + "/server"; }

    PrivateHome m_home;
    QString m_scripts, m_program;
    bool m_started = false;
};

} // namespace borvik::test
