/*
 * Checks what start-up leaves behind: the window, sound and key settings, the shared values, the
 * environment variables for SDL, and what happens when video or audio cannot be had. Tests on the
 * fixture see the state after SetUp has run startGame and then set several values itself, so the
 * start values are checked without it, in a separate process. Tests that need an environment
 * variable in place before start-up also do without the fixture, and one that starts the game
 * successfully calls SDL_Quit itself.
 */
#include "shell_fixture.hpp"
#include "sound/sound.hpp"

#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace zorv::testing {
namespace {

using StartUp = StartedGame;

TEST_F(StartUp, OpensTheWindowAndTheSoundAsThePlayerExpects) {
    ASSERT_NE(screenSurface, nullptr);
    EXPECT_EQ(screenSurface->w, 640);
    EXPECT_EQ(screenSurface->h, 480);
    EXPECT_EQ(screenSurface->format->BitsPerPixel, 32);
    EXPECT_EQ(screenSurface->flags & SDL_FULLSCREEN, 0u);
    char* title = nullptr;
    char* icon = nullptr;
    SDL_WM_GetCaption(&title, &icon);
    EXPECT_STREQ(title, "Phloxen Zorv");
    EXPECT_STREQ(icon, "Phloxen Zorv");
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    int delay = -1;
    int interval = -1;
    SDL_GetKeyRepeat(&delay, &interval);
    // A delay of 0 means SDL sends no repeated key-down events for a held key.
    EXPECT_EQ(delay, 0);
    EXPECT_EQ(SDL_GetAudioStatus(), SDL_AUDIO_PLAYING);
    EXPECT_FALSE(isPast(nextTick, SDL_GetTicks()));
    // Index 47 * 64 + 47 = 3055 is column 47 of row 47, in rows of 64 cells; the figure must stand
    // there in each world.
    for (const World& world : worlds) EXPECT_EQ(world[47 * 64 + 47], Player + Earth);
}

// Every shared value and the value it holds when the program starts; the
// last column says whether start-up itself leaves it there (new worlds aim
// the camera at the figure and build the first noise table).
struct StartValue {
    const char* name;
    // A function rather than a pointer to the value, since some of the values are atomic and the
    // noise table is reduced to a count.
    std::int32_t (*read)();
    std::int32_t start;
    bool keptByStartUp;
};

std::int32_t noiseEntriesNotZero() {
    std::int32_t count = 0;
    for (const auto& entry : noiseTable) count += entry != 0;
    return count;
}

// clang-format off
const StartValue startValues[] = {
    {"gameState",         [] { return std::int32_t{gameState}; },        Title, true},
    {"currentWorld",      [] { return currentWorld.load(); },            0,     true},
    {"musicOn",           [] { return musicOn.load(); },                 1,     true},
    {"facing",            [] { return facing; },                         0,     true},
    {"tickCount",         [] { return tickCount; },                      0,     true},
    {"playerMissing",     [] { return playerMissing; },                  0,     true},
    {"cordsLinked",       [] { return cordsLinked; },                    0,     true},
    {"highScore",         [] { return highScore; },                      0,     true},
    {"cameraX",           [] { return cameraX; },                        0,     true},
    {"cameraY",           [] { return cameraY; },                        0,     true},
    {"cameraTargetX",     [] { return cameraTargetX; },                  0,     false},
    {"cameraTargetY",     [] { return cameraTargetY; },                  0,     false},
    {"explosionEnvelope", [] { return explosionEnvelope.load(); },       0,     true},
    {"rumbleEnvelope",    [] { return rumbleEnvelope.load(); },          0,     true},
    {"chimeEnvelope",     [] { return chimeEnvelope.load(); },           0,     true},
    {"noiseTable entries not 0", noiseEntriesNotZero,                    0,     false},
};
// clang-format on

// Says on stderr which values differ from their start; returns how many do.
int valuesOffTheirStart(const char* when, bool afterStartUp) {
    int wrong = 0;
    for (const StartValue& v : startValues) {
        if (afterStartUp && !v.keptByStartUp) continue;
        if (v.read() == v.start) continue;
        std::fprintf(stderr, "%s: %s is %d, starts at %d\n", when, v.name, int(v.read()),
                     int(v.start));
        ++wrong;
    }
    return wrong;
}

// The result becomes the exit status, so 0 means that all values were right. The table can add at
// most 16 + 13 = 29 over both rounds, which keeps 100 apart as the sign that startGame failed.
int startValuesWrongInAFreshProgram() {
    int wrong = valuesOffTheirStart("before start-up", false);
    if (startGame() != 0) return 100;
    wrong += valuesOffTheirStart("after start-up", true);
    SDL_Quit();
    return wrong;
}

// Checked in a program of its own, started afresh for this test, so that no
// test run before it in the same program has touched a value.
TEST(StartValues, EverySharedValueStartsAsTheGameSays) {
    // This style runs the test binary again for the child; the default one forks, and the child
    // would inherit whatever earlier tests had stored.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(startValuesWrongInAFreshProgram()), ::testing::ExitedWithCode(0), "");
}

TEST_F(StartUp, ChoosesTheSoftwarePresentationWithSharpScaling) {
    EXPECT_STREQ(std::getenv("SDL_RENDER_DRIVER"), "software");
    EXPECT_STREQ(std::getenv("SDL_FRAMEBUFFER_ACCELERATION"), "0");
    EXPECT_STREQ(std::getenv("SDL12COMPAT_SCALE_METHOD"), "nearest");
}

// SDL would turn SIGINT and SIGTERM into the window-close request, which the
// game ignores; told not to, it leaves them as it found them.
TEST_F(StartUp, LeavesSigintAndSigtermAloneInSdl) {
    EXPECT_STREQ(std::getenv("SDL_NO_SIGNAL_HANDLERS"), "1");
    for (const int signal : {SIGINT, SIGTERM}) {
        struct sigaction action {};
        // With a null new action, sigaction only reports the current one.
        ASSERT_EQ(sigaction(signal, nullptr, &action), 0);
        EXPECT_EQ(action.sa_handler, SIG_DFL) << "signal " << signal;
    }
}

// Sets an environment variable for one test and puts the old value back.
class Environment {
  public:
    Environment(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            had_ = true;
            // Copied, because the setenv below may invalidate the pointer that getenv returned.
            old_ = old;
        }
        setenv(name, value, 1);
    }
    ~Environment() {
        // A variable that was set but empty is restored as empty, not removed, which is why had_
        // is kept apart from old_.
        if (had_) {
            setenv(name_, old_.c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;

  private:
    // Not copied, so the name must outlive the object; the tests pass literals.
    const char* name_;
    bool had_ = false;
    std::string old_;
};

TEST(StartUpSettings, LeavesTheUsersPresentationChoiceAlone) {
    const Environment renderer("SDL_RENDER_DRIVER", "opengl");
    const Environment scaling("SDL12COMPAT_SCALE_METHOD", "linear");
    choosePresentation();
    EXPECT_STREQ(std::getenv("SDL_RENDER_DRIVER"), "opengl");
    EXPECT_STREQ(std::getenv("SDL12COMPAT_SCALE_METHOD"), "linear");
}

TEST(StartUpSettings, LeavesTheUsersSignalChoiceAlone) {
    const Environment signals("SDL_NO_SIGNAL_HANDLERS", "0");
    leaveSignalsToGame();
    EXPECT_STREQ(std::getenv("SDL_NO_SIGNAL_HANDLERS"), "0");
}

TEST(StartUpSettings, LeavesTheUsersSoundQueueAlone) {
    const Environment queue("PULSE_LATENCY_MSEC", "90");
    askForSoundQueue();
    EXPECT_STREQ(std::getenv("PULSE_LATENCY_MSEC"), "90");
}

TEST(StartUpFailure, NoVideoModeIsOneLineOnStderrAndStatusOne) {
    const Environment video("SDL_VIDEODRIVER", "no-such-display");
    ::testing::internal::CaptureStderr();
    const int status = startGame();
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 1);
    // Needed before the next check: for an empty string find gives npos and size() - 1 wraps to
    // npos too, so the two would compare equal.
    ASSERT_FALSE(said.empty());
    // The first newline is also the last character, so exactly one line was written.
    EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
    EXPECT_NE(said.find("phloxen-zorv"), std::string::npos) << said;
    // TearDown does not clear this pointer, so one left by an earlier test would show here.
    EXPECT_EQ(screenSurface, nullptr);
}

TEST(StartUpFailure, NoAudioDeviceStillPlaysSilently) {
    const Environment audio("SDL_AUDIODRIVER", "no-such-device");
    ASSERT_EQ(startGame(), 0);
    EXPECT_NE(screenSurface, nullptr);
    EXPECT_NE(SDL_GetAudioStatus(), SDL_AUDIO_PLAYING);
    // No fixture sets the state here, and an earlier test may have left another.
    gameState = Title;
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_a;
    SDL_PushEvent(&key);
    for (int pass = 0; pass < 3; ++pass) runPass();
    EXPECT_EQ(gameState, Playing);
    key.key.keysym.sym = SDLK_ESCAPE;
    SDL_PushEvent(&key);
    // In play the input step runs only on every fourth tick, so Esc may take several passes; the
    // bound of 20 ends the loop if the title never comes back.
    for (int pass = 0; pass < 20 && gameState != Title; ++pass) runPass();
    EXPECT_EQ(gameState, Title);
    SDL_Quit();
}

} // namespace
} // namespace zorv::testing
