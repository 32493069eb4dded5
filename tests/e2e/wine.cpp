#include "e2e.hpp"

#include <csignal>
#include <cstdlib>
#include <filesystem>

namespace zorv::e2e {

namespace {
constexpr Millis serverPatience = 20000ms;
pid_t wineServer = -1;

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::string prefix() {
    const char* named = std::getenv("WINEPREFIX");
    return named != nullptr ? named : "";
}

Environment wineTools() { return environmentWith({}, gameEnvironment()); }
} // namespace

bool underWine() { return endsWith(gamePath, ".exe"); }

std::vector<std::string> gameCommand(const std::vector<std::string>& arguments) {
    std::vector<std::string> command;
    if (underWine()) command.push_back("wine");
    command.push_back(gamePath);
    command.insert(command.end(), arguments.begin(), arguments.end());
    return command;
}

std::vector<std::string> gameEnvironment() {
    if (!underWine()) return {};
    // Without the overrides a prefix offers to download Wine's runtime and
    // browser engine; its menu builder would write desktop entries outside
    // the prefix. SDL's Windows start-up would send the game's output to
    // files beside the .exe rather than to the streams the test reads.
    // SDL 1.2's disk driver writes a buffer every 150 ms unless told
    // otherwise; at a buffer's own length the cases that wait on the
    // captured sound wait as long as on Linux.
    return {"WINEPREFIX=" + prefix(), "WINEDLLOVERRIDES=mscoree,mshtml=;winemenubuilder.exe=d",
            "WINEDEBUG=-all", "SDL_STDIO_REDIRECT=0", "SDL_DISKAUDIODELAY=23"};
}

std::string startWineServer() {
    if (!underWine()) return {};
    if (prefix().empty() || !std::filesystem::exists(prefix() + "/system.reg"))
        return "no Wine prefix at WINEPREFIX=" + prefix() + " (tests/e2e/wine-prefix.sh makes one)";
    // In the foreground it stays this program's child, ended by its id; kept
    // running, it spares each case Wine's start of its own services.
    wineServer = startProcess({"wineserver", "--foreground", "--persistent"}, wineTools());
    if (wineServer <= 0) return "wineserver did not start";
    // Wine's services start with the first program of a session, as
    // Windows' own have long run when a player starts the game: they are
    // no part of the game's start.
    const Finished boot = runCommand({"wine", "wineboot"}, wineTools(), serverPatience);
    return boot.status == 0 ? "" : "the prefix's session did not start";
}

void stopWineServer() {
    if (wineServer <= 0) return;
    // The server ends every Wine process of the prefix, which would outlive
    // it otherwise, and then itself.
    runCommand({"wineserver", "--kill"}, wineTools(), serverPatience);
    if (!waitForExit(wineServer, serverPatience)) stopProcess(wineServer);
    wineServer = -1;
}

std::string restartWineServer() {
    if (!underWine()) return {};
    stopWineServer();
    return startWineServer();
}

bool endWindowsSession() {
    return runCommand({"wine", "wineboot", "--end-session"}, wineTools(), serverPatience).status ==
           0;
}

} // namespace zorv::e2e
