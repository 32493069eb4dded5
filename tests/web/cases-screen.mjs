// The page's picture on the player's screen, in every engine: resized with
// the window and in full screen, always at a whole scale, and windowed
// where the browser gives no full screen. Not part of the game.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import * as E from './engines.mjs';
import * as H from './shared.mjs';
import * as S from './support.mjs';

export function screenCases(session) {
    const openGame = (t, options) => H.openGame(session, t, options);

    test('a resize of the window rescales the canvas at once to the largest whole multiple', async t => {
        const page = await openGame(t, { viewport: { width: 700, height: 600 } });
        const shown = () =>
            page.evaluate(() => document.getElementById('canvas').getBoundingClientRect().width);
        assert.equal(await shown(), S.width);
        const sizes = [
            { viewport: { width: 2000, height: 1600 }, scale: 3 },
            { viewport: { width: 1300, height: 1100 }, scale: 2 },
            { viewport: H.usualViewport, scale: 1 },
        ];
        for (const { viewport, scale } of sizes) {
            await page.setViewport(viewport);
            assert.equal(
                await H.laidOut(shown, scale * S.width),
                scale * S.width,
                JSON.stringify(viewport),
            );
        }
        await H.assertNoProblems(page);
    });

    // Return, and the page in full screen: the box at the largest whole
    // scale, the picture in its middle.
    async function enterFullScreen(page) {
        await page.press('Enter');
        await page.runFor(200);
        assert.ok(
            await H.laidOut(() => page.evaluate(() => !!document.fullscreenElement), true),
            'no full screen after Return',
        );
        // The box against the screen as it is then: an engine may grow its
        // full-screen window in more than one step.
        const fitted = async () => {
            const [width, height] = await page.evaluate(() => [innerWidth, innerHeight]);
            const scale = Math.max(1, Math.floor(Math.min(width / S.width, height / S.height)));
            const fit = {
                x: (width - scale * S.width) / 2,
                y: (height - scale * S.height) / 2,
                width: scale * S.width,
                height: scale * S.height,
                full: true,
            };
            return { fit, box: await H.canvasBox(page), scale };
        };
        const agrees = ({ fit, box }) => JSON.stringify(fit) === JSON.stringify(box);
        let seen;
        await H.laidOut(async () => agrees((seen = await fitted())), true);
        assert.deepEqual(seen.box, seen.fit);
        return { ...seen.fit, scale: seen.scale };
    }

    const windowed = page =>
        H.laidOut(() => H.canvasBox(page).then(b => [b.full, b.width]), [false, S.width]);
    // Just too short for twice the size in the window, with the lines under
    // the canvas; in full screen the box has the whole screen's height.
    const fullScreenViewport = { width: 1300, height: 980 };

    test('Return fills the full-screen box at a whole scale, pixel for pixel with nothing beside it, and Return comes back', async t => {
        const page = await openGame(t, { viewport: fullScreenViewport });
        await H.startInPlay(page);
        assert.equal((await H.canvasBox(page)).width, S.width);
        const full = await enterFullScreen(page);
        const frame = await page.canvasPicture();
        const screen = await page.screenPicture();
        let wrong = 0;
        for (let y = 0; y < full.height; y++)
            for (let x = 0; x < full.width; x++)
                if (
                    screen.pixels[(full.y + y) * screen.width + full.x + x] !==
                    frame.pixels[Math.floor(y / full.scale) * S.width + Math.floor(x / full.scale)]
                )
                    wrong++;
        assert.equal(wrong, 0, 'the picture is smoothed, not scaled pixel for pixel');
        assert.equal(
            S.countColour(screen, 0),
            screen.pixels.length -
                full.width * full.height +
                S.countColour(frame, 0) * full.scale * full.scale,
            'the page shows something beside the picture',
        );

        // The game takes its keys a step at a time: a second of its time is
        // ample for Return to reach it.
        await page.press('Enter');
        await page.runFor(1000);
        assert.deepEqual(
            await windowed(page),
            [false, S.width],
            'still in full screen after Return again',
        );
        await page.keyDown('Tab');
        await H.runUntil(page, H.showsStatic, 'the static after full screen');
        await page.keyUp('Tab');
        await H.runUntil(page, H.showsHud, 'the game after the static');
        await H.assertNoProblems(page);
    });

    // Esc in full screen is the browser's, to leave it: the game does not
    // take it to leave play, whether the browser keeps it from the page or
    // the page sees it.
    const escapes = [
        {
            name: "the browser's own Esc leaves full screen, and the game plays on",
            skip: 'browserEsc',
            send: page => page.pressForBrowser('Escape'),
            after: windowed,
            expected: [false, S.width],
        },
        {
            name: "an Esc that reaches the page in full screen is the browser's, not the game's",
            skip: 'escToPage',
            send: page => page.press('Escape'),
            after: page => page.evaluate(() => !!document.fullscreenElement),
            expected: true,
        },
    ];
    for (const escape of escapes) {
        test(escape.name, { skip: E.cannot(session.engineName, escape.skip) }, async t => {
            const page = await openGame(t, { viewport: fullScreenViewport });
            await H.startInPlay(page);
            await enterFullScreen(page);
            await escape.send(page);
            await page.runFor(500);
            assert.deepEqual(await escape.after(page), escape.expected);
            assert.ok(H.showsHud(await page.canvasPicture()), 'Esc in full screen left the game');
            await H.assertNoProblems(page);
        });
    }

    test('without the Fullscreen API, or where the browser refuses it, Return leaves the game windowed with no error', async t => {
        const engines = [
            [
                'none',
                () => {
                    delete Element.prototype.requestFullscreen;
                    delete Element.prototype.webkitRequestFullscreen;
                },
            ],
            [
                'refused',
                () => {
                    Element.prototype.requestFullscreen = () =>
                        Promise.reject(new TypeError('not allowed'));
                },
            ],
            [
                'older, with no promise',
                () => {
                    Element.prototype.requestFullscreen = () => undefined;
                },
            ],
        ];
        for (const [name, init] of engines) {
            const page = await openGame(t, { init: [[init]] });
            await H.startInPlay(page);
            await page.press('Enter');
            await page.runFor(200);
            assert.equal(await page.evaluate(() => !!document.fullscreenElement), false, name);
            assert.equal(
                await page.evaluate(
                    () => document.getElementById('canvas').getBoundingClientRect().width,
                ),
                S.width,
                name,
            );
            assert.ok(H.showsHud(await page.canvasPicture()), `the game stopped (${name})`);
            await H.assertNoProblems(page, name);
            await page.close();
        }
    });
}
