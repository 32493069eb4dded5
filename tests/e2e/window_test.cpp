// The game as a player meets it: a real window on a virtual X server with a
// window manager, real key presses, screenshots checked pixel by pixel
// against what the game's own font draws, and the sound it plays checked
// sample by sample against its synthesiser.
#include "e2e.hpp"
#include "render/render.hpp"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <ostream>
#include <set>
#include <sys/ioctl.h>
#include <unistd.h>

namespace zorv::e2e {

namespace {

constexpr Millis titleBudget = 1000ms;
// A game that has shown no window by then never will: every wait on it ends.
constexpr Millis windowPatience = 5000ms;
constexpr Millis patience = 15000ms;
constexpr Millis exitPatience = 10000ms;
// From SIGINT or SIGTERM to the game's exit: one pass of its loop and SDL_Quit.
constexpr Millis signalBudget = 200ms;
// Between two looks at a view that may still be easing: a few ticks.
constexpr Millis settleGap = 200ms;
// Holding an arrow key longer than this without the view moving means the
// figure is walled in that way.
constexpr Millis stepPatience = 2000ms;
// The share of the view that stays the same between two pictures of a view
// at rest: only flickering sprites and pulsing dimmed tiles change.
constexpr double stillness = 0.85;
constexpr int restLooks = 3;
// The share that still agrees once the view has moved by the step: the
// figure, and whatever its digging set falling, changed in between. Two
// unrelated views agree on well under half.
constexpr double movedView = 0.7;

constexpr std::size_t samplesPerSecond = 44100;
// A stretch of music long enough that no other sound matches it by chance.
constexpr std::size_t musicStretch = 4096;

// The face colour of earth in the red and the green world.
constexpr std::uint32_t redEarth = 0xCC9966;
constexpr std::uint32_t greenEarth = 0x66CC66;
// Earth covers about a third of the cells; a view holds hundreds of tiles.
constexpr int plentyOfEarth = 5000;
constexpr int hudHeight = 32;
constexpr int screenW = 1024;
constexpr int screenH = 768;

Millis scaled(Millis m) { return m * slowness; }

int earthOf(const Picture& p, std::uint32_t colour) {
    return countColour(p, colour, 0, hudHeight, p.width, p.height);
}

// A folder of our own for the sound file, the logs and, when a check fails,
// the pictures it looked at; kept then, removed otherwise.
std::string makeFolder(const char* purpose) {
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr ? base : "/tmp") + "/zorv-e2e-" + purpose + "-XXXXXX";
    return mkdtemp(pattern.data()) != nullptr ? pattern : std::string{};
}

// One line of the run report: "phloxen-zorv: F frames, T ticks in M ms".
bool isRunReport(const std::string& text) {
    unsigned frames = 0, ticks = 0, ms = 0;
    int length = 0;
    const int read = std::sscanf(text.c_str(), "phloxen-zorv: %u frames, %u ticks in %u ms\n%n",
                                 &frames, &ticks, &ms, &length);
    return read == 3 && static_cast<std::size_t>(length) == text.size() && text.back() == '\n';
}

bool isStill(const Picture& before, const Picture& after) {
    if (!showsHud(before) || !showsHud(after)) return false;
    const Shift across = viewShift(before, after, Axis::Across);
    const Shift down = viewShift(before, after, Axis::Down);
    return across.offset == 0 && down.offset == 0 &&
           std::min(across.agreement, down.agreement) >= stillness;
}

struct ScreenSize {
    int width;
    int height;
    bool operator==(const ScreenSize&) const = default;
};

class RealWindow : public ::testing::Test {
  protected:
    static inline XSession session;
    static inline std::string sessionLogs;
    // The size of the session's screen, once one has been tried.
    static inline std::optional<ScreenSize> sessionScreen;
    // Set once a game of this build has shown no window at all: the cases
    // after it fail at once with that reason instead of waiting it out.
    static inline std::string noWindowEver;

    static void SetUpTestSuite() { sessionLogs = makeFolder("session"); }

