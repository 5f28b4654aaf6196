#pragma once
// Runs a program of the system (an independent reader such as pdftotext or
// python3 with openpyxl) to its end and gives what it wrote.
//
// The child is started with posix_spawn, never with QProcess: QProcess runs
// its child on the parent's memory until the exec (a vfork), and the calls
// the child makes there change ThreadSanitizer's record of the parent's
// thread, which then reports races that are not there or dies.

#include <QByteArray>
#include <QDeadlineTimer>
#include <QFile>
#include <QString>
#include <QStringList>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

extern char** environ;

namespace borvik::test {

struct ChildResult {
    bool Finished = false; // started, and ended by itself in time
    int ExitCode = -1;
    QByteArray Out;
    QByteArray Err;
    bool Ok() const { return Finished && ExitCode == 0; }
};

// Runs `program` (searched in PATH unless it holds a "/") with `args`; its
// standard input is empty. A child still running after `timeoutMs` is killed.
inline ChildResult RunChild(const QString& program, const QStringList& args, int timeoutMs = 60000)
{
    ChildResult result;
    std::vector<QByteArray> argBytes{QFile::encodeName(program)};
    for (const QString& a : args)
        argBytes.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& a : argBytes)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    int out[2], err[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        return result;
    if (::pipe2(err, O_CLOEXEC) != 0) {
        ::close(out[0]);
        ::close(out[1]);
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    pid_t pid = 0;
    const int started = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    if (started != 0) {
        ::close(out[0]);
        ::close(err[0]);
        result.Err = "cannot start " + argBytes[0];
        return result;
    }

    QDeadlineTimer deadline(timeoutMs);
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    QByteArray* sinks[2] = {&result.Out, &result.Err};
    int open = 2;
    bool timedOut = false;
    while (open > 0) {
        const int ready = ::poll(fds, 2, int(qMax<qint64>(0, deadline.remainingTime())));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0) {
            timedOut = true;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            char chunk[1 << 16];
            const ssize_t n = ::read(fds[i].fd, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            } else {
                sinks[i]->append(chunk, n);
            }
        }
    }
    for (pollfd& f : fds)
        if (f.fd >= 0)
            ::close(f.fd);
    if (timedOut)
        ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.Finished = !timedOut && WIFEXITED(status);
    result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

} // namespace borvik::test
