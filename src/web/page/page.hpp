// The browser platform layer, the part that runs on the page's own thread:
// C++ built into the page's module (phloxen-zorv.wasm), with the page's
// script beside it in emscripten libraries (the .js files of this folder).
// The browser calls it: main() at load, then the animation frames, key and
// gesture listeners it sets up. The game's own loop (game/game.hpp) runs
// inside it; the minimal floor page in bench/ uses the same presentation
// and audio path through the declarations below. The sound itself is made
// on the audio thread by worklet/, and the files served beside the module
// are in site/.
#pragma once

#include "game/game.hpp"

#include <atomic>
#include <cstdint>
#include <emscripten/emscripten.h>

namespace zorv {

// The page's clock in milliseconds since the page opened; wraps.
std::uint32_t readPageClock();

// Runs the function on every animation frame of the page until
// stopAnimationFrames. Returns at once; the browser calls back.
void runOnAnimationFrames(void (*frame)());
void stopAnimationFrames();

// The 640x480 words (0x00RRGGBB) that a frame is drawn into before
// presentFrame puts it on the canvas.
std::uint32_t* pageFrame();

// Converts the drawn frame into the canvas's byte order and puts it on the
// canvas. Called once per frame, after drawing.
void presentFrame();

// Marks the time a frame took, from its start (a reading of
// frameStartMoment) to now, as the performance measure "zorv-frame" with
// the ticks run so far as its detail, and its drawing, up to presentFrame,
// as "zorv-draw": what the page's tools read.
double frameStartMoment();
void measureFrame(double start);

// Marks the time from start (a reading of frameStartMoment) to now as the
// measure "zorv-ticks": a frame's ticks and what the worklet is then told,
// the longest a sound the game starts waits before it is sent.
void measureTicks(double start);

// What fills an audio buffer: signed 16-bit mono samples at the game's rate,
// with SDL's callback signature so that the synthesiser plugs in unchanged.
using AudioFill = void (*)(void* userData, std::uint8_t* stream, int byteLength);

// Opens Web Audio at the first key press or click on the page (browsers
// refuse sound before one). Where the page may run an audio worklet, the
// sound is made on the browser's audio thread by the module synth.wasm
// beside the page; elsewhere, or when the worklet fails, fill is called for
// every buffer on the page's thread. Until then, and when the browser
// refuses, the page says so on its status line.
void openAudioOnFirstGesture(AudioFill fill);

// From now on the game's effect starts and new noise tables are noted for
// the worklet (worklet_news.cpp), as long as one listens. Called once, when
// the page's audio is set up.
void relaySoundToWorklet();

// No worklet hears any more: nothing is noted or sent until the next one
// starts (zorvWorkletStarts).
void stopTellingWorklet();

// Sends the worklet what changed for the synthesiser since the last call:
// the shown world, the music, effect starts and a new noise table. Called
// once an animation frame, after the ticks.
void tellWorkletWhatChanged();

// Stops the sound for good.
void closeAudio();

// Replaces the page's status line under the canvas.
void sayOnPage(const char* line);

// Listens to the page's keyboard: key presses and releases go into the event
// queue that takeEvent reads, and the held keys are released when the page
// loses the focus.
void listenToKeys();

// What holds a key on the page, one bit each. The game sees a key held while
// any of them holds it: the first to take it presses it, the last to let go
// releases it (hands.cpp). Called by the keyboard's, the fingers' and the pads' code.
enum class Hand : std::uint8_t { keyboard = 1, pads = 2, fingers = 4 };
void pressKeyWith(Hand hand, int key);
void releaseKeyWith(Hand hand, int key);
void releaseKeysOf(Hand hand);
bool isKeyHeldBy(Hand hand, int key);

// Listens for gamepads where the browser has them: from the first that
// connects, the page names their controls on a line of its own.
void listenToPads();

// Reads the pads and holds and releases the game keys their controls stand
// for. Called at the start of every animation frame, before the frame's
// input is taken; returns at once while no pad is connected.
void readPads();

// Listens to fingers (and other pointers) on the page's touch controls and
// on the picture: each holds its control's key, through the same held keys
// and event queue as the keyboard. Called once at start-up.
void listenToTouches();

// The run kept in the tab (keep.cpp, keep.js). restoreKeptRun, at start-up,
// puts back the run the tab kept, if any and if it holds, and says whether
// it did (else the page starts anew); what a restore finds held is let go
// of, no hand holding it. keepRunWhenLeaving keeps the run whenever the page
// is hidden, frozen or left; forgetKeptRun drops it when the game ends.
bool restoreKeptRun();
void keepRunWhenLeaving();
void forgetKeptRun();

// The sound of a restored run: the first worklet to start takes up its
// clock and envelopes (worklet_news.cpp); the page's own synthesiser has
// them already.
void resumeSoundOfRun();

// Before a run is kept: the page's sound values set to where the worklet's
// synthesiser has got to, as it last reported, with the effect starts sent
// since. Nothing while the page's own synthesiser plays, or none.
void settleSoundForKeeping();

} // namespace zorv

