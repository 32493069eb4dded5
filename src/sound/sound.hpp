// The synthesiser: music from the sample clock and the shown world, and three
// effects driven by count-down envelopes that the game thread starts by
// storing a value. synthesise runs on SDL's audio thread; everything it shares
// with the game thread is atomic and no lock is taken.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

namespace zorv {

inline constexpr int sampleRate = 44100;
inline constexpr int noiseTableSize = 65536;
// The length of the pieces in which the platform layers ask synthesise for
// sound: each piece takes the shared values once, at its start, so this is
// also the grain on which an effect start is heard.
inline constexpr int synthesisSamples = 512;

// Samples produced since start-up; only the audio thread writes it. Wraps.
extern std::atomic<std::int32_t> sampleClock;

// Samples still to play of each effect, which is also its amplitude; 0 or less
// is silent. Started by the explosion primitives (explosion), a rock starting
// to fall (rumble) and a scored link (chime); never above 65536.
extern std::atomic<std::int32_t> explosionEnvelope;
extern std::atomic<std::int32_t> rumbleEnvelope;
extern std::atomic<std::int32_t> chimeEnvelope;

// Smoothed noise read backwards by the effects, indexed by the low 16 bits of
// an envelope. Rebuilt by every new game while the audio thread may be
// reading it: entries are atomic, read and written whole.
extern std::array<std::atomic<std::int16_t>, noiseTableSize> noiseTable;

// The audio callback: fills the first byteLength / 2 signed 16-bit samples of
// stream (an odd last byte is left alone) and advances the clock and the
// envelopes. userData is ignored.
void synthesise(void* userData, std::uint8_t* stream, int byteLength);

// Rebuilds the noise table from 65,536 random draws. Called by newGame before
// it draws the worlds.
void generateNoiseTable();
// The generator's state from which the table in use was drawn: seeded with
// it, generateNoiseTable builds the same table again.
extern std::uint32_t noiseTableSeed;

// How the game starts an effect: a store of its envelope's start value, which
// wins over the synthesiser's count-down, or (startEffectIfSilent) a start
// that takes only while the effect is silent. Called by the world.
void startEffect(std::atomic<std::int32_t>& envelope, std::int32_t start);
void startEffectIfSilent(std::atomic<std::int32_t>& envelope, std::int32_t start);

// Where the synthesiser runs in a memory of its own (a browser's audio
// worklet) rather than reading the values above, the platform layer is told
// of every effect start and every new noise table here and passes them on.
// Both stay null on the desktop. ifSilent says which of the two starts it was.
struct SoundRelay {
    void (*effectStarted)(const std::atomic<std::int32_t>& envelope, std::int32_t start,
                          bool ifSilent);
    void (*noiseTableRebuilt)();
};
extern SoundRelay soundRelay;

} // namespace zorv
