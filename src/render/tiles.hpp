// What the world view needs of the tiles beyond drawTile, inside this folder.
#pragma once

namespace zorv {

// Whether the tile of this value reaches past its own square with an
// explosion flash.
bool throwsFlash(int value);

// drawTile for a tile whose square already holds the background texture:
// open ground is left as it stands, everything else is drawn as drawTile
// draws it.
void drawTileOnBackground(int x, int y, int value, int matchCount);

} // namespace zorv
