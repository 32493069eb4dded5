// The page on phones, tablets and HiDPI screens, written once for every
// engine: the picture's fit in device pixels, and play by touch alone with
// real touch events from the engine's driver. Play by touch is checked
// against the same play by keyboard on a second page: both pages run the
// test's clock from the same moment, so the same game, and each frame of
// the two must agree pixel for pixel. Not part of the game.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import * as E from './engines.mjs';
import * as H from './shared.mjs';
import * as S from './support.mjs';
import * as Sound from './sound.mjs';

const phone = { deviceScaleFactor: 3, isMobile: true, hasTouch: true };
const upright = { width: 390, height: 844 };
const sideways = { width: 844, height: 390 };
const smallestControl = 44;

// The controls by the key they stand for, as their names begin; each with
// the key that a keyboard presses for it. The picture is "any other key".
const controls = {
    Up: 'ArrowUp',
    Down: 'ArrowDown',
    Left: 'ArrowLeft',
    Right: 'ArrowRight',
    Tab: 'Tab',
    M: 'm',
    Esc: 'Escape',
    Return: 'Enter',
};
const controlNames = [
    'Up',
    'Left',
    'Right',
    'Down',
    'Tab: next world',
    'M: music',
    'Esc: leave the game',
    'Return: full screen',
];
const pictureKey = 'a';

// The test's init script: every long-press menu the page let the browser
// open, and the last finger to go down, with what it went down on.
function watchTouches() {
    window.zorvTestMenus = [];
    window.addEventListener('contextmenu', e => window.zorvTestMenus.push(e), true);
    window.zorvTestMenusOpened = () => window.zorvTestMenus.filter(e => !e.defaultPrevented).length;
    window.addEventListener(
        'pointerdown',
        e => {
            window.zorvTestFinger = { id: e.pointerId, on: e.target };
        },
        true,
    );
}

// Where a finger goes for a control, the picture or the lines, in CSS
// pixels of the viewport, rounded as every driver takes them.
async function pointOf(page, name) {
    const box = await page.evaluate(which => {
        const element =
            which === 'picture'
                ? document.getElementById('canvas')
                : which === 'lines'
                  ? document.getElementById('lines')
                  : [...document.querySelectorAll('button')].find(
                        b => b.getAttribute('aria-label').split(':')[0] === which,
                    );
        const r = element.getBoundingClientRect();
        return { x: r.x, y: r.y, width: r.width, height: r.height };
    }, name);
    return { x: Math.round(box.x + box.width / 2), y: Math.round(box.y + box.height / 2) };
}

async function heldControls(page) {
    return page.evaluate(() =>
        [...document.querySelectorAll('.held')].map(b => b.getAttribute('aria-label')),
    );
}

