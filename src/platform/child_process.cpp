/*
 * Forks a child that runs the caller's work with its standard error sent into a pipe, while the
 * parent drains that pipe until it ends or the deadline passes, and then reaps the child. The exit
 * status alone decides the answer; the captured text only supplies the reason for a failure.
 */
#include "platform/child_process.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

double now_seconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

bool run_in_child(ChildWork work, void* context, int seconds, std::string* reason) {
    int out[2];
    if (pipe(out) != 0) {
        *reason = "cannot start the check (pipe)";
        return false;
    }
    // Text still buffered at the fork would be copied into the child and come out a second time,
    // through the pipe.
    std::fflush(stderr);
    const pid_t pid = fork();
    if (pid < 0) {
        close(out[0]);
        close(out[1]);
        *reason = "cannot start the check (fork)";
        return false;
    }
    if (pid == 0) {
        close(out[0]);
        dup2(out[1], STDERR_FILENO);
        setenv("MG_NO_MESSAGE_BOX", "1", 1);
        // A second limit, kept by the child itself: SIGALRM ends it by default even if the parent
        // is no longer there to kill it.
        alarm(static_cast<unsigned>(seconds));
        const bool ok = work(context);
        std::fflush(stderr);
        // _exit skips the exit handlers and stdio buffers inherited from the parent, hence the
        // explicit flush before it.
        _exit(ok ? 0 : 1);
    }
    // While the parent held this write end open, read() could not report end of file.
    close(out[1]);
    std::string text;
    const double deadline = now_seconds() + seconds;
    for (;;) {
        pollfd p{out[0], POLLIN, 0};
        const int left_ms = static_cast<int>((deadline - now_seconds()) * 1000.0);
        if (left_ms <= 0) break;
        if (poll(&p, 1, left_ms) <= 0) break;
        char piece[512];
        const ssize_t got = read(out[0], piece, sizeof piece);
        if (got <= 0) break;
        // Past the limit the bytes are still read but dropped, so that a talkative child does not
        // block on a full pipe.
        if (text.size() < 4096) text.append(piece, size_t(got));
    }
    close(out[0]);
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
    // The work's last line says why.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    const size_t cut = text.rfind('\n');
    std::string why = cut == std::string::npos ? text : text.substr(cut + 1);
    if (WIFSIGNALED(status)) {
        char line[80];
        std::snprintf(line, sizeof line, "the reader crashed (signal %d)", WTERMSIG(status));
        why = why.empty() ? line : why + " - " + line;
    }
    if (why.empty()) why = "cannot be loaded";
    *reason = why;
    return false;
}
