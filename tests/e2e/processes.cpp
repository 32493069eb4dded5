/*
 * Starts child processes with fork and exec, waits for them with a time limit, stops them, and
 * captures what short commands print. Each child goes through spawn, whether its output goes to
 * files (startProcess) or into a pipe (runCommand). The waiting functions poll waitpid without
 * blocking and share one convention: nothing while the child runs, a negative raw status when it
 * cannot be waited for. A successful wait reaps the child, so its status can be had once and its
 * pid must not be used afterwards.
 */
#include "e2e.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <sstream>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace zorv::e2e {

namespace {
// Commands name this descriptor by number in their own arguments, as in Xvfb's "-displayfd 3" and
// parec's "/dev/fd/3", so they have to change with it.
constexpr int thirdDescriptor = 3;

// The pointers lead into the caller's strings, which must stay alive and unchanged while they are
// used. The null at the end is how exec finds the end of the list.
std::vector<char*> pointersTo(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& s : strings) pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

// An empty path discards the output. Close-on-exec keeps this descriptor itself out of the started
// program, which sees only the dup2 copies.
int openForOutput(const std::string& path) {
    return open(path.empty() ? "/dev/null" : path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC,
                0644);
}

// Runs in the child between fork and exec: only async-signal-safe calls.
[[noreturn]] void becomeProgram(char** argv, char** envp, pid_t parent, int out, int err,
                                int third) {
    // Dies with us, even when we are killed; and if we already died, at once.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);
    const int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
    // The parent does not check its opens; a failed one shows up here, as exit status 127.
    if (in < 0 || out < 0 || err < 0) _exit(127);
    // Copies made by dup2 lose close-on-exec, so these survive the exec while their sources close.
    dup2(in, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    // Comes after out and err are copied, since either of them may itself be descriptor 3, which
    // this overwrites.
    if (third >= 0) {
        dup2(third, thirdDescriptor);
        // dup2 onto itself leaves close-on-exec as it was.
        if (third == thirdDescriptor) fcntl(thirdDescriptor, F_SETFD, 0);
    }
    // Looks the program up in the PATH of this process, not the one in envp, and returns only when
    // it fails.
    execvpe(argv[0], argv, envp);
    _exit(127);
}

// Takes argv and env by value to have writable strings of its own, and builds both pointer lists
// before the fork, because the child may not allocate. Returns -1 when fork fails; the descriptors
// remain the caller's to close.
pid_t spawn(std::vector<std::string> argv, Environment env, int out, int err, int third) {
    std::vector<char*> args = pointersTo(argv);
    std::vector<char*> envp = pointersTo(env);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) becomeProgram(args.data(), envp.data(), parent, out, err, third);
    return pid;
}

// Folds both kinds of ending into one number as shells do: exit 3 gives 3, death by SIGKILL (9)
// gives 137.
int statusOf(int waitStatus) {
    if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
    if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
    return -1;
}

// The child's raw wait status once it has ended, -1 when it is not ours or
// was reaped already, or nothing while it still runs at the timeout.
std::optional<int> waitForWaitStatus(pid_t pid, Millis timeout, Millis pause) {
    std::optional<int> status;
    waitUntil(
        [&] {
            int s = 0;
            // Returns 0 while the child runs, which leaves status empty and the polling going.
            const pid_t done = waitpid(pid, &s, WNOHANG);
            if (done == pid) status = s;
            if (done < 0) status = -1;
            return status.has_value();
        },
        timeout, pause);
    return status;
}

// Reads what the child writes until it closes the pipe or the time is up.
bool readUntilClosed(int fd, std::string& out, Clock::time_point deadline) {
    char buffer[65536];
    for (;;) {
        // Worked out afresh each round, so interrupted calls and small reads cannot stretch the
        // deadline. Less than a whole millisecond left counts as none.
        const auto left = std::chrono::duration_cast<Millis>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        pollfd p{fd, POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return false;
        // poll also reports a closed pipe as ready; read then returns 0, which is the normal way
        // out.
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return true;
        out.append(buffer, static_cast<std::size_t>(n));
    }
}
} // namespace

// Copies this process's environment without the removed names, then appends the added entries.
// Nothing is replaced by itself: to override DISPLAY, name it in removed as well, or the child
// gets two entries.
Environment environmentWith(const std::vector<std::string>& removed, const Environment& added) {
    Environment env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        if (std::find(removed.begin(), removed.end(), name) == removed.end()) env.push_back(entry);
    }
    env.insert(env.end(), added.begin(), added.end());
    return env;
}

pid_t startProcess(const std::vector<std::string>& argv, const Environment& env,
                   const Streams& streams) {
    const int out = openForOutput(streams.out);
    const int err = openForOutput(streams.err);
    const pid_t pid = spawn(argv, env, out, err, streams.third);
    close(out);
    close(err);
    return pid;
}

// Nothing means still running, -1 that the child cannot be waited for, and other values come from
// statusOf.
std::optional<int> waitForExit(pid_t pid, Millis timeout) {
    const std::optional<int> s = waitForWaitStatus(pid, timeout, 10ms);
    if (!s) return std::nullopt;
    return *s < 0 ? -1 : statusOf(*s);
}

std::optional<Ending> waitForEnding(pid_t pid, Millis timeout) {
    // Polled finely: the signal cases time the game's exit to a few ms.
    const std::optional<int> s = waitForWaitStatus(pid, timeout, 1ms);
    if (!s) return std::nullopt;
    if (*s < 0) return Ending{};
    // Exit status 3 gives true, 3, 0, false; a SIGSEGV (11) with a core dump gives false, -1, 11,
    // true.
    return Ending{WIFEXITED(*s), WIFEXITED(*s) ? WEXITSTATUS(*s) : -1,
                  WIFSIGNALED(*s) ? WTERMSIG(*s) : 0, WIFSIGNALED(*s) && WCOREDUMP(*s)};
}

void stopProcess(pid_t pid) {
    // kill with 0 or a negative pid would signal whole groups of processes.
    if (pid <= 0) return;
    // Reaps a child that has already ended. A pid reaped earlier counts as ended too, so no signal
    // goes to a number the system may have given to another process.
    if (waitForExit(pid, 0ms)) return;
    kill(pid, SIGTERM);
    if (waitForExit(pid, 3000ms)) return;
    kill(pid, SIGKILL);
    waitForExit(pid, 10000ms);
}

Finished runCommand(const std::vector<std::string>& argv, const Environment& env, Millis timeout) {
    Finished finished;
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) return finished;
    const int err = openForOutput({});
    const pid_t pid = spawn(argv, env, pipeEnds[1], err, -1);
    // While this copy stays open the pipe never reports its end, even after the child has gone.
    close(pipeEnds[1]);
    close(err);
    if (pid < 0) {
        close(pipeEnds[0]);
        return finished;
    }
    // Reading comes before waiting: a child that fills the pipe blocks until someone reads, and
    // would never exit.
    const bool closed = readUntilClosed(pipeEnds[0], finished.out, Clock::now() + timeout);
    close(pipeEnds[0]);
    if (!closed) {
        stopProcess(pid);
        return finished;
    }
    // The time limit starts anew, as a program may close its output long before it exits.
    finished.status = waitForExit(pid, timeout).value_or(-1);
    if (finished.status < 0) stopProcess(pid);
    return finished;
}

// A file that cannot be opened reads as empty, just like an empty one.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace zorv::e2e