    static void TearDownTestSuite() {
        stopXSession(session);
        sessionScreen.reset();
        const auto* suite = ::testing::UnitTest::GetInstance()->current_test_suite();
        if (suite != nullptr && suite->Passed()) std::filesystem::remove_all(sessionLogs);
    }

    // The screen the session's X server has; a case that needs another one
    // says so.
    virtual ScreenSize screenSize() const { return {screenW, screenH}; }

    // A session of the case's screen size, started anew only when the size
    // changes, or tried once when it would not start.
    void useScreen(ScreenSize size) {
        if (sessionScreen == size) return;
        stopXSession(session);
        session = startXSession(sessionLogs, size.width, size.height);
        sessionScreen = size;
    }

    void SetUp() override {
        useScreen(screenSize());
        ASSERT_FALSE(session.display.empty()) << session.problem;
        ASSERT_TRUE(noWindowEver.empty()) << noWindowEver;
        folder = makeFolder("game");
        ASSERT_FALSE(folder.empty());
        soundFile = folder + "/sound.raw";
    }

    void TearDown() override {
        // A key left held by a failed check would stay down for the next test.
        for (const std::string& key : held) releaseKey(session.display, key);
        stopProcess(game);
        if (!HasFailure()) {
            std::filesystem::remove_all(folder);
            return;
        }
        for (const auto& [name, picture] : seen) savePicture(folder + "/" + name + ".png", picture);
        std::printf("pictures, sound and the game's output are kept in %s\n", folder.c_str());
    }

    // The game on the session's display, its sound written to our file.
    void startGame(const Environment& audio) {
        const Environment env =
            environmentWith({"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "SDL_AUDIODRIVER",
                             "SDL_DISKAUDIOFILE", "PHLOXEN_ZORV_REPORT"},
                            audio);
        Environment withDisplay = env;
        withDisplay.push_back("DISPLAY=" + session.display);
        window.reset();
        exited.reset();
        started = Clock::now();
        game = startProcess({gamePath}, withDisplay, {folder + "/game.out", folder + "/game.err"});
    }

