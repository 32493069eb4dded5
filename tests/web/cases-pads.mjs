// What the page must do with gamepads, in every engine. No engine's driver has pads, so an init script stands in for
// the browser's list of them and fires the connection events, and the test
// moves the stand-in's buttons and sticks between runs of the page's clock.
// What a control does is seen in the game: the view, the static, the title,
// the sound at the sound server. Not part of the game.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import * as S from './support.mjs';
import * as Sound from './sound.mjs';
import * as H from './shared.mjs';
import {
    earthOf,
    greenEarth,
    plentyOfEarth,
    redEarth,
    samplesPerSecond,
    showsAnyStatic,
    showsHud,
    showsTitle,
} from './shared.mjs';

// The test's init script: navigator.getGamepads gives the stand-in's list,
// which may hold gaps, and window.zorvTestPads works its pads and counts
// how often the page read them. A button is an object as in today's
// engines, or a plain number as in older ones.
function standInForPads() {
    const list = [];
    const fire = (type, pad) => {
        const event = new Event(type);
        Object.defineProperty(event, 'gamepad', { value: pad });
        window.dispatchEvent(event);
    };
    const button = (numbers, down) =>
        numbers ? Number(down) : { pressed: down, touched: down, value: Number(down) };
    Object.defineProperty(navigator, 'getGamepads', {
        configurable: true,
        value: () => {
            window.zorvTestPads.reads++;
            return list.slice();
        },
    });
    window.zorvTestPads = {
        reads: 0,
        connect(
            index,
            {
                mapping = 'standard',
                buttons = 17,
                axes = 4,
                numbers = false,
                held = [],
                gaps = false,
            } = {},
        ) {
            const pad = {
                id: `stand-in ${index}`,
                index,
                connected: true,
                mapping,
                timestamp: performance.now(),
                numbers,
                buttons: Array.from({ length: buttons }, (_, b) =>
                    button(numbers, held.includes(b)),
                ),
                axes: new Array(axes).fill(0),
            };
            list[index] = pad;
            if (gaps) for (let i = 0; i <= index + 1; i++) list[i] ??= null;
            fire('gamepadconnected', pad);
        },
        disconnect(index) {
            const pad = list[index];
            list[index] = null;
            pad.connected = false;
            fire('gamepaddisconnected', pad);
        },
        press(index, b, down) {
            list[index].buttons[b] = button(list[index].numbers, down);
        },
        // Values come as text, so that NaN and the infinities cross every driver.
        tilt(index, axis, value) {
            list[index].axes[axis] = Number(value);
        },
    };
}

const withPads = [[standInForPads]];

const pads = {
    connect: (page, index, options = {}) =>
        page.evaluate(([i, o]) => window.zorvTestPads.connect(i, o), [index, options]),
    disconnect: (page, index) => page.evaluate(i => window.zorvTestPads.disconnect(i), index),
    press: (page, index, button, down) =>
        page.evaluate(([i, b, d]) => window.zorvTestPads.press(i, b, d), [index, button, down]),
    tilt: (page, index, axis, value) =>
        page.evaluate(
            ([i, a, v]) => window.zorvTestPads.tilt(i, a, v),
            [index, axis, String(value)],
        ),
};

// A control of a pad, as the table names it: a button, or a stick's axis
// pushed to a value.
function holder(page, index, control) {
    if ('button' in control) return down => pads.press(page, index, control.button, down);
    return down => pads.tilt(page, index, control.axis, down ? control.value : 0);
}

async function tap(page, hold) {
    await hold(true);
    await page.runFor(100);
    await hold(false);
    await page.runFor(100);
}

const worldOf = p =>
    earthOf(p, redEarth) > plentyOfEarth
        ? 'red'
        : earthOf(p, greenEarth) > plentyOfEarth
          ? 'green'
          : 'the third';
const onTitle = p => showsTitle(p) && !showsHud(p);

