// The page's keyboard, for input.cpp: an emscripten library, merged into
// the page's module, whose functions the C++ calls as declared in page.hpp.
/* global _zorvKeyDown, _zorvKeyUp, _zorvReleaseKeys */
mergeInto(LibraryManager.library, {
    // The page forwards every key that goes down or up. Browser key repeat
    // is dropped, as the desktop turns repeat off; the Esc with which the
    // browser leaves full screen is the browser's alone. Tab, Space, the
    // arrows and the other keys that would scroll or move the focus lose
    // their default action, but the browser's own shortcuts (with Control,
    // Alt or Meta, and the function keys) keep theirs.
    listenToPageKeys: function () {
        function keepsDefault(event) {
            return (
                event.ctrlKey ||
                event.metaKey ||
                event.altKey ||
                (event.keyCode >= 112 && event.keyCode <= 123)
            );
        }
        function forward(event, down) {
            if (!keepsDefault(event)) event.preventDefault();
            if (event.repeat) return;
            if (down && event.key == 'Escape' && document.fullscreenElement) return;
            (down ? _zorvKeyDown : _zorvKeyUp)(event.keyCode, event.location);
        }
        window.addEventListener('keydown', function (e) {
            forward(e, true);
        });
        window.addEventListener('keyup', function (e) {
            forward(e, false);
        });
        window.addEventListener('blur', function () {
            _zorvReleaseKeys();
        });
        // The canvas holds the focus, taken again with every click, so that
        // the keys come to the page and not to whatever else it holds.
        var canvas = document.getElementById('canvas');
        function takeFocus() {
            canvas.focus({ preventScroll: true });
        }
        window.addEventListener('mousedown', takeFocus);
        takeFocus();
    },
});
