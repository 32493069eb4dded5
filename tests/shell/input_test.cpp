/*
 * Queues keys or holds them down, calls handleInput and checks the state it leaves, from the
 * game's state and music to the figure's cell. Two routes are kept apart: press queues an event,
 * of which a call takes one, while hold marks a key as down, which a call in play reads even with
 * no event waiting. The event is handled first, so a key that starts a game lets held keys act in
 * the same call. While a switch key is down currentWorld holds 16 plus the next world, and after
 * its release that world alone.
 */
#include "shell_fixture.hpp"

#include <array>

namespace zorv::testing {
namespace {

using InputStep = StartedGame;

struct KeyCase {
    const char* what;
    std::int32_t from;
    SDLKey key;
    std::int32_t to;
    bool ticksReset;
    bool newGame;
    bool fullScreenToggled;
    bool musicFlipped;
};

// Every row of the key table, in the states where its action differs.
constexpr std::array<KeyCase, 13> keyCases{{
    {"Esc on the title quits", Title, SDLK_ESCAPE, Quit, false, false, false, false},
    {"Esc in play leaves for the title", Playing, SDLK_ESCAPE, Title, true, false, false, false},
    {"Esc taken after quitting goes back", Quit, SDLK_ESCAPE, Title, true, false, false, false},
    {"a letter starts a game", Title, SDLK_a, Playing, true, true, false, false},
    {"a modifier starts a game", Title, SDLK_LSHIFT, Playing, true, true, false, false},
    {"the keypad's Enter starts a game", Title, SDLK_KP_ENTER, Playing, true, true, false, false},
    {"Space starts a game", Title, SDLK_SPACE, Playing, true, true, false, false},
    {"Return on the title only toggles", Title, SDLK_RETURN, Title, false, false, true, false},
    {"M on the title only flips music", Title, SDLK_m, Title, false, false, false, true},
    {"a letter in play does nothing", Playing, SDLK_a, Playing, false, false, false, false},
    {"Return in play toggles", Playing, SDLK_RETURN, Playing, false, false, true, false},
    {"M in play flips music", Playing, SDLK_m, Playing, false, false, false, true},
    {"a letter after quitting does nothing", Quit, SDLK_a, Quit, false, false, false, false},
}};

TEST_F(InputStep, ActsOnEachKeyAsItsStateSays) {
    for (const KeyCase& c : keyCases) {
        SCOPED_TRACE(c.what);
        gameState = c.from;
        // Nonzero, so that a reset to 0 shows.
        tickCount = 77;
        musicOn = 1;
        // The video mode carries over from row to row: the first Return row goes to full screen
        // and the second comes back, so a change is judged against the flags just before the call.
        const std::uint32_t flags = videoFlags;
        // Marked afresh for each row, since a row that starts a game replaces the marked worlds.
        markWorlds();
        press(c.key);

        handleInput();

        EXPECT_EQ(gameState, c.to);
        EXPECT_EQ(tickCount, c.ticksReset ? 0 : 77);
        EXPECT_EQ(newGameRan(), c.newGame);
        EXPECT_EQ(videoFlags != flags, c.fullScreenToggled);
        EXPECT_EQ(musicOn, c.musicFlipped ? 0 : 1);
        EXPECT_NE(screenSurface, nullptr);
    }
}

TEST_F(InputStep, ReturnTwiceGoesToFullScreenAndBack) {
    press(SDLK_RETURN);
    handleInput();
    EXPECT_EQ(videoFlags, static_cast<std::uint32_t>(SDL_FULLSCREEN));
    ASSERT_NE(screenSurface, nullptr);
    // In full screen the surface has the desktop's size rather than the frame's 640x480.
    EXPECT_EQ(screenSurface->w, desktopWidth);
    EXPECT_EQ(screenSurface->h, desktopHeight);
    press(SDLK_RETURN);
    handleInput();
    EXPECT_EQ(videoFlags, 0u);
    ASSERT_NE(screenSurface, nullptr);
    EXPECT_EQ(screenSurface->w, 640);
    EXPECT_EQ(screenSurface->h, 480);
}

TEST_F(InputStep, EventsOtherThanKeyPressesAreTakenAndIgnored) {
    const std::array<Uint8, 8> types{
        SDL_KEYUP,           SDL_QUIT,          SDL_ACTIVEEVENT, SDL_MOUSEMOTION,
        SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP, SDL_VIDEOEXPOSE, SDL_VIDEORESIZE};
    for (std::int32_t state : {Title, Playing}) {
        gameState = state;
        markWorlds();
        // Each event carries Esc, so one mistaken for a key press would quit the title or leave
        // play.
        for (Uint8 type : types) pushEvent(type, SDLK_ESCAPE);
        for (std::size_t i = 0; i < types.size(); ++i) {
            handleInput();
            // One event goes per call even when it is ignored: 7 of the 8 are left after the first
            // call, 0 after the last.
            EXPECT_EQ(pendingEvents(), static_cast<int>(types.size() - i - 1));
        }
        EXPECT_EQ(gameState, state);
        EXPECT_EQ(musicOn, 1);
        EXPECT_EQ(videoFlags, 0u);
        if (state == Title) {
            EXPECT_FALSE(newGameRan());
        }
    }
}

TEST_F(InputStep, TakesOneEventPerCallSoEscAfterABurstComesLate) {
    gameState = Playing;
    for (SDLKey key : {SDLK_a, SDLK_b, SDLK_LEFT, SDLK_c}) press(key);
    press(SDLK_ESCAPE);
    for (int call = 0; call < 4; ++call) {
        handleInput();
        EXPECT_EQ(gameState, Playing) << "call " << call;
    }
    handleInput();
    EXPECT_EQ(gameState, Title);
    // An Esc acted on a second time would turn Title into Quit.
    handleInput();
    EXPECT_EQ(gameState, Title) << "the queue is empty now";
}

TEST_F(InputStep, AKeyFloodStartsOneGameAndIsTakenOnePerCall) {
    for (int k = SDLK_a; k <= SDLK_z; ++k) press(static_cast<SDLKey>(k));
    markWorlds();
    handleInput();
    EXPECT_EQ(gameState, Playing);
    EXPECT_TRUE(newGameRan());
    markWorlds();
    // 25 calls for the letters b to z; the first call took a.
    for (int k = SDLK_b; k <= SDLK_z; ++k) handleInput();
    EXPECT_FALSE(newGameRan());
    EXPECT_EQ(pendingEvents(), 0);
}

// The next world wraps from 2 to 0: from 2 the latch gives 16 + 0 = 16, and the release leaves 0.
struct LatchCase {
    std::int32_t before;
    std::int32_t latched;
    std::int32_t released;
};

TEST_F(InputStep, SwitchKeyLatchesTheNextWorldOncePerPress) {
    constexpr std::array<LatchCase, 3> cases{{{0, 17, 1}, {1, 18, 2}, {2, 16, 0}}};
    gameState = Playing;
    for (SDLKey key : {SDLK_TAB, SDLK_SPACE}) {
        for (const LatchCase& c : cases) {
            currentWorld = c.before;
            hold(key);
            handleInput();
            EXPECT_EQ(currentWorld, c.latched) << "from " << c.before;
            // Without the latch, a key held on from 17 would move to a further world at each call.
            handleInput();
            handleInput();
            EXPECT_EQ(currentWorld, c.latched) << "held on";
            // The release must be seen by a call before the next case, or its hold would count as
            // the same press.
            hold(key, false);
            handleInput();
            EXPECT_EQ(currentWorld, c.released);
        }
    }
}

TEST_F(InputStep, TabAndSpaceTogetherCountAsOnePress) {
    gameState = Playing;
    hold(SDLK_TAB);
    handleInput();
    hold(SDLK_SPACE);
    handleInput();
    hold(SDLK_TAB, false);
    handleInput();
    // Space is still down, so letting go of Tab neither releases the latch nor starts a second
    // switch.
    EXPECT_EQ(currentWorld, 17);
    hold(SDLK_SPACE, false);
    handleInput();
    EXPECT_EQ(currentWorld, 1);
}

TEST_F(InputStep, LatchIsLeftAloneOutsidePlay) {
    hold(SDLK_TAB);
    handleInput();
    EXPECT_EQ(currentWorld, 0);
    // World 2 with the latch set; in play the release below would make it 2.
    currentWorld = 18;
    hold(SDLK_TAB, false);
    handleInput();
    EXPECT_EQ(currentWorld, 18) << "kept through the title screen";
}

// A figure alone on open ground in every world, so a step can only succeed.
void placeLoneFigure(int cell) {
    for (World& world : worlds) {
        world.fill(Empty);
        world[static_cast<std::size_t>(cell)] = Player;
    }
}

// Gives the lowest cell that holds the figure, or -1 where there is none.
int figureCell(int world) {
    for (int i = 0; i < cellCount; ++i)
        if (holdsPlayer(worlds[static_cast<std::size_t>(world)][static_cast<std::size_t>(i)]))
            return i;
    return -1;
}

TEST_F(InputStep, NoStepWhileTheSwitchIsLatched) {
    gameState = Playing;
    placeLoneFigure(2000);
    hold(SDLK_RIGHT);
    hold(SDLK_TAB);
    handleInput();
    handleInput();
    EXPECT_EQ(figureCell(0), 2000);
    hold(SDLK_TAB, false);
    handleInput();
    EXPECT_EQ(currentWorld, 1);
    // The latch is released before the arrow is read, so the step from 2000 to 2001 happens in the
    // world just switched to.
    EXPECT_EQ(figureCell(1), 2001) << "the released call steps at once";
}

TEST_F(InputStep, HeldArrowStepsInTheCallThatStartsTheGame) {
    hold(SDLK_UP);
    press(SDLK_a);
    handleInput();
    ASSERT_EQ(gameState, Playing);
    // A new game puts the figure under a cell of bare earth.
    EXPECT_EQ(figureCell(0), 2991);
}

TEST_F(InputStep, HeldSwitchKeyLatchesInTheCallThatStartsTheGame) {
    hold(SDLK_SPACE);
    press(SDLK_a);
    handleInput();
    EXPECT_EQ(gameState, Playing);
    EXPECT_EQ(currentWorld, 17);
}

TEST_F(InputStep, HeldKeysAreReadEvenWithNoEventWaiting) {
    gameState = Playing;
    ASSERT_EQ(pendingEvents(), 0);
    // A step that returned early on an empty queue would miss this key.
    hold(SDLK_SPACE);
    handleInput();
    EXPECT_EQ(currentWorld, 17);
}

} // namespace
} // namespace zorv::testing
