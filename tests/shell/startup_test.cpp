#include "shell_fixture.hpp"

#include <array>
#include <csignal>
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
    EXPECT_EQ(delay, 0);
    EXPECT_EQ(SDL_GetAudioStatus(), SDL_AUDIO_PLAYING);
    EXPECT_FALSE(isPast(nextTick, SDL_GetTicks()));
    for (const World& world : worlds) EXPECT_EQ(world[47 * 64 + 47], Player + Earth);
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
            old_ = old;
        }
        setenv(name, value, 1);
    }
    ~Environment() {
        if (had_) {
            setenv(name_, old_.c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;

  private:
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

TEST(StartUpFailure, NoVideoModeIsOneLineOnStderrAndStatusOne) {
    const Environment video("SDL_VIDEODRIVER", "no-such-display");
    ::testing::internal::CaptureStderr();
    const int status = startGame();
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 1);
    ASSERT_FALSE(said.empty());
    EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
    EXPECT_NE(said.find("phloxen-zorv"), std::string::npos) << said;
    EXPECT_EQ(screenSurface, nullptr);
}

TEST(StartUpFailure, NoAudioDeviceStillPlaysSilently) {
    const Environment audio("SDL_AUDIODRIVER", "no-such-device");
    ASSERT_EQ(startGame(), 0);
    EXPECT_NE(screenSurface, nullptr);
    EXPECT_NE(SDL_GetAudioStatus(), SDL_AUDIO_PLAYING);
    gameState = Title;
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_a;
    SDL_PushEvent(&key);
    for (int pass = 0; pass < 3; ++pass) runPass();
    EXPECT_EQ(gameState, Playing);
    key.key.keysym.sym = SDLK_ESCAPE;
    SDL_PushEvent(&key);
    for (int pass = 0; pass < 20 && gameState != Title; ++pass) runPass();
    EXPECT_EQ(gameState, Title);
    SDL_Quit();
}

} // namespace
} // namespace zorv::testing
