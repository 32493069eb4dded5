// The run kept in the tab, for keep.cpp: an emscripten library, merged into
// the page's module, whose functions the C++ calls. The kept run lives in
// the tab's own sessionStorage, as long as the tab: a new tab or window
// starts at the title. Storage that is full, refused or missing leaves the
// game playing, silently.
/* global _zorvKeepRun, zorvKept */
mergeInto(LibraryManager.library, {
    $zorvKept: {
        key: 'phloxen-zorv-run',
        // The stored text is a few hundred bytes of JSON around the run's
        // base64; anything far longer is not ours.
        longest: 64 * 1024,
        storage: function () {
            try {
                return window.sessionStorage || null;
            } catch (e) {
                return null;
            }
        },
        remove: function () {
            try {
                zorvKept.storage().removeItem(zorvKept.key);
            } catch (e) {
                // Nothing kept, or nowhere to keep it.
            }
        },
    },

    // Kept when the page is hidden, frozen or left, the moments after which
    // the browser may discard or reload it: not on every frame.
    keepInTabWhenLeaving__deps: ['$zorvKept'],
    keepInTabWhenLeaving: function (length) {
        var ascii = new TextDecoder();
        function keep() {
            var at = _zorvKeepRun();
            if (!at) return;
            try {
                zorvKept
                    .storage()
                    .setItem(zorvKept.key, ascii.decode(HEAPU8.subarray(at, at + length)));
            } catch (e) {
                // Full, refused or missing: the game plays on as ever, and
                // an older run kept before is not left to be taken back.
                zorvKept.remove();
            }
        }
        document.addEventListener('visibilitychange', function () {
            if (document.visibilityState == 'hidden') keep();
        });
        document.addEventListener('freeze', keep);
        window.addEventListener('pagehide', keep);
    },

    // The kept run's bytes into the module's memory; -1 when there is none
    // that reads as one. The C++ checks what the bytes say.
    loadKeptFromTab__deps: ['$zorvKept'],
    loadKeptFromTab: function (into, capacity) {
        var bytes;
        try {
            var text = zorvKept.storage().getItem(zorvKept.key);
            if (text === null) return -1;
            var kept = text.length <= zorvKept.longest ? JSON.parse(text) : null;
            bytes = kept && typeof kept.run == 'string' ? atob(kept.run) : '';
        } catch (e) {
            bytes = '';
        }
        if (bytes.length == 0 || bytes.length > capacity) {
            zorvKept.remove();
            return -1;
        }
        for (var i = 0; i < bytes.length; i++) HEAPU8[into + i] = bytes.charCodeAt(i);
        return bytes.length;
    },

    // The game ended: what was kept goes with it.
    forgetKeptInTab__deps: ['$zorvKept'],
    forgetKeptInTab: function () {
        zorvKept.remove();
    },
});
