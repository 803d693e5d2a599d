#pragma once

#include <functional>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

// Forked children for tests of what a crash, or a kill at any moment, leaves behind.
namespace ChildProcess {

// Starts `work` in a forked child, which ends with exit code 0 when `work` returns
// and 1 when it throws. Databases the parent holds open must not be used in the
// child, and the child's own connections to the same files see the parent's as
// their neighbours without sharing their locks: let the parent close them first.
inline pid_t startChild(const std::function<void()> &work)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        try {
            work();
        } catch (...) {
            ::_exit(1);
        }
        ::_exit(0);
    }
    return pid;
}

// Waits at most `timeoutMs` for the child to end, then kills it with SIGKILL.
// Returns the wait status, or -1 when the child had to be killed.
inline int waitForChild(pid_t pid, int timeoutMs = 20000)
{
    int status = 0;
    for (int waited = 0; waited < timeoutMs; waited += 5) {
        if (::waitpid(pid, &status, WNOHANG) == pid)
            return status;
        ::usleep(5000);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return -1;
}

// Runs `work` in a forked child and waits for it (see waitForChild).
inline int runInChild(const std::function<void()> &work, int timeoutMs = 20000)
{
    return waitForChild(startChild(work), timeoutMs);
}

// Ends the calling process as a crash or power cut would: nothing is cleaned up.
[[noreturn]] inline void crash()
{
    ::kill(::getpid(), SIGKILL);
    ::_exit(99);
}

inline bool killedByCrash(int status)
{
    return status != -1 && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

inline bool exitedNormally(int status)
{
    return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace ChildProcess