export function touchCases(session) {
    const noTouch = E.cannot(session.engineName, 'touch');

    // A page on a touch screen. Where the engine cannot emulate one,
    // the first touch (on the lines under the picture, which hold no
    // key) shows the controls, as on a laptop with a touch screen.
    async function openTouchPage(t, viewport = sideways, device = phone) {
        const page = await H.openGame(session, t, { viewport, ...device, init: [[watchTouches]] });
        if (!session.engine.emulates.touchScreen) {
            const lines = await pointOf(page, 'lines');
            await page.touch([{ id: 90, ...lines }]);
            await page.touch([]);
            await S.until(
                () => page.evaluate(() => document.documentElement.classList.contains('touch')),
                'the touch controls after the first touch',
            );
        }
        return page;
    }

    // Fit: what the picture's box is, in device pixels, on each screen.
    // Portrait phones and tablets take the 4:3 size across their width;
    // the rest a whole multiple.
    const screens = [
        {
            name: 'a phone upright',
            viewport: upright,
            device: phone,
            box: [1168, 876],
            layout: 'portrait',
        },
        {
            name: 'a phone on its side',
            viewport: sideways,
            device: phone,
            box: [1280, 960],
            layout: 'landscape',
        },
        {
            name: 'a tablet upright',
            viewport: { width: 820, height: 1180 },
            device: { deviceScaleFactor: 2, isMobile: true, hasTouch: true },
            box: [1640, 1230],
            layout: 'portrait',
        },
        {
            name: 'a HiDPI laptop',
            viewport: { width: 1440, height: 900 },
            device: { deviceScaleFactor: 2 },
            box: [1920, 1440],
        },
        { name: 'a desktop', viewport: { width: 1000, height: 640 }, device: {}, box: [640, 480] },
    ];

    // The page's boxes in device pixels: the picture's, the room's, the
    // shown controls' (with their names), and what would scroll.
    const layoutOf = page =>
        page.evaluate(() => {
            const ratio = devicePixelRatio;
            const inDevicePixels = e => {
                const r = e.getBoundingClientRect();
                return {
                    left: r.left * ratio,
                    top: r.top * ratio,
                    right: r.right * ratio,
                    bottom: r.bottom * ratio,
                    width: r.width,
                    height: r.height,
                };
            };
            const buttons = [...document.querySelectorAll('button')].filter(
                b => b.getClientRects().length > 0,
            );
            return {
                ratio,
                picture: inDevicePixels(document.getElementById('canvas')),
                view: { width: innerWidth * ratio, height: innerHeight * ratio },
                scrolls: [
                    document.documentElement.scrollWidth - innerWidth,
                    document.documentElement.scrollHeight - innerHeight,
                ],
                controls: buttons.map(b => ({
                    name: b.getAttribute('aria-label'),
                    pad: !!b.closest('#pad'),
                    ...inDevicePixels(b),
                })),
            };
        });
    // Layout keeps positions to 1/64 of a CSS pixel; an edge within a tenth
    // of a device pixel of a whole one is drawn on it.
    const onWholePixel = v => Math.abs(v - Math.round(v)) < 0.1;

    function assertFits(layout, screen) {
        const { picture, view } = layout;
        const box = [picture.right - picture.left, picture.bottom - picture.top].map(Math.round);
        assert.deepEqual(box, screen.box, `${screen.name}: the picture's box in device pixels`);
        for (const edge of ['left', 'top', 'right', 'bottom'])
            assert.ok(
                onWholePixel(picture[edge]),
                `${screen.name}: the picture's ${edge} edge at ${picture[edge]}`,
            );
        assert.ok(
            picture.left >= 0 &&
                picture.top >= 0 &&
                picture.right <= view.width + 0.05 &&
                picture.bottom <= view.height + 0.05,
            `${screen.name}: the picture leaves the window`,
        );
        assert.deepEqual(
            layout.scrolls.map(v => Math.max(0, v)),
            [0, 0],
            `${screen.name}: the page scrolls`,
        );
    }

    function assertControlsBeside(layout, screen) {
        const { picture, controls: shown } = layout;
        if (!screen.layout) {
            assert.deepEqual(shown, [], `${screen.name}: controls on a screen without touch`);
            return;
        }
        assert.deepEqual(
            shown.map(c => c.name),
            controlNames,
            screen.name,
        );
        for (const c of shown) {
            assert.ok(
                c.width >= smallestControl && c.height >= smallestControl,
                `${screen.name}: ${c.name} is ${c.width}x${c.height} CSS px`,
            );
            const clear =
                screen.layout === 'portrait'
                    ? c.top >= picture.bottom
                    : c.pad
                      ? c.right <= picture.left
                      : c.left >= picture.right;
            assert.ok(
                clear,
                `${screen.name}: ${c.name} is not ${screen.layout === 'portrait' ? 'under' : 'beside'} the picture`,
            );
            assert.ok(
                c.right <= layout.view.width + 0.05 && c.bottom <= layout.view.height + 0.05,
                `${screen.name}: ${c.name} leaves the window`,
            );
        }
    }

    test("the picture's box in device pixels on phones, a tablet, a HiDPI laptop and a desktop, with nothing scrolling and the controls beside it only on touch screens; turning the phone refits it", async t => {
        const { emulates } = session.engine;
        for (const screen of screens) {
            const needsRatio = (screen.device.deviceScaleFactor ?? 1) !== 1;
            if ((needsRatio && !emulates.pixelRatio) || (screen.layout && noTouch)) {
                t.diagnostic(`${screen.name}: skipped, the driver emulates no such screen`);
                continue;
            }
            const page = screen.layout
                ? await openTouchPage(t, screen.viewport, screen.device)
                : await H.openGame(session, t, { viewport: screen.viewport, ...screen.device });
            const layout = await layoutOf(page);
            assert.equal(layout.ratio, screen.device.deviceScaleFactor ?? 1, screen.name);
            assertFits(layout, screen);
            assertControlsBeside(layout, screen);
            await H.assertNoProblems(page);
            await page.close();
        }
        if (!emulates.pixelRatio || noTouch) return;
        // Turned both ways: refitted once the browser has laid it out.
        const page = await openTouchPage(t, upright);
        for (const screen of [screens[1], screens[0]]) {
            await page.setViewport(screen.viewport);
            await S.until(
                async () => {
                    const { picture } = await layoutOf(page);
                    return Math.round(picture.right - picture.left) === screen.box[0];
                },
                `the picture refitted on ${screen.name}`,
                3000,
            ).catch(() => {});
            const layout = await layoutOf(page);
            assertFits(layout, screen);
            assertControlsBeside(layout, screen);
        }
        await H.assertNoProblems(page);
    });

    test('on a desktop a mouse click on the picture is no key: the title stays', async t => {
        const page = await H.openGame(session, t);
        await H.runUntil(page, H.showsTitle, 'the title');
        const picture = await pointOf(page, 'picture');
        await page.click(picture.x, picture.y);
        await page.runFor(1000);
        assert.ok(
            H.showsTitle(await page.canvasPicture()),
            'a click on the picture left the title',
        );
        assert.equal(
            await page.evaluate(() => document.documentElement.classList.contains('touch')),
            false,
        );
        await H.assertNoProblems(page);
    });

    // Play by touch and by keyboard side by side. Each moment holds the
    // controls under each finger (by finger id; a finger that moves to
    // another control slides there) and the keys held on the touch
    // page's keyboard, or does something else to the touch page (act)
    // where the keyboard page holds the keys in keys; then both run for
    // ms of their time and must show the same frame.
    async function playSideBySide(t, moments) {
        const touchPage = await openTouchPage(t);
        const keyPage = await H.openGame(session, t);
        const held = new Map([
            [touchPage, new Set()],
            [keyPage, new Set()],
        ]);
        async function holdKeys(page, keys) {
            const was = held.get(page);
            for (const key of [...was].filter(k => !keys.includes(k))) await page.keyUp(key);
            for (const key of keys.filter(k => !was.has(k))) await page.keyDown(key);
            held.set(page, new Set(keys));
        }
        for (const moment of moments) {
            const fingers = Object.entries(moment.fingers ?? {});
            const points = [];
            for (const [id, name] of fingers)
                points.push({ id: Number(id), ...(await pointOf(touchPage, name)) });
            const typed = moment.typed ?? [];
            if (moment.act) {
                await moment.act(touchPage);
            } else {
                await touchPage.touch(points);
                await holdKeys(touchPage, typed);
            }
            const byKeys = moment.keys ?? [
                ...new Set(fingers.map(([, name]) => controls[name] ?? pictureKey).concat(typed)),
            ];
            await holdKeys(keyPage, byKeys);
            await touchPage.runFor(moment.ms);
            await keyPage.runFor(moment.ms);
            const [byTouch, byKeyboard] = [
                await touchPage.canvasPicture(),
                await keyPage.canvasPicture(),
            ];
            const different = byTouch.pixels.filter((p, i) => p !== byKeyboard.pixels[i]).length;
            assert.equal(
                different,
                0,
                `${moment.what}: ${different} pixels differ from the same play by keyboard`,
            );
            if (moment.check) assert.ok(moment.check(byTouch), moment.what);
        }
        assert.deepEqual(await heldControls(touchPage), [], 'controls still shown held at the end');
        await H.assertNoProblems(touchPage);
        await H.assertNoProblems(keyPage);
        return touchPage;
    }
    const inGreen = p => H.showsHud(p) && H.earthOf(p, H.greenEarth) > H.plentyOfEarth;
    const tapThePicture = [
        { what: 'a tap on the picture', fingers: { 1: 'picture' }, ms: 100 },
        { what: 'the HUD after a tap on the picture', ms: 1000, check: H.showsHud },
    ];

    test(
        'by touch alone: a tap on the picture starts a game, Right held walks, Tab held shows the static and its release the next world, Esc twice ends the game',
        { skip: noTouch },
        async t => {
            const page = await playSideBySide(t, [
                ...tapThePicture,
                { what: 'Right held', fingers: { 2: 'Right' }, ms: 600 },
                { what: 'Right let go', ms: 1500 },
                { what: 'Tab held', fingers: { 3: 'Tab' }, ms: 600, check: H.showsStatic },
                { what: 'Tab let go', ms: 1000, check: inGreen },
                { what: 'Esc', fingers: { 4: 'Esc' }, ms: 100 },
                {
                    what: 'the title after Esc',
                    ms: 500,
                    check: p => H.showsTitle(p) && !H.showsHud(p),
                },
                { what: 'Esc on the title', fingers: { 5: 'Esc' }, ms: 100 },
                { what: 'the end', ms: 200 },
            ]);
            assert.match(await page.textContent('#status'), /ended.*reload/i);
        },
    );

    test(
        'fingers together: a slide from Right to Down, a key held by a finger and the keyboard at once, Right and Tab held by two fingers',
        { skip: noTouch },
        async t => {
            await playSideBySide(t, [
                ...tapThePicture,
                { what: 'Right held', fingers: { 1: 'Right' }, ms: 400 },
                { what: 'the finger slid to Down', fingers: { 1: 'Down' }, ms: 400 },
                {
                    what: 'Down also on the keyboard',
                    fingers: { 1: 'Down' },
                    typed: ['ArrowDown'],
                    ms: 300,
                },
                { what: 'the keyboard let go, the finger holds', fingers: { 1: 'Down' }, ms: 400 },
                { what: 'the finger let go, the keyboard holds', typed: ['ArrowDown'], ms: 400 },
                { what: 'both let go', ms: 1500 },
                { what: 'Right held', fingers: { 2: 'Right' }, ms: 300 },
                {
                    what: 'Right and Tab held',
                    fingers: { 2: 'Right', 3: 'Tab' },
                    ms: 600,
                    check: H.showsStatic,
                },
                {
                    what: 'Tab let go, Right held',
                    fingers: { 2: 'Right' },
                    ms: 600,
                    check: inGreen,
                },
                { what: 'both let go', ms: 1500 },
            ]);
        },
    );

    // On the title, where nothing but the music sounds.
    test(
        'the first touch starts the sound; M silences the music heard at the sound server, and M again brings it back',
        { skip: noTouch },
        async t => {
            const page = await openTouchPage(t);
            const tap = async name => {
                await page.touch([{ id: 1, ...(await pointOf(page, name)) }]);
                await page.touch([]);
                await page.runFor(100);
            };
            await tap('lines');
            await Sound.soundFor(page.recorder, H.samplesPerSecond / 4);
            assert.equal(await page.evaluate(() => window.zorvTestContexts.length), 1);
            await H.runUntil(page, H.showsTitle, 'the title after a touch on the lines');
            await Sound.soundFor(page.recorder, H.heardOn(page).length + 2 * H.samplesPerSecond);
            const playing = H.heardOn(page).length;
            assert.ok(
                Sound.longestSilence(H.heardOn(page), playing - H.samplesPerSecond) <
                    H.musicStretch,
                'no music',
            );
            await tap('M');
            await Sound.soundFor(page.recorder, playing + H.samplesPerSecond);
            const silence = Sound.longestSilence(H.heardOn(page), playing);
            assert.ok(
                silence >= H.samplesPerSecond / 2,
                `the longest silence after M is ${silence} samples`,
            );
            const silent = H.heardOn(page).length;
            await tap('M');
            await Sound.soundFor(page.recorder, silent + H.samplesPerSecond);
            const heard = H.heardOn(page);
            assert.ok(
                Sound.longestSilence(heard, heard.length - H.samplesPerSecond / 2) < H.musicStretch,
                'no music after M again',
            );
            await H.assertNoProblems(page);
        },
    );

    test(
        'no browser gesture: a double tap leaves the page at its scale, a long press opens no menu and selects nothing',
        { skip: noTouch },
        async t => {
            const page = await openTouchPage(t);
            for (const name of ['picture', 'picture', 'lines', 'lines']) {
                await page.touch([{ id: 1, ...(await pointOf(page, name)) }]);
                await page.touch([]);
            }
            for (const name of ['lines', 'Right', 'picture']) {
                await page.touch([{ id: 2, ...(await pointOf(page, name)) }]);
                await new Promise(resolve => setTimeout(resolve, 1000));
                await page.touch([]);
            }
            const seen = await page.evaluate(() => {
                const asked = new MouseEvent('contextmenu', { bubbles: true, cancelable: true });
                document.getElementById('canvas').dispatchEvent(asked);
                return {
                    scale: visualViewport.scale,
                    scrolled: [scrollX, scrollY],
                    menus: window.zorvTestMenusOpened(),
                    selected: String(getSelection()),
                    touchAction: getComputedStyle(document.body).touchAction,
                    selectable: getComputedStyle(document.body).userSelect,
                };
            });
            assert.deepEqual(seen, {
                scale: 1,
                scrolled: [0, 0],
                menus: 0,
                selected: '',
                touchAction: 'none',
                selectable: 'none',
            });
            await H.assertNoProblems(page);
        },
    );

    test(
        'bad touches: a finger that leaves the page, ten fingers, touch events with no touches, a cancel, a lost capture, the focus lost; nothing stays held and the game plays on',
        { skip: noTouch },
        async t => {
            const offThePage = async page => {
                const right = await pointOf(page, 'Right');
                try {
                    await page.touch([{ id: 1, x: -40, y: right.y }]);
                } catch (error) {
                    // WebDriver keeps a touch inside the viewport: the
                    // finger goes to its edge, off every control.
                    t.diagnostic(
                        `the driver refuses a touch off the page (${error.message.split('\n')[0]})`,
                    );
                    await page.touch([{ id: 1, x: 0, y: right.y }]);
                }
            };
            const noTouches = types => page =>
                page.evaluate(list => {
                    // Firefox on a desktop has no TouchEvent: an event of the
                    // type alone.
                    const Kind = window.TouchEvent ?? UIEvent;
                    for (const type of list)
                        window.dispatchEvent(
                            new Kind(type, {
                                touches: [],
                                changedTouches: [],
                                bubbles: true,
                                cancelable: true,
                            }),
                        );
                }, types);
            const tenFingers = {
                1: 'Up',
                2: 'Down',
                3: 'Left',
                4: 'Right',
                5: 'Tab',
                6: 'M',
                7: 'picture',
                8: 'picture',
                9: 'lines',
                10: 'lines',
            };
            const cancel =
                session.engine.name === 'chromium'
                    ? [
                          { what: 'Right held', fingers: { 1: 'Right' }, ms: 300 },
                          {
                              what: 'the touch cancelled',
                              act: page => page.touchCancel(),
                              keys: [],
                              ms: 1000,
                          },
                      ]
                    : [];
            if (cancel.length === 0)
                t.diagnostic('WebDriver has no touch cancel: touchcancel is left to Chromium');
            await playSideBySide(t, [
                ...tapThePicture,
                { what: 'Right held', fingers: { 1: 'Right' }, ms: 300 },
                { what: 'the finger slid off the page', act: offThePage, keys: [], ms: 300 },
                { what: 'the finger lifted off the page', fingers: {}, ms: 1000 },
                { what: 'ten fingers', fingers: tenFingers, ms: 600 },
                { what: 'ten fingers lifted', ms: 1000 },
                { what: 'Right held', fingers: { 1: 'Right' }, ms: 300 },
                {
                    what: 'touch events with no touches',
                    act: noTouches(['touchstart', 'touchmove', 'touchend']),
                    keys: ['ArrowRight'],
                    ms: 300,
                },
                {
                    what: 'a touchcancel with no touches',
                    act: noTouches(['touchcancel']),
                    keys: [],
                    ms: 1000,
                },
                { what: 'the finger lifted', fingers: {}, ms: 100 },
                { what: 'Right held', fingers: { 1: 'Right' }, ms: 300 },
                // The browser tells of a capture's gain and loss with the
                // finger's next event.
                {
                    what: 'its capture taken',
                    keys: [],
                    ms: 1000,
                    act: async page => {
                        const right = await pointOf(page, 'Right');
                        await page.touch([{ id: 1, x: right.x + 2, y: right.y }]);
                        await page.evaluate(() => {
                            const { id, on } = window.zorvTestFinger;
                            on.releasePointerCapture(id);
                        });
                        await page.touch([{ id: 1, x: right.x + 4, y: right.y }]);
                    },
                },
                { what: 'the finger lifted', fingers: {}, ms: 100 },
                { what: 'Right and Tab held', fingers: { 1: 'Right', 2: 'Tab' }, ms: 300 },
                {
                    what: 'the focus lost',
                    keys: [],
                    ms: 1000,
                    act: page => page.evaluate(() => window.dispatchEvent(new Event('blur'))),
                },
                { what: 'the fingers lifted', fingers: {}, ms: 100 },
                ...cancel,
                {
                    what: 'Tab held, as the game plays on',
                    fingers: { 3: 'Tab' },
                    ms: 600,
                    check: H.showsAnyStatic,
                },
                { what: 'Tab let go', ms: 1000, check: H.showsHud },
            ]);
        },
    );
}
