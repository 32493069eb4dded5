// For targets with neither libpng nor zlib (the wasm build of the tests).
#include "frame_png.hpp"

namespace zorv::testing {

// Reading would need a whole inflater: this build compares no golden pictures.
bool canReadPng() { return false; }

bool readPng(const std::string&, PngPicture&) { return false; }

} // namespace zorv::testing