// What the pad cases share: the steps that bring the game where a check
// begins, the checks of what each key does, and the table of controls.
function padSteps(session) {
    const h = { ...H, openGame: (t, options) => H.openGame(session, t, options) };
    const { runUntil, startInPlay, settledView, heardOn } = h;

    // The game brought where a check begins, by the keyboard.
    async function bringTo(page, where) {
        const shown = await page.canvasPicture();
        if (where === 'play' && !showsHud(shown)) await startInPlay(page);
        if (where === 'title' && !onTitle(shown)) {
            await page.press('Escape');
            await runUntil(page, onTitle, 'the title after Esc');
        }
    }

    async function assertStill(page, from, what) {
        const later = await settledView(page);
        for (const across of [true, false])
            assert.equal(S.viewShift(from, later, across).offset, 0, what);
        return later;
    }

    // The static from hold on, held as long as it takes letGo to let go of
    // the switch key, and then the next world.
    async function assertSwitches(page, hold, letGo, name) {
        const before = worldOf(await page.canvasPicture());
        await hold();
        await runUntil(page, showsAnyStatic, `the static while ${name} is held`);
        await letGo();
        await runUntil(
            page,
            p => showsHud(p) && worldOf(p) !== before,
            `the next world after ${name}`,
        );
    }

    // Waits a while, with the static still shown.
    async function assertStaticStays(page, what) {
        await page.runFor(500);
        assert.ok(showsAnyStatic(await page.canvasPicture()), what);
    }

    // The music heard at the sound server stops after a tap of the control.
    // The music alone never rests this long; an effect started just before
    // may sound on for a while.
    async function assertSilencedBy(page, hold, name) {
        const playing = heardOn(page).length;
        await Sound.soundFor(page.recorder, playing + samplesPerSecond / 2);
        assert.ok(
            Sound.longestSilence(heardOn(page), playing) < samplesPerSecond / 4,
            `no music before ${name}`,
        );
        await tap(page, hold);
        const silent = heardOn(page).length;
        await Sound.soundFor(page.recorder, silent + 3 * samplesPerSecond);
        const silence = Sound.longestSilence(heardOn(page), silent);
        assert.ok(
            silence >= samplesPerSecond / 2,
            `the longest silence after ${name} is ${silence} samples`,
        );
    }

    // The camera keeps the figure in the middle, so the world slides the
    // other way.
    const walks = (across, picture) => ({
        from: 'play',
        async check(page, hold, name) {
            const before = await settledView(page);
            await hold(true);
            await page.runFor(400);
            await hold(false);
            const along = S.viewShift(before, await settledView(page), across);
            assert.ok(along.offset * picture > 0, `${name} moved the view by ${along.offset}`);
            assert.ok(along.agreement > 0.7, `the view changed rather than moved on ${name}`);
        },
    });

    const tapShows = (from, shows, what) => ({
        from,
        async check(page, hold) {
            await tap(page, hold);
            await runUntil(page, shows, what);
        },
    });

    // What each game key does in the game, and where the game must be for it.
    const keys = {
        up: walks(false, 1),
        down: walks(false, -1),
        left: walks(true, 1),
        right: walks(true, -1),
        tab: {
            from: 'play',
            check: (page, hold, name) =>
                assertSwitches(
                    page,
                    () => hold(true),
                    async () => {
                        await assertStaticStays(page, `the static is gone while ${name} is held`);
                        await hold(false);
                    },
                    name,
                ),
        },
        esc: tapShows('play', onTitle, 'the title'),
        m: {
            from: 'title',
            async check(page, hold, name) {
                await assertSilencedBy(page, hold, name);
                // The music back, for the rows after.
                await page.press('m');
                await page.runFor(100);
            },
        },
        start: tapShows('title', showsHud, 'the HUD'),
        // Any key but Esc and M would start a game on the title.
        nothing: {
            from: 'title',
            async check(page, hold, name) {
                await tap(page, hold);
                await page.runFor(1000);
                assert.ok(onTitle(await page.canvasPicture()), `${name} left the title`);
                assert.doesNotMatch(
                    await page.textContent('#status'),
                    /ended/i,
                    `${name} ended the game`,
                );
            },
        },
    };

    const button = b => ({ button: b });
    const stick = (axis, value) => ({ axis, value });
    // Each control with its name on a pad with the standard mapping, the
    // key it is there, and on a pad without that mapping, whose buttons go
    // by number. The rows on the title come first.
    const mapping = [
        [button(3), 'Y', 'm', 'm'],
        [stick(0, 0.45), 'the stick short of half way', 'nothing', 'nothing'],
        [button(9), 'Start', 'start', 'nothing'],
        [button(15), 'd-pad right', 'right', 'nothing'],
        [button(13), 'd-pad down', 'down', 'nothing'],
        [button(14), 'd-pad left', 'left', 'nothing'],
        [button(12), 'd-pad up', 'up', 'nothing'],
        [stick(0, 1), 'the stick right', 'right', 'right'],
        [stick(1, 0.8), 'the stick down', 'down', 'down'],
        [stick(0, -0.6), 'the stick left', 'left', 'left'],
        [stick(1, -1), 'the stick up', 'up', 'up'],
        [button(0), 'A', 'tab', 'tab'],
        [button(2), 'X', 'tab', 'tab'],
        [button(1), 'B', 'esc', 'esc'],
    ];
    const kinds = [
        { pad: { mapping: 'standard' }, nameOf: (control, name) => name, keyOf: row => row[2] },
        {
            pad: { mapping: '', buttons: 16, axes: 2 },
            nameOf: (control, name) =>
                'button' in control ? `button ${control.button + 1}` : name,
            keyOf: row => row[3],
        },
    ];

    return {
        h,
        bringTo,
        assertStill,
        assertSwitches,
        assertStaticStays,
        assertSilencedBy,
        keys,
        button,
        mapping,
        kinds,
    };
}

