#pragma once

// Runs a piece of a test in a forked child, so that a limit set there (memory,
// threads, a system call filter) or a kill binds nothing but the child, and an
// abort or a hang in it is seen as such instead of ending the test program.

#include <QByteArray>
#include <QString>

#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace childprocess {

/// What a child ends with when its body throws.
inline constexpr int EscapedException = 124;

/// How a child ended.
struct End
{
    bool exited = false; ///< by _exit(code)
    int code = 0;
    int signal = 0; ///< the signal that ended it, when it did not exit
    bool hung = false;

    bool exitedWith(int c) const { return exited && code == c; }
    QString describe() const
    {
        if (hung)
            return QStringLiteral("hung, killed after the time-out");
        if (exited && code == EscapedException)
            return QStringLiteral("let an exception escape, which ends the program");
        if (exited)
            return QStringLiteral("exited with %1").arg(code);
        return QStringLiteral("ended by signal %1 (%2)").arg(signal).arg(QString::fromLocal8Bit(::strsignal(signal)));
    }
};

/// Forks a child that runs `body` and ends with _exit of what it returns, so
/// that neither the test program's exit handlers nor a sanitizer's leak check
/// (which needs a thread of its own) run in it. Returns the child's id, or -1.
inline pid_t start(const std::function<int()> &body)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        int code = 125;
        try {
            code = body();
        } catch (...) {
            code = EscapedException;
        }
        ::_exit(code);
    }
    return pid;
}

/// Waits for the child, and kills it once `timeout` has passed.
inline End wait(pid_t pid, std::chrono::milliseconds timeout)
{
    End end;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid)
            break;
        if (done < 0)
            return end;
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            end.hung = true;
            return end;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    end.exited = WIFEXITED(status);
    end.code = end.exited ? WEXITSTATUS(status) : 0;
    end.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return end;
}

inline End run(const std::function<int()> &body, std::chrono::milliseconds timeout)
{
    const pid_t pid = start(body);
    return pid < 0 ? End{} : wait(pid, timeout);
}

/// The address space the calling process holds now, from the kernel's VmSize.
inline qint64 addressSpaceBytes()
{
    FILE *status = std::fopen("/proc/self/status", "r");
    if (!status)
        return -1;
    char line[256];
    qint64 kilobytes = -1;
    while (std::fgets(line, sizeof line, status)) {
        if (std::sscanf(line, "VmSize: %lld kB", &kilobytes) == 1)
            break;
    }
    std::fclose(status);
    return kilobytes < 0 ? -1 : kilobytes * 1024;
}

/// Sets a limit, soft and hard, for the calling process.
inline bool limit(int resource, rlim_t value)
{
    const struct rlimit l
    {
        value, value
    };
    return ::setrlimit(resource, &l) == 0;
}

} // namespace childprocess