    void startGame() { startGame({"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + soundFile}); }

    bool findWindow() {
        if (!window) window = windowOf(session.display, game);
        return window.has_value();
    }

    // The game's exit status once it has ended, taken without waiting.
    bool gameEnded() {
        if (!exited && game > 0) exited = waitForExit(game, 0ms);
        return exited.has_value();
    }

    // Why no wait on the game can succeed any more, or empty while one can:
    // the game has ended, or it has shown no window long after its start.
    std::string hopeless() {
        if (gameEnded()) {
            return "the game ended with status " + std::to_string(*exited) + ": " +
                   readFile(folder + "/game.err");
        }
        if (window || Clock::now() - started < scaled(windowPatience)) return {};
        if (findWindow()) return {};
        noWindowEver = "the game showed no window within " +
                       std::to_string(scaled(windowPatience).count()) + " ms of its start";
        return noWindowEver;
    }

    // Polls as waitUntil does, but stops at once, with the reason as a
    // failure, when the game can no longer pass.
    bool waitOnGame(const std::string& what, const std::function<bool()>& done, Millis timeout,
                    Millis pause = 20ms) {
        std::string reason;
        const bool passed = waitUntil(
            [&] {
                if (done()) return true;
                reason = hopeless();
                return !reason.empty();
            },
            timeout, pause);
        if (reason.empty()) return passed;
        ADD_FAILURE() << "gave up waiting for " << what << ": " << reason;
        return false;
    }

    Picture look() { return findWindow() ? shootWindow(session.display, *window) : Picture{}; }

    // Looks at the window until the picture passes the check; the last
    // picture is kept under the name for a failure report.
    bool waitForWindow(const std::string& name, const std::function<bool(const Picture&)>& check,
                       Picture* shown = nullptr, Millis pause = 20ms) {
        Picture& last = seen[name];
        const bool passed = waitOnGame(
            name,
            [&] {
                last = look();
                return !last.empty() && check(last);
            },
            scaled(patience), pause);
        if (shown != nullptr) *shown = last;
        return passed;
    }

    bool waitForScreen(const std::string& name, const std::function<bool(const Picture&)>& check,
                       Picture* shown) {
        Picture& last = seen[name];
        const bool passed = waitOnGame(
            name,
            [&] {
                last = shootScreen(session.display);
                return !last.empty() && check(last);
            },
            scaled(patience));
        *shown = last;
        return passed;
    }

    bool press(const std::string& key) {
        return findWindow() && focusWindow(session.display, *window) &&
               pressKey(session.display, key);
    }

    bool hold(const std::string& key) {
        held.insert(key);
        return findWindow() && focusWindow(session.display, *window) &&
               holdKey(session.display, key);
    }

    bool release(const std::string& key) {
        held.erase(key);
        return releaseKey(session.display, key);
    }

    void startAtTitle() {
        startGame();
        ASSERT_TRUE(waitForWindow("title", showsTitle)) << "no title screen";
    }

    // Returns the first picture of the game, under its HUD.
    Picture startInPlay() {
        startAtTitle();
        Picture play;
        if (HasFatalFailure()) return play;
        EXPECT_TRUE(press("a"));
        EXPECT_TRUE(waitForWindow("play", showsHud, &play)) << "no HUD after a key on the title";
        return play;
    }

    void expectExitStatusZero() {
        const std::optional<int> status =
            gameEnded() ? exited : waitForExit(game, scaled(exitPatience));
        ASSERT_TRUE(status.has_value()) << "the game still runs after Esc on the title screen";
        EXPECT_EQ(*status, 0) << readFile(folder + "/game.err");
        game = -1;
    }

    void quitFromPlay() {
        ASSERT_TRUE(press("Escape"));
        Picture title;
        ASSERT_TRUE(waitForWindow("title-again", showsTitle, &title)) << "Esc in play: no title";
        EXPECT_FALSE(showsHud(title));
        ASSERT_TRUE(press("Escape"));
        expectExitStatusZero();
    }

    // Waits until the capture holds at least that many samples of sound.
    Capture soundOf(std::size_t samples) {
        Capture capture;
        EXPECT_TRUE(waitOnGame(
            "sound",
            [&] {
                capture = readCapture(soundFile);
                return capture.samples.size() >= samples;
            },
            scaled(patience)))
            << "the sound file holds " << capture.samples.size() << " samples of music";
        return capture;
    }

    // Until the capture holds music of the world, exactly, after the given
    // sample; nothing if it never does.
    std::optional<std::size_t> musicAfter(std::size_t from, std::int32_t world) {
        std::optional<std::size_t> found;
        waitOnGame(
            "music",
            [&] {
                found = firstBlockOfMusic(readCapture(soundFile), from, musicStretch, world);
                return found.has_value();
            },
            scaled(patience), 100ms);
        return found;
    }

    // A picture of the view once the camera has come to rest: the same in
    // pictures taken a few ticks apart, several times over, so that two
    // looks at one frame, or a frame held up, do not pass for rest.
    Picture settledView(const std::string& name) {
        Picture& last = seen[name];
        Picture previous;
        int stillLooks = 0;
        waitOnGame(
            name,
            [&] {
                last = look();
                stillLooks = isStill(previous, last) ? stillLooks + 1 : 0;
                previous = last;
                return stillLooks >= restLooks;
            },
            scaled(patience), settleGap);
        return last;
    }

    pid_t game = -1;
    std::optional<int> exited; // once the game has ended and been reaped
    std::optional<unsigned long> window;
    Clock::time_point started;
    std::string folder;
    std::string soundFile;
    std::map<std::string, Picture> seen;
    std::set<std::string> held;
};

TEST_F(RealWindow, TitleIsUpWithinASecondAndItsMusicStartsAsTheSynthesiserMakesIt) {
    startGame();
    // Polled as fast as screenshots come, to time the first frame on screen.
    ASSERT_TRUE(waitForWindow("title", showsTitle, nullptr, 1ms)) << "no title screen";
    const auto took = std::chrono::duration_cast<Millis>(Clock::now() - started);
    std::printf("title on screen %lld ms after the start\n", static_cast<long long>(took.count()));
    EXPECT_LE(took, scaled(titleBudget));

    const Capture capture = soundOf(2 * musicStretch);
    ASSERT_GE(capture.samples.size(), 2 * musicStretch);
    std::printf("sound device: %d channel(s)\n", capture.channels);
    const std::vector<std::int16_t> expected = synthesisedMusic(0, 2 * musicStretch, 0, true);
    const auto [wrong, _] = std::mismatch(
        capture.samples.begin(), capture.samples.begin() + 2 * musicStretch, expected.begin());
    const auto t = wrong - capture.samples.begin();
    EXPECT_EQ(static_cast<std::size_t>(t), 2 * musicStretch)
        << "sample " << t << " is " << capture.samples[static_cast<std::size_t>(t)]
        << ", the synthesiser makes " << expected[static_cast<std::size_t>(t)];

    ASSERT_TRUE(press("Escape"));
    expectExitStatusZero();
}

TEST_F(RealWindow, AKeyOnTheTitleStartsAGameUnderTheHud) {
    const Picture play = startInPlay();
    ASSERT_FALSE(HasFailure());
    EXPECT_GT(pixelsDifferentFrom(play, titleLayer()), 0) << "the title stays over the game";
    EXPECT_GT(earthOf(play, redEarth), plentyOfEarth) << "the game starts in the red world";
    quitFromPlay();
}

TEST_F(RealWindow, HoldingTabShowsTheStaticWithTheNextWorldAndReleasingItShowsThatWorld) {
    const Picture red = startInPlay();
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(earthOf(red, greenEarth), 0);

    const Picture greenName = worldNameLayer("GREEN@WORLD");
    const auto showsStatic = [&](const Picture& p) { return showsStaticWith(p, greenName); };
    ASSERT_TRUE(hold("Tab"));
    EXPECT_TRUE(waitForWindow("static", showsStatic)) << "no static with GREEN WORLD";
    ASSERT_TRUE(release("Tab"));
    const auto showsGreen = [](const Picture& p) {
        return showsHud(p) && earthOf(p, greenEarth) > plentyOfEarth && earthOf(p, redEarth) == 0;
    };
    EXPECT_TRUE(waitForWindow("green", showsGreen)) << "the green world does not follow";

    // The title screen keeps the world last shown, and its music too.
    const std::size_t left = readCapture(soundFile).samples.size();
    ASSERT_TRUE(press("Escape"));
    ASSERT_TRUE(waitForWindow("title-again", showsTitle));
    const std::optional<std::size_t> music = musicAfter(left, 1);
    ASSERT_TRUE(music.has_value()) << "no music of the green world on the title";
    EXPECT_FALSE(playsMusic(readCapture(soundFile), *music, musicStretch, 0));
    ASSERT_TRUE(press("Escape"));
    expectExitStatusZero();
}

TEST_F(RealWindow, ArrowKeysMoveTheView) {
    startInPlay();
    ASSERT_FALSE(HasFailure());
    // Which way the picture goes when the figure steps: the camera keeps
    // the figure in the middle, so the world slides the other way.
    struct Step {
        const char* key;
        Axis axis;
        int picture;
    };
    constexpr Step steps[] = {
        {"Right", Axis::Across, -1},
        {"Left", Axis::Across, 1},
        {"Down", Axis::Down, -1},
        {"Up", Axis::Down, 1},
    };
    // The worlds come from the clock: now and then a figure is walled in on
    // every side, or a rock or a creature takes it before the first step.
    // Another game then gives the arrows another figure to move.
    constexpr int games = 3;
    bool moved = false;
    for (int round = 0; round < games && !moved; ++round) {
        SCOPED_TRACE(::testing::Message() << "game " << round + 1);
        if (round > 0) {
            ASSERT_TRUE(press("Escape"));
            ASSERT_TRUE(waitForWindow("title-between", showsTitle)) << "Esc in play: no title";
            ASSERT_TRUE(press("a"));
            ASSERT_TRUE(waitForWindow("play-again", showsHud)) << "no HUD after a key on the title";
        }
        Picture before = settledView("before");
        for (const Step& step : steps) {
            SCOPED_TRACE(step.key);
            ASSERT_TRUE(hold(step.key));
            const bool moving =
                waitUntil([&] { return viewShift(before, look(), step.axis).offset != 0; },
                          scaled(stepPatience));
            ASSERT_TRUE(release(step.key));
            const Picture after = settledView(std::string("after-") + step.key);
            const Shift shift = viewShift(before, after, step.axis);
            if (!moving && shift.offset == 0) continue; // walled in that way: try the next
            EXPECT_GT(shift.offset * step.picture, 0) << "moved by " << shift.offset;
            EXPECT_GT(shift.agreement, movedView) << "the view changed rather than moved";
            moved = true;
            break;
        }
    }
    EXPECT_TRUE(moved) << "no arrow key moved the view in " << games << " games";
    quitFromPlay();
}

TEST_F(RealWindow, ReturnFillsTheScreenCrisplyAndReturnAgainBringsTheWindowBack) {
    startInPlay();
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(press("Return"));
    // 640x480 onto 1024x768 keeps the shape: the picture fills the screen,
    // its HUD along the top edge.
    const auto fillsScreen = [](const Picture& s) {
        return s.width == screenW && s.height == screenH &&
               showsHud(unscaled(s, screenWidth, screenHeight));
    };
    Picture screen;
    ASSERT_TRUE(waitForScreen("full-screen", fillsScreen, &screen)) << "no full screen";
    EXPECT_EQ(pixelsNotNearest(screen, unscaled(screen, screenWidth, screenHeight)), 0)
        << "the picture is smoothed or misplaced, not scaled pixel for pixel";
    // A bar of black along the bottom would be a picture not scaled to fit.
    constexpr int band = 16;
    EXPECT_LT(countColour(screen, 0, 0, screenH - band, screenW, screenH), band * screenW / 2)
        << "the picture does not reach the bottom of the screen";

    ASSERT_TRUE(press("Return"));
    window.reset();
    Picture back;
    ASSERT_TRUE(waitForWindow("window-again", showsHud, &back)) << "no 640x480 window again";
    // Still drawing into the new surface: the static of a world switch.
    const Picture greenName = worldNameLayer("GREEN@WORLD");
    ASSERT_TRUE(hold("Tab"));
    EXPECT_TRUE(waitForWindow("static-after", [&](const Picture& p) {
        return isWindowSized(p) && pixelsNotStatic(p, greenName) == 0;
    }));
    ASSERT_TRUE(release("Tab"));
    EXPECT_TRUE(waitForWindow("green-after", showsHud));
    quitFromPlay();
}

// A screen size and where on it the full-screen picture lies: the largest
// whole multiple of the game's pixels that fits, centred, or the largest 4:3
// fit where that multiple would fill too little of the screen.
struct FullScreenCase {
    const char* name;
    ScreenSize screen;
    int x, y, width, height;
};

// Named in gtest's output by its screen, not as a byte dump.
void PrintTo(const FullScreenCase& c, std::ostream* out) { *out << c.name; }

class FullScreen : public RealWindow, public ::testing::WithParamInterface<FullScreenCase> {
  protected:
    ScreenSize screenSize() const override { return GetParam().screen; }
};

int shownFrom(int n, int place, int placeSize, int frameSize) {
    return (2 * (n - place) + 1) * frameSize / (2 * placeSize);
}

int shownAt(int n, int place, int placeSize, int frameSize) {
    return place + (2 * n + 1) * placeSize / (2 * frameSize);
}

// The frame that the picture in its place shows, each of its pixels read at
// the screen pixel in the middle of those that show it.
Picture frameShownIn(const Picture& screen, const FullScreenCase& c) {
    Picture frame{screenWidth, screenHeight, {}};
    for (int y = 0; y < screenHeight; ++y)
        for (int x = 0; x < screenWidth; ++x)
            frame.pixels.push_back(screen.at(shownAt(x, c.x, c.width, screenWidth),
                                             shownAt(y, c.y, c.height, screenHeight)));
    return frame;
}

// Screen pixels in the picture's place that do not show the frame pixel
// under their middle (at a whole multiple: squares of screen pixels that are
// not all one colour), and pixels around it that are not black.
struct Misplaced {
    int inside = 0;
    int around = 0;
};
Misplaced misplacedPixels(const Picture& screen, const Picture& frame, const FullScreenCase& c) {
    Misplaced m;
    for (int y = 0; y < screen.height; ++y) {
        for (int x = 0; x < screen.width; ++x) {
            const bool inside = x >= c.x && x < c.x + c.width && y >= c.y && y < c.y + c.height;
            if (!inside) {
                m.around += screen.at(x, y) != 0;
                continue;
            }
            const int fx = shownFrom(x, c.x, c.width, screenWidth);
            const int fy = shownFrom(y, c.y, c.height, screenHeight);
            m.inside += screen.at(x, y) != frame.at(fx, fy);
        }
    }
    return m;
}

bool fullScreenShown(const Picture& s, const FullScreenCase& c) {
    if (s.width != c.screen.width || s.height != c.screen.height) return false;
    const Picture frame = frameShownIn(s, c);
    const Misplaced m = misplacedPixels(s, frame, c);
    return showsHud(frame) && m.inside == 0 && m.around == 0;
}

// The window's picture at rest, then the full screen: the same view, under
// the same HUD, pixel for pixel as the game draws it, each game pixel the
// same square of screen pixels, on black; then the window again.
TEST_P(FullScreen, ReturnShowsTheWindowsPictureScaledInItsPlaceOnBlackAndReturnAgainTheWindow) {
    const FullScreenCase& c = GetParam();
    startInPlay();
    ASSERT_FALSE(HasFailure());
    const Picture before = settledView("window");
    ASSERT_TRUE(press("Return"));
    Picture screen;
    const bool shown = waitForScreen(
        "full-screen", [&](const Picture& s) { return fullScreenShown(s, c); }, &screen);
    ASSERT_EQ(screen.width, c.screen.width);
    ASSERT_EQ(screen.height, c.screen.height);
    const Picture frame = frameShownIn(screen, c);
    seen["full-screen-frame"] = frame;
    const Misplaced m = misplacedPixels(screen, frame, c);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(showsHud(frame)) << "the HUD is not where the game drew it";
    EXPECT_EQ(m.inside, 0) << "screen pixels that do not show the game pixel under their middle";
    EXPECT_EQ(m.around, 0) << "pixels around the picture that are not black";
    // The same view, at rest, but for what fell or walked in the world meanwhile.
    for (const Axis axis : {Axis::Across, Axis::Down}) {
        const Shift shift = viewShift(before, frame, axis);
        EXPECT_EQ(shift.offset, 0) << "the full screen shows the view moved";
        EXPECT_GT(shift.agreement, movedView)
            << "the full screen shows another view than the window";
    }

    ASSERT_TRUE(press("Return"));
    window.reset();
    EXPECT_TRUE(waitForWindow("window-again", showsHud)) << "no 640x480 window again";
    quitFromPlay();
}

INSTANTIATE_TEST_SUITE_P(
    Screens, FullScreen,
    ::testing::Values(FullScreenCase{"1920x1080", {1920, 1080}, 320, 60, 1280, 960},
                      FullScreenCase{"2560x1440", {2560, 1440}, 320, 0, 1920, 1440},
                      FullScreenCase{"1366x768", {1366, 768}, 171, 0, 1024, 768}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RealWindow, MSilencesTheMusicAndMAgainBringsItBack) {
    startAtTitle();
    ASSERT_FALSE(HasFailure());
    const std::size_t playing = soundOf(samplesPerSecond / 2).samples.size();
    EXPECT_LT(longestSilence(readCapture(soundFile), 0, playing), musicStretch);

    ASSERT_TRUE(press("m"));
    std::size_t silence = 0;
    EXPECT_TRUE(waitOnGame(
        "silence",
        [&] {
            const Capture c = readCapture(soundFile);
            silence = longestSilence(c, playing, c.samples.size());
            return silence >= samplesPerSecond / 2;
        },
        scaled(patience), 50ms))
        << "the longest silence after M is " << silence << " samples";

    const std::size_t silent = readCapture(soundFile).samples.size();
    ASSERT_TRUE(press("m"));
    EXPECT_TRUE(musicAfter(silent, 0).has_value()) << "no music after M again";
    ASSERT_TRUE(press("Escape"));
    expectExitStatusZero();
}

TEST_F(RealWindow, EscLeavesAGameForTheTitleAndEscThereEndsTheGameWithStatusZero) {
    startInPlay();
    ASSERT_FALSE(HasFailure());
    quitFromPlay();
}

TEST_F(RealWindow, WithoutAnAudioDeviceTheGameStillPlaysAndQuitsWithStatusZero) {
    struct Case {
        const char* what;
        Environment audio;
    };
    const Case cases[] = {
        {"a driver that SDL does not have", {"SDL_AUDIODRIVER=no-such-driver"}},
        {"a disk driver that cannot open its file",
         {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + folder + "/missing/sound.raw"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        startGame(c.audio);
        ASSERT_TRUE(waitForWindow("title", showsTitle));
        ASSERT_TRUE(press("a"));
        ASSERT_TRUE(waitForWindow("play", showsHud));
        quitFromPlay();
    }
}

// Ctrl+C in a terminal, and the SIGTERM of a logout or a service manager:
// the game leaves as Esc on the title screen does, through the end of its
// loop (where it writes its report) and SDL_Quit, with the status a shell
// shows for a program ended by the signal. The handler only notes the
// signal: after it, stderr gains the run report where one was asked for,
// and nothing else.
TEST_F(RealWindow, SigintAndSigtermEndTheGameAtOnceWithTheShellsStatus) {
    struct Case {
        const char* what;
        int signal;
        bool inPlay;
        int status;
        bool report;
    };
    const Case cases[] = {
        {"SIGINT in play", SIGINT, true, 130, true},
        {"SIGTERM on the title screen", SIGTERM, false, 143, true},
        {"SIGINT on the title screen, no report asked", SIGINT, false, 130, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Environment env{"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + soundFile};
        if (c.report) env.push_back("PHLOXEN_ZORV_REPORT=1");
        startGame(env);
        ASSERT_TRUE(waitForWindow("title", showsTitle)) << "no title screen";
        if (c.inPlay) {
            ASSERT_TRUE(press("a"));
            ASSERT_TRUE(waitForWindow("play", showsHud)) << "no HUD after a key on the title";
        }
        const std::string before = readFile(folder + "/game.err");
        const auto sent = Clock::now();
        ASSERT_EQ(kill(game, c.signal), 0);
        const std::optional<Ending> ending = waitForEnding(game, scaled(exitPatience));
        const auto took = std::chrono::duration_cast<Millis>(Clock::now() - sent);
        ASSERT_TRUE(ending.has_value()) << "the game still runs after the signal";
        game = -1;
        std::printf("%s: status %d after %lld ms\n", c.what, ending->code,
                    static_cast<long long>(took.count()));
        EXPECT_TRUE(ending->exited) << "killed by signal " << ending->signal;
        EXPECT_FALSE(ending->coreDumped);
        EXPECT_EQ(ending->code, c.status);
        EXPECT_LE(took, scaled(signalBudget));
        const std::string said = readFile(folder + "/game.err");
        ASSERT_EQ(said.substr(0, before.size()), before);
        const std::string gained = said.substr(before.size());
        if (c.report) {
            EXPECT_TRUE(isRunReport(gained))
                << "stderr gained more or less than the run report after the signal: " << gained;
        } else {
            EXPECT_EQ(gained, "") << "stderr gained after the signal";
        }
    }
}

// Whether one of the process's threads is blocked writing into a full pipe,
// as the kernel names where it sleeps.
bool aThreadWaitsToWriteAPipe(pid_t pid) {
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator(tasks, error))
        if (readFile(task.path().string() + "/wchan").find("pipe_write") != std::string::npos)
            return true;
    return false;
}

// A shutdown that hangs: the sound goes to a pipe that nobody reads, so once
// it is full SDL's audio thread waits on it for ever, and SDL_Quit on the
// thread. The first signal ends the loop, as the run report shows; a second
// one of either kind ends the game at once, killed by that signal, as the
// player who presses Ctrl+C again or a service manager's next signal expects.
TEST(StopSignals, ASecondOneEndsAShutdownThatHangsAtOnceByThatSignal) {
    struct Case {
        const char* what;
        int first;
        int second;
    };
    const Case cases[] = {
        {"SIGINT, then SIGTERM", SIGINT, SIGTERM},
        {"SIGTERM, then SIGINT", SIGTERM, SIGINT},
        {"SIGINT twice", SIGINT, SIGINT},
        {"SIGTERM twice", SIGTERM, SIGTERM},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = makeFolder("signals");
        ASSERT_FALSE(folder.empty());
        const std::string errors = folder + "/game.err";
        int sound[2];
        ASSERT_EQ(pipe2(sound, O_CLOEXEC), 0);
        // The smallest pipe fills in a few buffers of sound.
        fcntl(sound[1], F_SETPIPE_SZ, 4096);
        const int capacity = fcntl(sound[1], F_GETPIPE_SZ);
        const pid_t game =
            startProcess({gamePath},
                         environmentWith({"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER",
                                          "SDL_AUDIODRIVER", "SDL_DISKAUDIOFILE"},
                                         {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=disk",
                                          "SDL_DISKAUDIOFILE=/dev/fd/3", "PHLOXEN_ZORV_REPORT=1"}),
                         {folder + "/game.out", errors, sound[1]});
        close(sound[1]);
        // Full is not enough: between two buffers the audio thread waits
        // out a buffer's time, and a shutdown then ends it before it
        // writes again. It must already be stuck in its write.
        const bool full = waitUntil(
            [&] {
                int queued = 0;
                return ioctl(sound[0], FIONREAD, &queued) == 0 && queued >= capacity &&
                       aThreadWaitsToWriteAPipe(game);
            },
            scaled(windowPatience));
        const auto stop = [&] {
            stopProcess(game);
            close(sound[0]);
        };
        if (!full) stop();
        ASSERT_TRUE(full) << "the game wrote no sound into the pipe";

        ASSERT_EQ(kill(game, c.first), 0);
        const bool reported =
            waitUntil([&] { return readFile(errors).find(" frames, ") != std::string::npos; },
                      scaled(exitPatience));
        const bool hangs = !waitForEnding(game, scaled(signalBudget)).has_value();
        if (!reported || !hangs) stop();
        ASSERT_TRUE(reported) << "the loop did not end on the first signal";
        ASSERT_TRUE(hangs) << "the shutdown did not hang, so the case shows nothing";

        const auto sent = Clock::now();
        ASSERT_EQ(kill(game, c.second), 0);
        const std::optional<Ending> ending = waitForEnding(game, scaled(signalBudget));
        const auto took = std::chrono::duration_cast<Millis>(Clock::now() - sent);
        stop();
        ASSERT_TRUE(ending.has_value()) << "the game still hangs after the second signal";
        std::printf("%s: ended after %lld ms\n", c.what, static_cast<long long>(took.count()));
        EXPECT_FALSE(ending->exited) << "exited with status " << ending->code;
        EXPECT_EQ(ending->signal, c.second);
        EXPECT_FALSE(ending->coreDumped);
        if (!HasFailure()) std::filesystem::remove_all(folder);
    }
}

TEST(NoDisplay, TheGameSaysSoOnOneLineAndEndsWithStatusOne) {
    const std::string folder = makeFolder("nodisplay");
    ASSERT_FALSE(folder.empty());
    const std::string errors = folder + "/game.err";
    const pid_t game = startProcess(
        {gamePath}, environmentWith({"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}, {}),
        {folder + "/game.out", errors});
    const std::optional<int> status = waitForExit(game, scaled(exitPatience));
    if (!status) stopProcess(game);
    ASSERT_TRUE(status.has_value()) << "the game runs on without a display";
    EXPECT_EQ(*status, 1);
    const std::string said = readFile(errors);
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_GT(said.size(), 1u);
    EXPECT_EQ(said.back(), '\n') << said;
    std::filesystem::remove_all(folder);
}

} // namespace

} // namespace zorv::e2e
