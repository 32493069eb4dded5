// The page's gamepads, for pads.cpp: an emscripten library, merged into
// the page's module, whose functions the C++ calls as declared in page.hpp.
/* global _zorvPadsChanged, _zorvPadsLetGo */
mergeInto(LibraryManager.library, {
    // Returns the controls held on every connected pad together, one bit
    // each (a pad's first buttons by their index, standard of them with the
    // standard mapping and other without, then the left stick's four
    // directions from the bit firstStick), or -1 when no pad is connected. A button counts when pressed, or, where the engine
    // gives plain numbers, at half its travel; a stick direction past half
    // way. A reading outside an axis's range, or none at all, is no push,
    // and a pad's list may hold gaps.
    readPadControls: function (standard, other, firstStick) {
        var pads = null;
        try {
            pads = navigator.getGamepads();
        } catch (e) {
            return -1;
        }
        function isDown(button) {
            if (typeof button == 'number') return button >= 0.5;
            return !!button && button.pressed == true;
        }
        function push(value, bit) {
            if (typeof value != 'number' || !(value >= -1 && value <= 1)) return 0;
            if (value < -0.5) return 1 << bit;
            return value > 0.5 ? 2 << bit : 0;
        }
        var controls = 0;
        var anyPad = false;
        var count = pads ? pads.length | 0 : 0;
        for (var i = 0; i < count; i++) {
            var pad = pads[i];
            if (!pad || pad.connected == false) continue;
            anyPad = true;
            var buttons = pad.buttons || [];
            var read = Math.min(buttons.length | 0, pad.mapping == 'standard' ? standard : other);
            for (var b = 0; b < read; b++) if (isDown(buttons[b])) controls |= 1 << b;
            var axes = pad.axes || [];
            controls |= push(axes[0], firstStick) | push(axes[1], firstStick + 2);
        }
        return anyPad ? controls : -1;
    },

    // The page names the controls once, when the first pad connects, by
    // the names its mapping gives them. A browser with no Gamepad API gets
    // neither the listeners nor the line.
    listenToPadEvents: function () {
        if (typeof navigator.getGamepads != 'function') return;
        var named = false;
        function nameControls(event) {
            var line = document.getElementById('gamepad');
            if (named || !line) return;
            named = true;
            var standard = event.gamepad && event.gamepad.mapping == 'standard';
            line.textContent = standard
                ? 'Gamepad: d-pad or left stick moves \u00b7 A or X held: next world \u00b7 Y music \u00b7 ' +
                  'B leaves the game, and on the title ends it \u00b7 Start starts a game'
                : 'Gamepad: stick moves \u00b7 button 1 or 3 held: next world \u00b7 button 4 music \u00b7 ' +
                  'button 2 leaves the game, and on the title ends it \u00b7 any other starts a game';
            line.hidden = false;
        }
        window.addEventListener('gamepadconnected', function (event) {
            nameControls(event);
            _zorvPadsChanged();
        });
        window.addEventListener('gamepaddisconnected', function () {
            _zorvPadsChanged();
        });
        window.addEventListener('blur', function () {
            _zorvPadsLetGo();
        });
    },
});
