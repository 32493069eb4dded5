// The page's picture, its measures and its full screen, for video.cpp: an
// emscripten library, merged into the page's module, whose functions the
// C++ calls as declared in page.hpp.
mergeInto(LibraryManager.library, {
    // The image wraps the converted bytes where they lie in the module's
    // memory, which never grows, so it is made once and put on the canvas
    // every frame.
    putOnCanvas: function (bytes, width, height) {
        var page = Module.zorvPage || (Module.zorvPage = {});
        if (!page.image) {
            page.context = document.getElementById('canvas').getContext('2d', { alpha: false });
            page.image = new ImageData(
                new Uint8ClampedArray(HEAPU8.buffer, bytes, width * height * 4),
                width,
                height,
            );
        }
        page.context.putImageData(page.image, 0, 0);
    },

    markFrame: function (start, drawn, end, ticks) {
        performance.measure('zorv-frame', {
            start: start,
            end: end,
            detail: { ticks: ticks >>> 0 },
        });
        performance.measure('zorv-draw', { start: start, end: drawn });
        // The measures reach observers as they are made; the page keeps
        // none, so hours of play do not fill the timeline.
        performance.clearMeasures('zorv-frame');
        performance.clearMeasures('zorv-draw');
    },

    markTicks: function (start, end) {
        performance.measure('zorv-ticks', { start: start, end: end });
        performance.clearMeasures('zorv-ticks');
    },

    // The page's full-screen element is the black box around the canvas and
    // the touch controls beside it, so full screen shows the game alone
    // (with its controls where they show); the page scales it as it scales
    // the window. A browser without the Fullscreen API, one that refuses it
    // (at once or later) and an older one whose calls return no promise all
    // leave the game windowed, with nothing thrown.
    switchFullscreen: function () {
        function quietly(call) {
            try {
                Promise.resolve(call()).catch(function () {});
            } catch (e) {
                // Windowed, as refused.
            }
        }
        if (document.fullscreenElement) {
            if (document.exitFullscreen) {
                quietly(function () {
                    return document.exitFullscreen();
                });
            }
            return;
        }
        var box = document.getElementById('game');
        if (box.requestFullscreen) {
            quietly(function () {
                return box.requestFullscreen();
            });
        }
    },
});
