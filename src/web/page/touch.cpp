// The page's touch controls: each finger on a control holds that control's
// key through the keyboard's own held keys and event queue (input.cpp), so
// the game cannot tell a finger from a key. The controls themselves are
// laid out by the page (site/index.html); touch.js listens to them.
#include "web/page/page.hpp"

namespace zorv {

void listenToTouches() { listenToPageTouches(); }

} // namespace zorv
