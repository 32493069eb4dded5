// What the browser test expects to see and hear, made by the game's own
// code: the layers of text that its screens draw (the rest of each layer
// untouched), its synthesiser's music for each world from the first sample
// on, and a stretch of sound in which the game starts and restarts every
// effect, switches worlds, stops the music and rebuilds the noise table
// between render quanta, as the audio worklet must reproduce it from the
// page's messages. Built for node with the web build and run before the test.
//
//     zorv-web-reference FOLDER

#include "common/common.hpp"
#include "render/render.hpp"
#include "sound/sound.hpp"

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {
using namespace zorv;

// No colour the game draws has bits in the top byte.
constexpr std::uint32_t untouched = 0xFF000000u;
constexpr std::uint32_t white = 0xFFFFFF;
constexpr std::uint32_t hudColour = 0xFFFFCC;
constexpr int hudHeight = 32;
constexpr int bufferSamples = 512;
// Long enough for every stretch of play the test listens to.
constexpr int musicSeconds = 40;

constexpr int at(int x, int y) { return y * screenWidth + x; }

std::vector<std::uint32_t> drawnByGame(const std::function<void()>& draw) {
    std::vector<std::uint32_t> layer(static_cast<std::size_t>(screenPixels), untouched);
    framePixels = layer.data();
    draw();
    return layer;
}

template <typename T> bool writeFile(const std::string& path, const std::vector<T>& data) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) {
        std::perror(path.c_str());
        return false;
    }
    const bool whole = std::fwrite(data.data(), sizeof(T), data.size(), out) == data.size();
    return std::fclose(out) == 0 && whole;
}

std::vector<std::int16_t> musicOf(std::int32_t world) {
    sampleClock = 0;
    currentWorld = world;
    musicOn = 1;
    explosionEnvelope = 0;
    rumbleEnvelope = 0;
    chimeEnvelope = 0;
    std::vector<std::int16_t> samples(static_cast<std::size_t>(musicSeconds) * sampleRate);
    for (std::size_t done = 0; done < samples.size(); done += bufferSamples)
        synthesise(nullptr, reinterpret_cast<std::uint8_t*>(samples.data() + done),
                   2 * bufferSamples);
    return samples;
}

struct Layer {
    const char* name;
    std::function<void()> draw;
};

// One thing the game does to the sound at the start of a render quantum:
// what, to which effect (0 explosion, 1 rumble, 2 chime) and with what.
enum class Act { World, Music, Store, StartIfSilent, NoiseTable };
struct Change {
    int quantum;
    Act act;
    int effect;
    std::int32_t value;
};
constexpr int quantum = 128;
constexpr int scenarioQuanta = 1200;
constexpr std::int32_t loudBang = 0xFFFF;
constexpr std::int32_t quietBang = 0x8000;
// clang-format off
constexpr Change scenario[] = {
    {10,  Act::Store,         0, loudBang},
    {12,  Act::StartIfSilent, 0, quietBang},  // a bang sounds: no start
    {20,  Act::Store,         1, 0x10000},
    {30,  Act::World,         0, 1},
    {40,  Act::NoiseTable,    0, 2},          // while the bang sounds
    {50,  Act::Store,         2, 0x10000},
    {60,  Act::Store,         1, 0x10000},    // restarted
    {300, Act::Music,         0, 0},
    {600, Act::StartIfSilent, 0, quietBang},  // the bang is over: it starts
    {610, Act::Store,         0, loudBang},   // and a store wins over it
    {620, Act::World,         0, 16 + 2},     // the switch latch
    {620, Act::Music,         0, 1},
    {900, Act::World,         0, 2},
};
// clang-format on

std::atomic<std::int32_t>& envelopeOf(int effect) {
    if (effect == 0) return explosionEnvelope;
    return effect == 1 ? rumbleEnvelope : chimeEnvelope;
}

void rebuildNoiseTable(std::uint32_t seed) {
    seedRandom(seed);
    generateNoiseTable();
}

void act(const Change& change) {
    switch (change.act) {
    case Act::World:
        currentWorld = change.value;
        break;
    case Act::Music:
        musicOn = change.value;
        break;
    case Act::Store:
        startEffect(envelopeOf(change.effect), change.value);
        break;
    case Act::StartIfSilent:
        startEffectIfSilent(envelopeOf(change.effect), change.value);
        break;
    case Act::NoiseTable:
        rebuildNoiseTable(static_cast<std::uint32_t>(change.value));
        break;
    }
}

std::vector<std::int16_t> noiseTableNow() {
    std::vector<std::int16_t> table(noiseTableSize);
    for (int i = 0; i < noiseTableSize; ++i) table[static_cast<std::size_t>(i)] = noiseTable[i];
    return table;
}

// The scenario's sound as the desktop's audio thread makes it, its changes
// as the page would send them (scenario.json) and each noise table in
// scenario-noise-SEED.raw.
bool writeScenario(const std::string& folder) {
    sampleClock = 0;
    currentWorld = 0;
    musicOn = 1;
    explosionEnvelope = rumbleEnvelope = chimeEnvelope = 0;
    rebuildNoiseTable(1);
    bool written = writeFile(folder + "/scenario-noise-1.raw", noiseTableNow());
    std::vector<std::int16_t> samples(static_cast<std::size_t>(scenarioQuanta) * quantum);
    std::string json = "[";
    for (int q = 0; q < scenarioQuanta; ++q) {
        for (const Change& change : scenario) {
            if (change.quantum != q) continue;
            act(change);
            if (change.act == Act::NoiseTable)
                written =
                    writeFile(folder + "/scenario-noise-" + std::to_string(change.value) + ".raw",
                              noiseTableNow()) &&
                    written;
            json += (json.size() > 1 ? ",\n" : "") + std::string("[") + std::to_string(q) + "," +
                    std::to_string(static_cast<int>(change.act)) + "," +
                    std::to_string(change.effect) + "," + std::to_string(change.value) + "]";
        }
        synthesise(nullptr, reinterpret_cast<std::uint8_t*>(samples.data() + q * quantum),
                   2 * quantum);
    }
    json += "]\n";
    const std::vector<char> text(json.begin(), json.end());
    return writeFile(folder + "/scenario.json", text) &&
           writeFile(folder + "/scenario.raw", samples) && written;
}
} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: zorv-web-reference FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    const Layer layers[] = {
        {"title", [] { drawShadowText(at(28, 48), "PHLOXEN@ZORV", 6, white); }},
        {"hud",
         [] {
             fillRect(0, 0, screenWidth, hudHeight, 0);
             drawGlyphs(at(6, 7), "0@CORDS@CONNECTED", 2, hudColour);
             drawGlyphs(at(445, 7), "PHLOXEN@ZORV", 2, hudColour);
         }},
        {"green-world", [] { drawShadowText(at(70, 230), "GREEN@WORLD", 6, white); }},
        // The title screen's first page, up from the start of the title.
        {"title-first-page",
         [] {
             tickCount = 0;
             drawTitlePage();
         }},
    };
    bool written = true;
    for (const Layer& layer : layers)
        written =
            writeFile(folder + "/" + layer.name + ".layer", drawnByGame(layer.draw)) && written;
    for (std::int32_t world = 0; world < 3; ++world)
        written = writeFile(folder + "/music-" + std::to_string(world) + ".raw", musicOf(world)) &&
                  written;
    written = writeScenario(folder) && written;
    return written ? 0 : 1;
}
