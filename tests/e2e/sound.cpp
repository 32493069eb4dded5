/*
 * Reads a file of raw 16-bit samples, reduces it to one channel from the first sound on, and
 * compares it with music made by the game's own synthesise. An index into Capture::samples doubles
 * as the sample clock, since the capture begins where the music begins, at clock 0. The reference
 * is made by setting the synthesiser's global variables, which are not put back, so nothing else
 * may be synthesising meanwhile.
 */
#include "sound/sound.hpp"

#include "common/common.hpp"
#include "e2e.hpp"

#include <algorithm>
#include <cstring>

namespace zorv::e2e {

namespace {
// Samples asked of synthesise in one call, and the grid on which firstBlockOfMusic searches.
constexpr int bufferSamples = 512;
// Music starts at sample clock 0 with 64 samples of its lowest value and
// then rises: the length of that first run in the file tells how many
// channels each sample was written to.
constexpr std::int16_t firstMusicValue = -8192;
constexpr std::int16_t secondMusicValue = -8160;
constexpr std::size_t firstRunLength = 64;
constexpr int mostChannels = 8;

// An odd last byte, half a sample still being written, is dropped: 5 bytes give 2 samples.
std::vector<std::int16_t> samplesIn(const std::string& bytes) {
    std::vector<std::int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

// 0 when the file does not yet hold the first rise of the music.
int channelsOfMusic(const std::vector<std::int16_t>& raw, std::size_t start) {
    // In a stereo file each value appears twice, so the first run is 128 long and 128 / 64 gives 2
    // channels.
    std::size_t run = 0;
    while (start + run < raw.size() && raw[start + run] == firstMusicValue) ++run;
    // A run that reaches the end of the file may still be growing, so it says nothing about the
    // channels yet.
    if (start + run >= raw.size() || raw[start + run] != secondMusicValue) return 0;
    if (run % firstRunLength != 0) return 0;
    const auto channels = static_cast<int>(run / firstRunLength);
    // The silence before the music consists of whole frames, so its length must be a multiple of
    // the channel count.
    if (channels > mostChannels || start % static_cast<std::size_t>(channels) != 0) return 0;
    return channels;
}
} // namespace

Capture readCapture(const std::string& path) {
    const std::vector<std::int16_t> raw = samplesIn(readFile(path));
    // The device plays silence until the game unpauses it.
    const auto first = std::find_if(raw.begin(), raw.end(), [](std::int16_t s) { return s != 0; });
    Capture capture;
    const auto start = static_cast<std::size_t>(first - raw.begin());
    capture.channels = channelsOfMusic(raw, start);
    // With 0 channels the samples stay empty; the caller can read the file again once it has
    // grown.
    if (capture.channels == 0) return capture;
    // Keeps the first channel of each frame.
    for (std::size_t i = start; i < raw.size(); i += static_cast<std::size_t>(capture.channels))
        capture.samples.push_back(raw[i]);
    return capture;
}

std::vector<std::int16_t> synthesisedMusic(std::int32_t t, std::size_t count, std::int32_t world,
                                           bool music) {
    // Set once only: the blocks below follow on from each other because synthesise moves the clock
    // along itself.
    sampleClock = t;
    currentWorld = world;
    musicOn = music ? 1 : 0;
    // With all three envelopes at zero no effect mixes into the music.
    explosionEnvelope = 0;
    rumbleEnvelope = 0;
    chimeEnvelope = 0;
    std::vector<std::int16_t> samples(count);
    for (std::size_t done = 0; done < count;) {
        // The last block may be short: 1300 samples are made as 512, 512 and 276.
        const auto n = std::min<std::size_t>(bufferSamples, count - done);
        // The length is in bytes, two for each sample.
        synthesise(nullptr, reinterpret_cast<std::uint8_t*>(samples.data() + done),
                   static_cast<int>(2 * n));
        done += n;
    }
    return samples;
}

// Uses from both as index and as clock. A stretch that runs past the end of the capture counts as
// not playing.
bool playsMusic(const Capture& capture, std::size_t from, std::size_t count, std::int32_t world) {
    if (from + count > capture.samples.size()) return false;
    const std::vector<std::int16_t> expected =
        synthesisedMusic(static_cast<std::int32_t>(from), count, world, true);
    return std::equal(expected.begin(), expected.end(),
                      capture.samples.begin() + static_cast<std::ptrdiff_t>(from));
}

// Looks at [from, to), cut to the length of the capture; a from beyond the end gives 0.
std::size_t longestSilence(const Capture& capture, std::size_t from, std::size_t to) {
    std::size_t longest = 0;
    std::size_t run = 0;
    for (std::size_t i = from; i < std::min(to, capture.samples.size()); ++i) {
        run = capture.samples[i] == 0 ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

std::optional<std::size_t> firstBlockOfMusic(const Capture& capture, std::size_t from,
                                             std::size_t length, std::int32_t world) {
    const std::size_t grid = bufferSamples;
    // Starts at the first multiple of 512 not below from, so 1000 becomes 1024 and 1024 stays.
    for (std::size_t at = (from + grid - 1) / grid * grid; at + length <= capture.samples.size();
         at += grid)
        if (playsMusic(capture, at, length, world)) return at;
    return std::nullopt;
}

} // namespace zorv::e2e
