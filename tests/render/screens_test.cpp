/*
 * Draws the title pages, the score bar, the death notice and the world switch static into the
 * fixture's frame and reads the pixels back. Title tests go through one helper that sets the tick,
 * clears, reseeds and draws, then returns a copy, so two pages can be compared while the frame
 * still holds the last one. Texts are looked up in the font table at their expected places, and
 * other checks make sure that nothing lies outside them. The game values that steer the drawing
 * are globals, set before each call.
 */
#include "frame_fixture.hpp"

#include <vector>

namespace zorv {
namespace {

using drawtest::untouched;

constexpr std::uint32_t white = 0xFFFFFF;
constexpr std::uint32_t hudColour = 0xFFFFCC;

class ScreenTest : public drawtest::FrameTest {
  protected:
    // Clearing and reseeding make the picture depend on the tick and the globals alone, not on
    // what was drawn before.
    std::vector<std::uint32_t> titleFrame(int ticks) {
        tickCount = ticks;
        clear();
        seedRandom(1);
        drawTitlePage();
        return {frame(), frame() + screenPixels};
    }

    // Nothing outside the rectangle differs from `untouched`.
    bool onlyInside(int x0, int y0, int x1, int y1) {
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                if ((x < x0 || x >= x1 || y < y0 || y >= y1) && pixel(x, y) != untouched)
                    return false;
        return true;
    }
};

struct PageCase {
    int ticks;
    int shows; // the tick count of the page it shows; 140 shows the title alone
};

// Pages of 150 ticks whose last 10 show the title alone, six pages round.
// Page 2 is compared at ticks of the same darkening pulse, as its example
// cords are dimmed.
TEST_F(ScreenTest, TitlePagesFollowTheTickCount) {
    // Tick 289 is 150 + 139, the last tick of page 1 with its lines, and 299 is 150 + 149, title
    // alone. At 900 the round starts again, so 1050 shows page 1. Page 2 is compared at 428 and
    // 300, which lie 128 ticks or four pulses of 32 apart.
    const PageCase cases[] = {{0, 0},     {139, 0},   {140, 140}, {149, 140}, {150, 150},
                              {289, 150}, {299, 140}, {428, 300}, {450, 450}, {600, 600},
                              {750, 750}, {899, 140}, {900, 0},   {1050, 150}};
    for (const PageCase& c : cases)
        EXPECT_TRUE(titleFrame(c.ticks) == titleFrame(c.shows)) << "tick " << c.ticks;
    const int distinct[] = {0, 140, 150, 300, 450, 600, 750};
    for (int a : distinct)
        for (int b : distinct)
            if (a < b) {
                // The two calls may run in either order, which is harmless as each redraws from
                // scratch and returns its own copy.
                EXPECT_TRUE(titleFrame(a) != titleFrame(b)) << a << " and " << b;
            }
}

TEST_F(ScreenTest, TitleStandsAloneAtTheEndOfAPage) {
    titleFrame(145);
    expectShadowText(28, 48, "PHLOXEN@ZORV", 6, white);
    // The white copy stands two pixels up and left at scale 6, hence 26 and 46. Twelve glyphs of 8
    // * 6 = 48 pixels and a height of 5 * 6 = 30 give the far edges.
    EXPECT_TRUE(onlyInside(26, 46, 28 + 12 * 48, 48 + 30));
}

struct TitleLine {
    int page;
    int x, y;
    const char* text;
};

TEST_F(ScreenTest, PagesShowTheirLines) {
    const TitleLine lines[] = {
        {1, 48, 250, "INTERDIMENSIONAL@BRIDGE@IS@BROKEN:"},
        {1, 32, 270, "THE@THREE@WORLDS@ARE@DRIFTING@APART"},
        {2, 112, 230, "TO@RECONNECT@THE@WORLDS"},
        {2, 144, 250, "BRING@PHLOXEN@CORDS"},
        {2, 48, 310, "TO@THE@SAME@POSITION@IN@EACH@WORLD"},
        {3, 208, 240, "BUT@BEWARE:"},
        {3, 16, 260, "DIFFERENCES@BETWEEN@CONNECTING@WORLDS"},
        {3, 96, 280, "MAY@CAUSE@FATAL@EXPLOSIONS"},
        {4, 48, 240, ">@ARROW@KEYS@TO@MOVE@AROUND"},
        {4, 48, 260, ">@TAB@KEY@TO@SWITCH@WORLD"},
        {4, 48, 280, ">@ENTER@TO@TOGGLE@FULLSCREEN"},
        {4, 48, 300, ">@M@TO@TOGGLE@MUSIC"},
        {4, 48, 320, ">@ESC@TO@QUIT"},
        {5, 96, 220, "HIGH@SCORE@SINCE@STARTUP"},
    };
    for (const TitleLine& line : lines) {
        // The first tick of the page, well before its last 10 ticks hide the lines.
        titleFrame(150 * line.page);
        expectShadowText(28, 48, "PHLOXEN@ZORV", 6, white);
        expectShadowText(line.x, line.y, line.text, 2, white);
    }
}

// The credit lines fill their places: 9 and 25 glyphs, centred.
TEST_F(ScreenTest, CreditsFitTheirPlaces) {
    titleFrame(0);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            // The title ends above row 100 and is left out.
            if (y < 100 || pixel(x, y) == untouched) continue;
            // The white copy starts one pixel before 224 and 250, and the black shadow ends at row
            // 259, since five glyph rows at scale 2 take 10 pixels.
            const bool author = x >= 223 && x < 224 + 9 * 16 && y >= 249 && y < 260;
            const bool occasion = x >= 111 && x < 112 + 25 * 16 && y >= 279 && y < 290;
            ASSERT_TRUE(author || occasion) << x << "," << y;
        }
    int lit = 0;
    // Row 282 is three below the white copy's top at 279, so it cuts glyph row 1 at scale 2; row
    // 252 does the same for the upper line. The first and last cells of both lines are added up.
    for (int x = 112; x < 112 + 16; ++x) lit += pixel(x, 282) == white;
    for (int x = 112 + 24 * 16; x < 112 + 25 * 16; ++x) lit += pixel(x, 282) == white;
    for (int x = 224; x < 224 + 16; ++x) lit += pixel(x, 252) == white;
    for (int x = 224 + 8 * 16; x < 224 + 9 * 16; ++x) lit += pixel(x, 252) == white;
    EXPECT_GT(lit, 0);
}

// The four example cords are tiles of a cord on which two worlds agree,
// drawn in their order (each takes its colour and rows from the generator).
TEST_F(ScreenTest, GoalPageShowsFourCordsOfTwoWorlds) {
    // The order is that of drawing, not left to right: another order would hand each cord
    // different random numbers.
    const int columns[] = {256, 208, 304, 352};
    tickCount = 300;
    // Copied before the clear, because the reference tiles go into the same frame. The seed must
    // match the one in titleFrame, and tickCount must stay at 300 for the same dimming.
    const std::vector<std::uint32_t> page = titleFrame(300);
    clear();
    seedRandom(1);
    for (int x : columns) drawTile(x, 265, Cord, 2);
    for (int x : columns)
        for (int y = 265; y < 297; ++y)
            for (int sx = x; sx < x + 32; ++sx)
                ASSERT_EQ(page[static_cast<std::size_t>(y * 640 + sx)], pixel(sx, y))
                    << sx << "," << y;
}

TEST_F(ScreenTest, HighScoreHasSixDigitsAtLeast) {
    highScore = 42;
    titleFrame(750);
    expectShadowText(96, 260, "000042", 8, white);
    // Seven digits must all appear: six is a minimum width, not a limit.
    highScore = 1234567;
    titleFrame(750);
    expectShadowText(96, 260, "1234567", 8, white);
}

TEST_F(ScreenTest, HudShowsTheScoreOnABlackBar) {
    for (GameState state : {GameState::Playing, GameState::Linked})
        for (int cords : {0, 12, 345}) {
            gameState = state;
            cordsLinked = cords;
            clear();
            drawHud();
            const std::string score = std::to_string(cords) + "@CORDS@CONNECTED";
            // The bar's texts have no shadow, so they are looked for exactly at the given place,
            // with no lift.
            expectText(6, 7, score.c_str(), 2, hudColour);
            expectText(445, 7, "PHLOXEN@ZORV", 2, hudColour);
            for (int y = 0; y < 32; ++y)
                for (int x = 0; x < 640; ++x)
                    ASSERT_TRUE(pixel(x, y) == 0 || pixel(x, y) == hudColour) << x << "," << y;
            EXPECT_TRUE(onlyInside(0, 0, 640, 32));
        }
    // On the title screen the bar must not be drawn at all.
    gameState = GameState::Title;
    clear();
    drawHud();
    EXPECT_EQ(countNot(untouched), 0);
}

TEST_F(ScreenTest, DeathNoticeHasTwoLines) {
    drawDeathNotice();
    // At scale 2 the white copy is one pixel up and left, so the lines are looked for from (99,
    // 199) and (119, 299).
    expectShadowText(100, 200, "YOU@ARE@DEAD@IN@THIS@WORLD", 2, white);
    expectShadowText(120, 300, "PRESS@ESC@TO@END@GAME", 2, white);
}

// Each static frame is the pixel index times 13 under a seed that moves on by
// a fixed step every frame, with the name of the world switched to on top.
TEST_F(ScreenTest, SwitchStaticMovesOnEveryFrame) {
    staticSeed = 0;
    const char* names[] = {"RED@WORLD", "GREEN@WORLD", "BLUE@WORLD"};
    for (int frameNumber = 0; frameNumber < 3; ++frameNumber) {
        // Kept before drawing, since the call uses the old seed for its pixels and then moves it
        // on.
        const std::uint32_t seed = staticSeed;
        currentWorld = 16 + frameNumber;
        clear();
        drawSwitchStatic();
        EXPECT_EQ(staticSeed, seed + 1215747u);
        for (int i = 0; i < screenPixels; ++i) {
            const int y = i / 640;
            // The name is asked for at row 230 in scale 6: its copy starts at 228 and its shadow
            // ends at 259.
            if (y >= 228 && y < 260) continue; // the name
            ASSERT_EQ(frame()[i], seed ^ (13u * static_cast<std::uint32_t>(i))) << i;
        }
        expectShadowText(70, 230, names[frameNumber], 6, white);
    }
    // The third frame used the seed after two steps, and pixel 1 mixes in 13 * 1.
    EXPECT_EQ(pixel(1, 0), 13u ^ (2 * 1215747u));

    // The step wraps at 32 bits: 0xFFFFFFFF + 1215747 leaves 1215746. Pixel 0 shows the bare seed,
    // as its index adds nothing.
    staticSeed = 0xFFFFFFFFu;
    drawSwitchStatic();
    EXPECT_EQ(staticSeed, 1215746u);
    EXPECT_EQ(pixel(0, 0), 0xFFFFFFFFu);
}

} // namespace
} // namespace zorv
