// Inside keep/: reading and writing the words of a kept run, and its check.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zorv::keptBytesAt {

// A little-endian 32-bit word at a byte offset.
std::uint32_t word(const std::uint8_t* bytes, std::size_t at);
void putWord(std::uint8_t* bytes, std::size_t at, std::uint32_t value);

// The checksum over everything after the header.
std::uint32_t checksum(const std::uint8_t* bytes, std::size_t length);

// Whether the header says this build's format and length, and the checksum
// matches the fields.
bool headerHolds(const std::uint8_t* bytes, std::size_t length);

} // namespace zorv::keptBytesAt
