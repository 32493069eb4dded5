// The page's touch controls, for touch.cpp: an emscripten library, merged
// into the page's module, whose functions the C++ calls as declared in
// page.hpp.
/* global _zorvFingerDown, _zorvFingerUp, _zorvLiftFingers */
mergeInto(LibraryManager.library, {
    // Pointer events rather than touch events, because they name each
    // finger and follow it with its own pointer id in every engine. A finger
    // slides from control to control, each under it in turn holding its
    // key; one that began on the picture holds "any other key" while it
    // stays there. The full screen control acts as its finger lifts, since
    // browsers grant full screen only to a gesture that has ended, and a
    // finger held down is not one yet. The browser's own gestures
    // (scrolling, zooming, the long-press menu) are turned off here and by
    // the page's touch-action.
    listenToPageTouches: function () {
        var noKey = -1;
        var pictureKey = 0;
        var fullScreenKey = 13;
        var canvas = document.getElementById('canvas');
        var fingers = new Map();

        function controlAt(event, fromPicture) {
            var under = document.elementFromPoint(event.clientX, event.clientY);
            var control = under && under.closest ? under.closest('[data-key]') : null;
            if (control) return { key: Number(control.getAttribute('data-key')), shown: control };
            var onPicture = under == canvas && fromPicture;
            return { key: onPicture ? pictureKey : noKey, shown: null };
        }
        function pressesAtOnce(key) {
            return key != noKey && key != fullScreenKey;
        }
        function showHeld(shown, held) {
            if (!shown) return;
            if (!held) {
                for (var other of fingers.values()) if (other.shown == shown) return;
            }
            shown.classList.toggle('held', held);
        }
        function move(id, finger, to) {
            if (finger.key == to.key && finger.shown == to.shown) return;
            var from = { key: finger.key, shown: finger.shown };
            finger.key = to.key;
            finger.shown = to.shown;
            showHeld(from.shown, false);
            showHeld(to.shown, true);
            if (pressesAtOnce(from.key)) _zorvFingerUp(from.key);
            if (pressesAtOnce(to.key)) _zorvFingerDown(to.key);
        }
        function lift(id) {
            var finger = fingers.get(id);
            if (!finger) return noKey;
            var key = finger.key;
            move(id, finger, { key: noKey, shown: null });
            fingers.delete(id);
            return key;
        }
        function letGoOfAll() {
            for (var id of Array.from(fingers.keys())) lift(id);
            _zorvLiftFingers();
        }

        window.addEventListener(
            'pointerdown',
            function (event) {
                var fromPicture = event.pointerType != 'mouse';
                var to = controlAt(event, fromPicture);
                if (to.key == noKey) return;
                lift(event.pointerId);
                // Kept, so that the finger's lift still comes here when it
                // ends off the control or off the page.
                try {
                    event.target.setPointerCapture(event.pointerId);
                } catch (e) {
                    // Held without the capture.
                }
                var finger = { key: noKey, shown: null, fromPicture: to.key == pictureKey };
                fingers.set(event.pointerId, finger);
                move(event.pointerId, finger, to);
            },
            true,
        );
        window.addEventListener(
            'pointermove',
            function (event) {
                var finger = fingers.get(event.pointerId);
                if (finger) move(event.pointerId, finger, controlAt(event, finger.fromPicture));
            },
            true,
        );
        window.addEventListener(
            'pointerup',
            function (event) {
                if (lift(event.pointerId) != fullScreenKey) return;
                _zorvFingerDown(fullScreenKey);
                _zorvFingerUp(fullScreenKey);
            },
            true,
        );
        window.addEventListener('pointercancel', letGoOfAll, true);
        // A capture lost before the finger's lift is the browser taking it.
        window.addEventListener(
            'lostpointercapture',
            function (event) {
                if (fingers.has(event.pointerId)) letGoOfAll();
            },
            true,
        );
        window.addEventListener('touchcancel', letGoOfAll, true);
        window.addEventListener('blur', letGoOfAll);

        function noBrowserGesture(event) {
            if (event.cancelable) event.preventDefault();
        }
        window.addEventListener('touchstart', noBrowserGesture, { passive: false });
        window.addEventListener('touchmove', noBrowserGesture, { passive: false });
        window.addEventListener('contextmenu', noBrowserGesture);
    },
});