// Called by the page's script, which the browser runs on the same thread.
extern "C" {
// A key went down or up: the browser's key code and key location.
EMSCRIPTEN_KEEPALIVE void zorvKeyDown(int browserKey, int location);
EMSCRIPTEN_KEEPALIVE void zorvKeyUp(int browserKey, int location);
// The page lost the focus: every held key is released.
EMSCRIPTEN_KEEPALIVE void zorvReleaseKeys();
// A finger came onto or left a touch control: the browser's key code of the
// key it stands for. A key is held while any finger or the keyboard holds it.
EMSCRIPTEN_KEEPALIVE void zorvFingerDown(int browserKey);
EMSCRIPTEN_KEEPALIVE void zorvFingerUp(int browserKey);
// The browser took the touches away: every key a finger holds is let go of.
EMSCRIPTEN_KEEPALIVE void zorvLiftFingers();
// A pad connected or disconnected: the pads are read from the next frame on,
// until none is left.
EMSCRIPTEN_KEEPALIVE void zorvPadsChanged();
// The page lost the focus: the pads let go of their keys, and each control
// held then counts again only once it has been let go.
EMSCRIPTEN_KEEPALIVE void zorvPadsLetGo();
// Fills count samples as floats for Web Audio; returns where they are.
EMSCRIPTEN_KEEPALIVE float* zorvFillAudio(int count);
// The audio worklet starts: returns where its starting values lie (the
// shown world, the music flag and the noise table's address, as 32-bit
// words), and from now on every change is sent to it.
EMSCRIPTEN_KEEPALIVE void* zorvWorkletStarts();
// The worklet is gone: the page's own synthesiser takes over.
EMSCRIPTEN_KEEPALIVE void zorvWorkletStops();
// Where the worklet's synthesiser has got to: its clock and envelopes after
// it applied every change up to the numbered one.
EMSCRIPTEN_KEEPALIVE void zorvWorkletReports(std::uint32_t change, std::int32_t clock,
                                             std::int32_t explosion, std::int32_t rumble,
                                             std::int32_t chime);
// The page is hidden, frozen or left: keeps the run and returns where the
// text to store is, or null once the game has ended.
EMSCRIPTEN_KEEPALIVE const char* zorvKeepRun();
}

// The page's script, in the emscripten libraries of this folder, each beside
// the C++ that calls it; for that C++ alone.
extern "C" {
// video.js: puts the width x height image whose canvas bytes lie at bytes
// on the canvas, every frame.
void putOnCanvas(const std::uint32_t* bytes, int width, int height);
// video.js: the measures of a frame (start to end, drawn up to drawn) with
// the ticks run so far, and of its ticks, in the page clock's milliseconds.
void markFrame(double start, double drawn, double end, std::uint32_t ticks);
void markTicks(double start, double end);
// video.js: asks the browser for full screen, or out of it.
void switchFullscreen();
// audio.js: from the first gesture on the page on, plays the sound at rate
// samples a second in the worklet or, in buffers of bufferLength samples,
// through zorvFillAudio; both join startUpFrames after a fresh context
// starts, and the page says so where none has started patience ms after
// its gesture.
void startAudioOnGesture(int rate, int bufferLength, int startUpFrames, int patience);
// audio.js: closes the page's sound.
void stopPageAudio();
// audio.js: posts to the worklet what changed, the change's number first:
// the world and the music where not -1, the 65,536 entries at noise where
// not null, and effectCount triples (effect, start, ifSilent) at effects.
void postToWorklet(std::uint32_t number, int world, int music,
                   const std::atomic<std::int16_t>* noise, const std::int32_t* effects,
                   int effectCount);
// pads.js: the controls held on every connected pad together, one bit
// each: a pad's first buttons by their index (standard of them with the
// standard mapping, other without), then the left stick's four directions
// from firstStick on; or -1 with no pad connected.
int readPadControls(int standard, int other, int firstStick);
// pads.js: tells zorvPadsChanged of pads that come and go, once.
void listenToPadEvents();
// touch.js: holds the keys of the touch controls under each finger, once.
void listenToPageTouches();
// keys.js: forwards the page's keys to zorvKeyDown and zorvKeyUp, once.
void listenToPageKeys();
// keep.js: keeps the run (the length characters of text that zorvKeepRun
// writes) in the tab whenever the page is hidden, frozen or left, once.
void keepInTabWhenLeaving(int length);
// keep.js: fills into (capacity bytes) with what the tab kept and returns
// its length, or -1 when nothing there reads as a kept run (removing it).
int loadKeptFromTab(std::uint8_t* into, int capacity);
// keep.js: removes what the tab kept.
void forgetKeptInTab();
}