// The table of controls: each on its own, on a pad with the standard
// mapping and on one without. Apart from the other cases, as a table that
// long is as long as the rest together.
export function padMappingCases(session) {
    const { h, bringTo, keys, mapping, kinds } = padSteps(session);
    const { openGame, assertNoProblems } = h;
    for (const { pad, nameOf, keyOf } of kinds) {
        test(`each control of a pad ${pad.mapping ? 'with' : 'without'} the standard mapping is its key`, async t => {
            const page = await openGame(t, { init: withPads });
            await h.startSound(page);
            await pads.connect(page, 0, pad);
            for (const row of mapping) {
                const [control, name] = row;
                const key = keys[keyOf(row)];
                await bringTo(page, key.from);
                await key.check(page, holder(page, 0, control), nameOf(control, name));
            }
            await assertNoProblems(page);
        });
    }
}

export function padCases(session) {
    const {
        h,
        bringTo,
        assertStill,
        assertSwitches,
        assertStaticStays,
        assertSilencedBy,
        keys,
        button,
    } = padSteps(session);
    const { openGame, startInPlay, runUntil, settledView, assertNoProblems } = h;

    test('a key held by two controls, two pads, or a pad and the keyboard, is held until the last lets go', async t => {
        const page = await openGame(t, { init: withPads });
        await pads.connect(page, 0);
        await pads.connect(page, 1);
        await startInPlay(page);
        const padA = i => down => pads.press(page, i, 0, down);
        const keyboardTab = down => (down ? page.keyDown('Tab') : page.keyUp('Tab'));
        const pairs = [
            ['A and X', padA(0), down => pads.press(page, 0, 2, down)],
            ['A on two pads', padA(0), padA(1)],
            ["the keyboard's Tab, then A", keyboardTab, padA(0)],
            ["A, then the keyboard's Tab", padA(0), keyboardTab],
        ];
        for (const [name, first, second] of pairs) {
            await assertSwitches(
                page,
                () => first(true),
                async () => {
                    await second(true);
                    await page.runFor(200);
                    await first(false);
                    await assertStaticStays(page, `the first let go ended the static (${name})`);
                    await second(false);
                },
                name,
            );
        }
        await assertNoProblems(page);
    });

    test('a pad that disconnects lets go of what it held; so does the page losing the focus, until the control is let go', async t => {
        const page = await openGame(t, { init: withPads });
        await startInPlay(page);
        const a = 0;

        await pads.connect(page, 0);
        await pads.connect(page, 1);
        await assertSwitches(
            page,
            async () => {
                await pads.press(page, 0, a, true);
                await pads.press(page, 1, a, true);
            },
            async () => {
                await pads.disconnect(page, 0);
                await assertStaticStays(page, "one pad's leaving let go of the other's A");
                await pads.disconnect(page, 1);
            },
            'A on two pads, until both disconnected',
        );

        await pads.connect(page, 0);
        await assertSwitches(
            page,
            () => pads.press(page, 0, a, true),
            () => page.evaluate(() => window.dispatchEvent(new Event('blur'))),
            'A, until the focus was lost',
        );
        await page.runFor(500);
        assert.ok(
            !showsAnyStatic(await page.canvasPicture()),
            'A, still down since the focus was lost, holds Tab again',
        );
        await pads.press(page, 0, a, false);
        await page.runFor(100);
        await pads.press(page, 0, a, true);
        await runUntil(page, showsAnyStatic, 'the static when A goes down again');
        await pads.press(page, 0, a, false);
        await assertNoProblems(page);
    });

    test("the page names the pad's controls when the first connects; with no Gamepad API, no line and no error", async t => {
        const line = page =>
            page.evaluate(() => {
                const p = document.getElementById('gamepad');
                return p.hidden ? null : p.textContent;
            });
        const page = await openGame(t, { init: withPads });
        assert.equal(await line(page), null);
        await pads.connect(page, 0);
        const named = await line(page);
        assert.match(named ?? '', /A or X held: next world.*Y music.*B leaves.*Start starts/);
        await pads.connect(page, 1, { mapping: '' });
        assert.equal(await line(page), named, 'a second pad changed the line');
        await assertNoProblems(page);
        await page.close();

        const bare = await openGame(t, {
            init: [
                [
                    () => {
                        delete Navigator.prototype.getGamepads;
                    },
                ],
            ],
        });
        await bare.evaluate(() => window.dispatchEvent(new Event('gamepadconnected')));
        await startInPlay(bare);
        assert.equal(await line(bare), null);
        await assertNoProblems(bare);
    });

    // The page's clock gives an animation frame every 1/60 s.
    test('the pads are read once an animation frame while one is connected, and not at all before or after', async t => {
        const page = await openGame(t, { init: withPads });
        const reads = () => page.evaluate(() => window.zorvTestPads.reads);
        await startInPlay(page);
        await page.runFor(1000);
        assert.equal(await reads(), 0, 'the pads were read before one connected');
        await pads.connect(page, 0);
        await page.runFor(500);
        const whileConnected = await reads();
        assert.ok(Math.abs(whileConnected - 30) <= 1, `${whileConnected} reads in 30 frames`);
        await pads.disconnect(page, 0);
        await page.runFor(100);
        const gone = await reads();
        await page.runFor(1000);
        assert.equal(await reads(), gone, 'the pads are still read with none connected');
        await assertNoProblems(page);
    });

    // Each is let go of or disconnected, and then the game must be in play,
    // or brought back there, with nothing held.
    const badPads = [
        [
            'axes that read NaN, infinite or out of range',
            async page => {
                await pads.connect(page, 0, { axes: 2 });
                const before = await settledView(page);
                for (const [x, y] of [
                    [NaN, Infinity],
                    [-Infinity, 5],
                    [-7, NaN],
                    [1e300, -1e300],
                ]) {
                    await pads.tilt(page, 0, 0, x);
                    await pads.tilt(page, 0, 1, y);
                    await page.runFor(300);
                }
                await assertStill(page, before, 'a bad axis moved the figure');
                await pads.disconnect(page, 0);
            },
        ],
        [
            '20 buttons, all pressed at once',
            async page => {
                await pads.connect(page, 0, { buttons: 20 });
                for (let b = 0; b < 20; b++) await pads.press(page, 0, b, true);
                await page.runFor(300);
                for (let b = 0; b < 20; b++) await pads.press(page, 0, b, false);
                await page.runFor(100);
                await pads.disconnect(page, 0);
            },
        ],
        [
            'no buttons and no axes',
            async page => {
                await pads.connect(page, 0, { buttons: 0, axes: 0 });
                await page.runFor(300);
                await pads.disconnect(page, 0);
            },
        ],
        [
            'buttons that are plain numbers',
            async page => {
                await pads.connect(page, 0, { numbers: true });
                await assertSwitches(
                    page,
                    () => pads.press(page, 0, 0, true),
                    () => pads.press(page, 0, 0, false),
                    'A',
                );
                await pads.disconnect(page, 0);
            },
        ],
        [
            'a list with gaps',
            async page => {
                await pads.connect(page, 1, { gaps: true });
                await assertSwitches(
                    page,
                    () => pads.press(page, 1, 0, true),
                    () => pads.disconnect(page, 1),
                    'A, until the pad left',
                );
            },
        ],
        [
            'a pad that connects and disconnects 100 times in a second, holding A',
            async page => {
                // In two runs, as no one script of the test runs long.
                for (let half = 0; half < 2; half++) {
                    await page.evaluate(async () => {
                        for (let i = 0; i < 50; i++) {
                            window.zorvTestPads.connect(0, { held: [0] });
                            await window.zorvClock.runFor(5);
                            window.zorvTestPads.disconnect(0);
                            await window.zorvClock.runFor(5);
                        }
                    });
                }
            },
        ],
    ];

    test('bad pads leave nothing held and the game plays on', async t => {
        const page = await openGame(t, { init: withPads });
        await startInPlay(page);
        for (const [name, play] of badPads) {
            await play(page);
            await bringTo(page, 'play');
            await assertStill(page, await settledView(page), `something is held after ${name}`);
            assert.ok(!showsAnyStatic(await page.canvasPicture()), `Tab is held after ${name}`);
            assert.deepEqual(await page.problems(), [], name);
        }
    });

    test('a stand-in pad alone starts a game, steers, switches the world, silences the music and ends the game', async t => {
        const page = await openGame(t, { init: withPads });
        // A click for the sound: a pad's press is no gesture to the browser.
        await h.startSound(page);
        await pads.connect(page, 0);
        await runUntil(page, showsTitle, 'the title');
        for (const [name, control, key] of [
            ['Start', button(9), 'start'],
            ['d-pad right', button(15), 'right'],
            ['A', button(0), 'tab'],
        ])
            await keys[key].check(page, holder(page, 0, control), name);

        await assertSilencedBy(page, holder(page, 0, button(3)), 'Y in play');
        const b = holder(page, 0, button(1));
        await keys.esc.check(page, b);
        await tap(page, b);
        assert.match(await page.textContent('#status'), /ended.*reload/i);
        await assertNoProblems(page);
    });
}
