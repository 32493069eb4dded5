// The game in a real window, driven as a player drives it: a virtual X
// server with a window manager, real key events (xdotool), real screenshots
// (xwd) and the sound SDL's disk audio driver writes to a file. One file per
// concern: processes, the X session, pictures, the captured sound. Not part
// of the game.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace zorv::e2e {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Millis = std::chrono::milliseconds;

// Polls until done() holds or the time is up; returns whether it held. The
// condition is tried once more at the deadline, so a slow last poll counts.
template <typename Condition> bool waitUntil(Condition done, Millis timeout, Millis pause = 20ms) {
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
        if (done()) return true;
        std::this_thread::sleep_for(pause);
    }
    return done();
}

// ---- main.cpp: the command line of every real-window test program ----

// The game under test, and how many times slower than release it runs (the
// sanitizer build's), from the command line: PROGRAM GAME [SLOWNESS].
extern std::string gamePath;
extern int slowness;

// ---- processes.cpp: children that die with this program ----

// An environment as NAME=value entries.
using Environment = std::vector<std::string>;

// This program's environment less the named variables, with the given
// entries added.
Environment environmentWith(const std::vector<std::string>& removed, const Environment& added);

// Where a child's standard streams go: files (empty: /dev/null), and one
// descriptor of ours handed over as its descriptor 3 (-1: none).
struct Streams {
    std::string out;
    std::string err;
    int third = -1;
};

// Starts a program (looked up in PATH) with its arguments. The child is
// killed when this program ends, however it ends, so no X server outlives a
// crashed or timed-out test.
pid_t startProcess(const std::vector<std::string>& argv, const Environment& env,
                   const Streams& streams = {});

// The exit status (128 + the signal for a killed child) once the child has
// ended, or nothing while it still runs at the timeout.
std::optional<int> waitForExit(pid_t pid, Millis timeout);

// How a child ended: by itself with an exit code, or killed by a signal.
struct Ending {
    bool exited = false;
    int code = -1;  // when it exited
    int signal = 0; // when a signal killed it
    bool coreDumped = false;
};

// How the child ended, or nothing while it still runs at the timeout.
std::optional<Ending> waitForEnding(pid_t pid, Millis timeout);

// Ends a child of ours that may still run: SIGTERM, SIGKILL after a grace
// time, then reaps it.
void stopProcess(pid_t pid);

// What a command printed on its standard output, and its exit status (-1 if
// it had to be killed at the timeout).
struct Finished {
    int status = -1;
    std::string out;
};
Finished runCommand(const std::vector<std::string>& argv, const Environment& env, Millis timeout);

// A whole file, or empty when it cannot be read.
std::string readFile(const std::string& path);

// ---- pictures.cpp: screenshots and the pixels the game draws ----

// Pixels as 0x00RRGGBB words, row by row.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t at(int x, int y) const {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
    }
    bool empty() const { return pixels.empty(); }
};

// Reads a dump in xwd's format (a true-colour image of 24 or 32 bits a
// pixel, either byte order); an empty picture when it is not one.
Picture readXwd(const std::string& bytes);

// Marks the pixels of a layer that the game's drawing left alone: no colour
// the game draws has bits in the top byte.
inline constexpr std::uint32_t untouched = 0xFF000000;

// A 640x480 layer with what draw() puts into the game's frame, the rest
// untouched: the expected pixels of a text, drawn by the game's own font.
Picture drawnByGame(const std::function<void()>& draw);

// The pixels of the layer that the picture does not show as drawn; the
// picture may be larger (a screenshot of the whole screen) and is then read
// from its top-left corner.
int pixelsDifferentFrom(const Picture& shot, const Picture& layer);

// How many pixels in the rectangle [x0, x1) x [y0, y1) have the colour.
int countColour(const Picture& shot, std::uint32_t colour, int x0, int y0, int x1, int y1);

// Pixels outside the layer that are not the switch static: every pixel i of
// one frame of static holds the same seed XOR 13 i (only its low 24 bits
// reach the screen).
int pixelsNotStatic(const Picture& shot, const Picture& layer);

