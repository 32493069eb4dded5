// What the browser test expects to see and hear, made by the game's own
// code: the layers of text that its screens draw (the rest of each layer
// untouched) and its synthesiser's music for each world from the first
// sample on. Built for node with the web build and run before the test.
//
//     zorv-web-reference FOLDER

#include "common/common.hpp"
#include "render/render.hpp"
#include "sound/sound.hpp"

#include <array>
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
    return written ? 0 : 1;
}
