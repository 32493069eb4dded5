// The kept run's header and check: a run is taken back only whole, of this
// build's format and length, and with every byte as it was written.
#include "keep/format.hpp"

#include "keep/keep.hpp"

namespace zorv {

namespace keptBytesAt {

std::uint32_t word(const std::uint8_t* bytes, std::size_t at) {
    return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 |
           std::uint32_t{bytes[at + 2]} << 16 | std::uint32_t{bytes[at + 3]} << 24;
}

void putWord(std::uint8_t* bytes, std::size_t at, std::uint32_t value) {
    for (int b = 0; b < 4; ++b) bytes[at + static_cast<std::size_t>(b)] = value >> (8 * b) & 0xFF;
}

// FNV-1a: every step is a bijection of the running hash, so one byte changed
// anywhere always changes the result.
std::uint32_t checksum(const std::uint8_t* bytes, std::size_t length) {
    std::uint32_t hash = 2166136261u;
    for (std::size_t i = keptHeaderBytes; i < length; ++i) hash = (hash ^ bytes[i]) * 16777619u;
    return hash;
}

bool headerHolds(const std::uint8_t* bytes, std::size_t length) {
    if (bytes == nullptr || length != keptBytes) return false;
    return word(bytes, 0) == keptMark && word(bytes, 4) == keptFormat &&
           word(bytes, 8) == keptBytes && word(bytes, 12) == checksum(bytes, length);
}

} // namespace keptBytesAt

void sealKeptRun(KeptRun& bytes) {
    using namespace keptBytesAt;
    putWord(bytes.data(), 0, keptMark);
    putWord(bytes.data(), 4, keptFormat);
    putWord(bytes.data(), 8, keptBytes);
    putWord(bytes.data(), 12, checksum(bytes.data(), bytes.size()));
}

} // namespace zorv