// The frame of the given size that a nearest-neighbour scaling onto the
// screen came from, each pixel read at the middle of the screen pixels that
// show it.
Picture unscaled(const Picture& screen, int width, int height);

// Screen pixels that show none of the frame pixels a nearest-neighbour
// scaling could have taken them from (rounding down or to the nearest): any
// smoothing between pixels, or a picture placed or scaled otherwise, shows
// up here.
int pixelsNotNearest(const Picture& screen, const Picture& frame);

// How far the world view below the HUD moved from one picture to the next
// along one axis: the offset at which the two agree best, and the share of
// compared pixels that agree there.
enum class Axis { Across, Down };
struct Shift {
    int offset = 0;
    double agreement = 0;
};
Shift viewShift(const Picture& before, const Picture& after, Axis axis);

// What the checks look for, drawn by the game's own font: the title, the HUD
// of a new game and a world's name over the switch static; and whether a
// window-sized picture shows it.
const Picture& titleLayer();
const Picture& hudLayer();
Picture worldNameLayer(const char* name);
bool isWindowSized(const Picture& p);
bool showsTitle(const Picture& p);
bool showsHud(const Picture& p);
bool showsStaticWith(const Picture& p, const Picture& name);

// Writes a picture to a PNG file, for a look at a failed check.
void savePicture(const std::string& path, const Picture& picture);

// ---- session.cpp: the X server, its window manager, keys and shots ----

struct XSession {
    pid_t server = -1;
    pid_t windowManager = -1;
    std::string display; // ":N", empty when the session did not start
    std::string problem; // why it did not
};

// Xvfb on a display number it finds free itself, a screen of the given size
// at 24 bits, with openbox managing it (full-screen requests need a window
// manager).
XSession startXSession(const std::string& logFolder, int width = 1024, int height = 768);
void stopXSession(XSession& session);

// The visible top-level window that belongs to the process, if it has one.
std::optional<unsigned long> windowOf(const std::string& display, pid_t pid);

// Gives the window the keyboard focus; false when it cannot get it.
bool focusWindow(const std::string& display, unsigned long window);

// Real key events through the X server's test extension, to the window with
// the focus; key names as X spells them (a, Tab, Return, Escape, Right, m).
bool pressKey(const std::string& display, const std::string& key);
bool holdKey(const std::string& display, const std::string& key);
bool releaseKey(const std::string& display, const std::string& key);

// The contents of the window, or of the whole screen; empty on failure.
Picture shootWindow(const std::string& display, unsigned long window);
Picture shootScreen(const std::string& display);

// ---- sound.cpp: the sound the disk audio driver wrote ----

// One channel of the captured sound, from the first sample of music on, so
// that sample t is the one the synthesiser made at sample clock t. The
// device may be opened with more channels than the game asks for; SDL then
// writes the same sample to each.
struct Capture {
    int channels = 0; // 0 until the music has begun
    std::vector<std::int16_t> samples;
};
Capture readCapture(const std::string& path);

// What the game's synthesiser makes from sample clock t on for the shown
// world and the music switch, with no effect sounding.
std::vector<std::int16_t> synthesisedMusic(std::int32_t t, std::size_t count, std::int32_t world,
                                           bool musicOn);

// Whether the capture holds exactly that music at [from, from + count).
bool playsMusic(const Capture& capture, std::size_t from, std::size_t count, std::int32_t world);

// The longest run of silent (zero) samples within [from, to).
std::size_t longestSilence(const Capture& capture, std::size_t from, std::size_t to);

// The first block of the given length at or after from, on the buffer
// grid, that holds exactly the music of the world; nothing if none does.
std::optional<std::size_t> firstBlockOfMusic(const Capture& capture, std::size_t from,
                                             std::size_t length, std::int32_t world);

// ---- sound_server.cpp: a real sound server and what reaches it ----

// A private PulseAudio server with one null sink standing in for the sound
// card, in a folder of its own so that it meets no other server on the
// machine.
struct SoundServer {
    pid_t pid = -1;
    std::string home;
    Environment clientEnvironment; // what a program needs to play into it
    std::string problem;           // why it did not start
};
SoundServer startSoundServer();
// Kills it at once, as a crash would, and leaves its folder.
void killSoundServer(SoundServer& server);
// Ends it if it still runs and removes its folder.
void stopSoundServer(SoundServer& server);

