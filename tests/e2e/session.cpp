/*
 * Runs an X display of its own, an Xvfb server with openbox on it, and looks at and drives windows
 * there by running xdotool and xwd as child processes. The server must come up first, because its
 * display name is what openbox and every later tool connect to. The caller keeps the two process
 * ids and that name in an XSession; an empty name marks a session that failed to start. Keys go to
 * whichever window has the focus, so a caller focuses its window before sending any.
 */
#include "e2e.hpp"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <sstream>
#include <unistd.h>

namespace zorv::e2e {

namespace {
constexpr Millis toolTimeout = 20000ms;
constexpr Millis serverTimeout = 20000ms;

Environment onDisplay(const std::string& display) {
    return environmentWith({"DISPLAY"}, {"DISPLAY=" + display});
}

bool runsFine(const std::vector<std::string>& argv, const std::string& display) {
    return runCommand(argv, onDisplay(display), toolTimeout).status == 0;
}

// Xvfb writes the number of the display it took, and only once it accepts
// clients; choosing it itself, it cannot collide with another server.
std::string readDisplayNumber(int fd) {
    std::string number;
    // One deadline covers the whole line: each poll gets only the time left, so a signal or a
    // number arriving in pieces cannot lengthen the wait.
    const auto deadline = Clock::now() + serverTimeout;
    while (number.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<Millis>(deadline - Clock::now()).count();
        if (left <= 0) return {};
        pollfd p{fd, POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return {};
        char c[16];
        const ssize_t n = read(fd, c, sizeof c);
        // A read of 0 means no process holds the write end any more, so a server that exits early
        // fails here at once instead of after the full timeout.
        if (n <= 0) return {};
        number.append(c, static_cast<std::size_t>(n));
    }
    return number.substr(0, number.find('\n'));
}

// Returns the server's pid even when no number came; display then stays as it was, which is how
// the caller tells a failed start from a good one. A reply of "7" and a newline makes it ":7".
pid_t startServer(const std::string& logFolder, int width, int height, std::string& display) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return -1;
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    const pid_t server = startProcess(
        {"Xvfb", "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp", "-noreset"},
        environmentWith({}, {}), {logFolder + "/xvfb.log", logFolder + "/xvfb.log", ends[1]});
    // The parent must drop its own write end before reading, or the pipe would never report end of
    // file if the server died.
    close(ends[1]);
    const std::string number = readDisplayNumber(ends[0]);
    close(ends[0]);
    if (!number.empty()) display = ":" + number;
    return server;
}

Picture shoot(const std::string& display, std::vector<std::string> argv) {
    const Finished f = runCommand(argv, onDisplay(display), toolTimeout);
    if (f.status != 0) return {};
    return readXwd(f.out);
}
} // namespace

XSession startXSession(const std::string& logFolder, int width, int height) {
    XSession session;
    session.server = startServer(logFolder, width, height, session.display);
    if (session.display.empty()) {
        session.problem = "Xvfb did not start (is it installed? scripts/setup.sh installs it); "
                          "see " +
                          logFolder + "/xvfb.log";
        return session;
    }
    // openbox runs its start-up command once it manages the screen. A window
    // mapped before that, while openbox still starts, could stay unmapped
    // for good: of 25 games started at once after the window manager named
    // itself on the root window, on a busy machine, two showed no window in
    // 6 s; of 85 started after this command ran, none.
    const std::string ready = logFolder + "/openbox-ready";
    // A marker left in the same folder by an earlier session would end the wait below before this
    // openbox is ready.
    std::filesystem::remove(ready);
    session.windowManager =
        startProcess({"openbox", "--startup", "touch '" + ready + "'"}, onDisplay(session.display),
                     {logFolder + "/openbox.log", logFolder + "/openbox.log"});
    if (!waitUntil([&] { return std::filesystem::exists(ready); }, serverTimeout, 20ms)) {
        session.problem = "openbox did not take over the screen; see " + logFolder + "/openbox.log";
        // Only the name is cleared: both pids stay in the session, so stopXSession can still end
        // what was started.
        session.display.clear();
    }
    return session;
}

void stopXSession(XSession& session) {
    // The window manager is a client of the server, so it goes first, while its display still
    // exists.
    stopProcess(session.windowManager);
    stopProcess(session.server);
    session = {};
}

std::optional<unsigned long> windowOf(const std::string& display, pid_t pid) {
    const Finished f =
        runCommand({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid)},
                   onDisplay(display), toolTimeout);
    std::istringstream lines(f.out);
    unsigned long window = 0;
    // No visible window yet and a failed search both give nullopt, so a caller can simply ask
    // again; of several ids printed, the first is taken.
    if (f.status != 0 || !(lines >> window)) return std::nullopt;
    return window;
}

bool focusWindow(const std::string& display, unsigned long window) {
    const auto focused = [&] {
        const Finished f =
            runCommand({"xdotool", "getwindowfocus"}, onDisplay(display), toolTimeout);
        std::istringstream in(f.out);
        unsigned long id = 0;
        return f.status == 0 && (in >> id) && id == window;
    };
    if (focused()) return true;
    // The result is ignored on purpose, since only the focus read back afterwards decides.
    runsFine({"xdotool", "windowactivate", "--sync", std::to_string(window)}, display);
    return waitUntil(focused, 5000ms, 50ms);
}

bool pressKey(const std::string& display, const std::string& key) {
    return runsFine({"xdotool", "key", "--delay", "60", key}, display);
}

// The key stays down on the display after xdotool exits, until releaseKey is called with the same
// key.
bool holdKey(const std::string& display, const std::string& key) {
    return runsFine({"xdotool", "keydown", key}, display);
}

bool releaseKey(const std::string& display, const std::string& key) {
    return runsFine({"xdotool", "keyup", key}, display);
}

Picture shootWindow(const std::string& display, unsigned long window) {
    return shoot(display, {"xwd", "-silent", "-id", std::to_string(window)});
}

Picture shootScreen(const std::string& display) {
    return shoot(display, {"xwd", "-silent", "-root"});
}

} // namespace zorv::e2e