// This program's environment less the named variables, made to play into
// the server through SDL's PulseAudio driver, with the entries added.
Environment clientOf(const SoundServer& server, const std::vector<std::string>& removed,
                     const Environment& added);

// Everything the sink plays, recorded from its monitor by parec, with when
// each block of it reached us.
struct Recorder {
    pid_t pid = -1;
    int fd = -1;
    std::thread reader;
    std::mutex guard;
    std::vector<std::int16_t> samples;
    std::vector<std::pair<std::size_t, Clock::time_point>> arrivals; // samples so far, when
    std::atomic<bool> stopping{false};
    // Stops listening if a failed check left it running.
    ~Recorder();
};
// Null when no recording began.
std::unique_ptr<Recorder> listen(const SoundServer& server);
std::vector<std::int16_t> heardSoFar(Recorder& recorder);
void stopListening(Recorder& recorder);

// When the sink took sample i of the recording, on this program's clock.
Clock::time_point sinkTimeOf(Recorder& recorder, std::size_t sample);

// A sample of the game's as the sink takes it. The server's stream has two
// channels; SDL widens the game's one in floating point, and brings it back
// to 16 bits scaled by one step less than it took it apart with: a sample
// beyond half of full scale arrives one step nearer zero. The music never
// reaches that far, the effects do.
std::int16_t asTheSinkTakesIt(std::int16_t sample);

// Where the recording's first sound is: the silence before it is the
// sink's, before anything played.
std::size_t firstSound(const std::vector<std::int16_t>& heard);

// The sample clock of the recording's first sound: where its first stretch
// lies in the first second of what the synthesiser made from clock 0.
std::optional<std::size_t> clockOfFirstSound(const std::vector<std::int16_t>& heard,
                                             const std::vector<std::int16_t>& made);

// Silence that the server played because it had no sound: where it began in
// the sound heard, in samples from the first sound, and how long it was.
struct Gap {
    std::size_t at = 0;
    std::size_t samples = 0;
};

// The recording against what the synthesiser made from clock 0, over count
// samples from the clock of the first sound: every sample heard must be the
// synthesiser's, in order, with no drift. Silence the server put in, after
// which the sound goes on from the very sample where it stopped, is a gap;
// anything else that differs is wrong.
struct Hearing {
    std::size_t clock = 0; // of the first sound
    std::vector<Gap> gaps;
    std::string wrong; // empty when every sample heard is explained
};
Hearing hear(const std::vector<std::int16_t>& heard, const std::vector<std::int16_t>& made,
             std::size_t count);

// The gaps in words, for a failure: where and how long, and why.
std::string describeGaps(const Hearing& hearing);

// ---- stalls.cpp: the machine's cores standing still ----

// A virtual machine's host may stop one of its cores for a while, and then
// whatever that core runs stands still, the sound server's clock too. A
// thread held to every core at the highest real-time priority, which nothing
// in the machine holds off for long, sleeps a little at a time and notes
// each wake-up that came far late: the core stood still from when it slept
// to when it woke.
struct Stall {
    int core = 0;
    Clock::time_point from, to;
};
struct StallWatch {
    std::vector<std::thread> threads;
    std::vector<std::vector<Stall>> found; // a list for each core's thread
    std::atomic<bool> stopping{false};
    ~StallWatch();
};
std::unique_ptr<StallWatch> watchForStalls();
// Every core's stalls so far; the watch stops.
std::vector<Stall> stopWatching(StallWatch& watch);

// Where every gap heard began within a stall of a core at least as long as
// the gap, the words for it: no buffering of the game could have filled it.
// Otherwise empty.
std::string stallBehind(const std::vector<Gap>& gaps, Recorder& recorder,
                        const std::vector<Stall>& stalls);

// Processes that keep a core each busy, as a build in the background does.
std::vector<pid_t> startBusyProcesses(int count);
void stopBusyProcesses(std::vector<pid_t>& busy);

} // namespace zorv::e2e
