// What the page must do in every browser engine, written once: each test
// file runs these in its engine through engines.mjs. The page's clock is
// the test's (Date, timers and 60 Hz animation frames), so a run repeats;
// the sound is recorded at a sound server and checked on its own sample
// clock. Not part of the game.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import * as E from './engines.mjs';
import * as S from './support.mjs';
import * as Sound from './sound.mjs';

const titleLayer = S.layer('title');
const hudLayer = S.layer('hud');
const greenName = S.layer('green-world');
export const redEarth = 0xcc9966;
export const greenEarth = 0x66cc66;
export const plentyOfEarth = 5000;
export const samplesPerSecond = 44100;
export const musicStretch = 4096;
const startOfPlay = Date.parse('2026-03-01T12:00:00Z');
export const tickLength = 33;

export const showsTitle = p => S.pixelsDifferentFrom(p, titleLayer) === 0;
export const showsHud = p => S.pixelsDifferentFrom(p, hudLayer) === 0;
export const showsStatic = p => S.pixelsDifferentFrom(p, greenName) === 0 && S.pixelsNotStatic(p, greenName) === 0;
// The static of any switch: the name on it is the next world's.
export const showsAnyStatic = p => S.pixelsNotStatic(p, greenName) < p.pixels.length / 4;
export const earthOf = (p, colour) => S.countColour(p, colour, S.hudHeight);

// The test's init script: keeps every AudioContext the page makes, with
// the options it asked for, and every frame put on the canvas, on the
// page's clock. While zorvTestStall is set, a new context never starts, as
// where there is no working sound device.
function watchPage() {
    const Real = window.AudioContext;
    window.zorvTestContexts = [];
    window.zorvTestFrames = [];
    if (Real) {
        window.AudioContext = class extends Real {
            constructor(options) {
                super(options);
                window.zorvTestContexts.push({ context: this, options: options ?? null });
                if (window.zorvTestStall) {
                    this.suspend();
                    this.resume = () => new Promise(() => {});
                }
            }
        };
    }
    const put = CanvasRenderingContext2D.prototype.putImageData;
    CanvasRenderingContext2D.prototype.putImageData = function (...args) {
        window.zorvTestFrames.push(performance.now());
        return put.apply(this, args);
    };
}

// More cases may come from other files, each a function given the
// helpers below.
export function runCases(engineName, ...moreCases) {
    const run = E.wanted(engineName);
    describe(engineName, { skip: !run && `not in ZORV_ENGINES` }, () => {
        let server;
        let soundServer;
        let engine;

        before(async () => {
            server = await E.serveWithScripts();
            soundServer = await Sound.startSoundServer();
            engine = await E.launchEngine(engineName, soundServer);
            console.log(`# ${engineName} ${engine.version}`);
        });

        after(async () => {
            await engine?.close();
            await soundServer?.stop();
            server?.close();
        });

        // A fresh page of the game under the test's clock, recorded at the
        // sound server while it is open.
        async function openGame(t, { viewport = { width: 1000, height: 640 }, init = [] } = {}) {
            const recorder = await Sound.listen(soundServer);
            const address = server.pageWith([E.clockScript(startOfPlay), [Sound.watchSound], [watchPage], ...init]);
            const page = await engine.open(address, viewport);
            page.recorder = recorder;
            // Closed at the end of the test, or earlier by the test itself.
            const close = page.close;
            let closed = false;
            page.close = async () => {
                if (closed) return;
                closed = true;
                await close();
                await recorder.stop();
            };
            t.after(() => page.close());
            await S.until(() => page.evaluate(() => window.Module?.calledRun === true), 'the game\'s start');
            return page;
        }

        // A status line keeps to one line in a window 640 pixels wide.
        async function assertOneLine(page) {
            const lines = await page.evaluate(() => {
                const status = document.getElementById('status');
                const height = parseFloat(getComputedStyle(status).lineHeight);
                return Math.round(status.getBoundingClientRect().height / height);
            });
            assert.equal(lines, 1, `"${await page.textContent('#status')}" takes ${lines} lines`);
        }

        async function assertNoProblems(page) {
            assert.deepEqual(await page.problems(), []);
        }

        async function runUntil(page, check, what, ms = 3000) {
            let picture;
            for (let waited = 0; waited <= ms; waited += tickLength) {
                picture = await page.canvasPicture();
                if (check(picture)) return picture;
                await page.runFor(tickLength);
            }
            assert.fail(`${what}: not on the canvas after ${ms} ms of the page's time`);
        }

        async function startInPlay(page) {
            await runUntil(page, showsTitle, 'the title');
            await page.press('a');
            return runUntil(page, showsHud, 'the HUD after a key on the title');
        }

        // A click starts the sound; nothing changes in it until it is heard,
        // so that its start is found on the sample clock.
        async function startSound(page) {
            await page.click(1, 1);
            await Sound.soundFor(page.recorder, samplesPerSecond / 4);
        }

        const heardOn = page => Sound.fromFirstSound(page.recorder.samples());

        async function assertSoundExact(page) {
            const result = await Sound.explainPage(page);
            assert.equal(result.wrong, undefined, result.wrong);
            return result.clock;
        }

        async function settledView(page) {
            let previous = await page.canvasPicture();
            let stillLooks = 0;
            for (let looks = 0; looks < 60 && stillLooks < 3; looks++) {
                await page.runFor(200);
                const picture = await page.canvasPicture();
                const across = S.viewShift(previous, picture, true);
                const down = S.viewShift(previous, picture, false);
                const still = showsHud(picture) && across.offset === 0 && down.offset === 0 &&
                    Math.min(across.agreement, down.agreement) >= 0.85;
                stillLooks = still ? stillLooks + 1 : 0;
                previous = picture;
            }
            assert.equal(stillLooks, 3, 'the view does not come to rest');
            return previous;
        }

        test('the title pixel for pixel; a key starts a game under the HUD in the red world, one frame a tick on a 60 Hz display', async t => {
            const page = await openGame(t);
            await runUntil(page, showsTitle, 'the title', 500);
            await page.press('a');
            const play = await runUntil(page, showsHud, 'the HUD after a key on the title');
            assert.ok(!showsTitle(play), 'the title stays over the game');
            assert.ok(earthOf(play, redEarth) > plentyOfEarth);
            // Two animation frames a tick: one of them draws.
            const from = await page.evaluate(() => window.zorvTestFrames.length);
            await page.runFor(100 * tickLength);
            const frames = await page.evaluate(n => window.zorvTestFrames.slice(n), from);
            assert.ok(Math.abs(frames.length - 100) <= 1, `${frames.length} frames in 100 ticks`);
            await assertNoProblems(page);
        });

        test('Tab or Space held shows the static, with the focus kept; the release shows the next world', async t => {
            const page = await openGame(t);
            const red = await startInPlay(page);
            assert.equal(earthOf(red, greenEarth), 0);
            const switches = [
                { key: 'Tab', check: showsStatic, after: p => earthOf(p, redEarth) === 0 && earthOf(p, greenEarth) > plentyOfEarth },
                { key: 'Space', check: showsAnyStatic, after: p => earthOf(p, greenEarth) === 0 && earthOf(p, redEarth) === 0 },
            ];
            for (const step of switches) {
                await page.keyDown(step.key);
                await runUntil(page, step.check, `the static while ${step.key} is held`);
                await page.runFor(500);
                assert.ok(step.check(await page.canvasPicture()), `the static is gone while ${step.key} is held`);
                assert.equal(await page.evaluate(() => document.activeElement?.id), 'canvas');
                await page.keyUp(step.key);
                await runUntil(page, p => showsHud(p) && step.after(p), `the next world after ${step.key}`);
            }
            await assertNoProblems(page);
        });

        test('a switch key held long enough for the browser to repeat it keeps the focus and the static', async t => {
            const page = await openGame(t);
            await startInPlay(page);
            const before = await page.evaluate(() => window.zorvTestRepeats);
            await page.holdRepeating('Tab', 5);
            // A repeat the page let through to the browser's own action
            // would move the focus off the canvas.
            for (let step = 0; step < 5; step++) {
                await page.runFor(100);
                assert.equal(await page.evaluate(() => document.activeElement?.id), 'canvas',
                    `the focus left the canvas ${100 * (step + 1)} ms into the repeats`);
                assert.ok(showsStatic(await page.canvasPicture()), `no static ${100 * (step + 1)} ms into the repeats`);
            }
            assert.ok(await page.evaluate(() => window.zorvTestRepeats) >= before + 5, 'the browser did not mark the repeats');
            assert.equal(await page.evaluate(() => window.zorvTestRepeatsLetThrough()), 0,
                'repeats of Tab were left to the browser, which moves the focus with them');
            await page.releaseHeld('Tab');
            await runUntil(page, p => showsHud(p) && earthOf(p, greenEarth) > plentyOfEarth, 'the green world after the release');
            await assertNoProblems(page);
        });

        test('each arrow moves the view its own way, and a key held when the page loses the focus is let go', async t => {
            const page = await openGame(t);
            await startInPlay(page);
            // The camera keeps the figure in the middle, so the world slides
            // the other way.
            const arrows = [
                { key: 'ArrowRight', across: true, picture: -1 },
                { key: 'ArrowDown', across: false, picture: -1 },
                { key: 'ArrowLeft', across: true, picture: 1 },
                { key: 'ArrowUp', across: false, picture: 1 },
            ];
            let before = await settledView(page);
            for (const arrow of arrows) {
                await page.keyDown(arrow.key);
                await page.runFor(400);
                // Losing the focus lets go of the key: the figure stops.
                await page.evaluate(() => window.dispatchEvent(new Event('blur')));
                const stopped = await settledView(page);
                await page.runFor(1000);
                const later = await page.canvasPicture();
                await page.keyUp(arrow.key);
                const along = S.viewShift(before, stopped, arrow.across);
                assert.ok(along.offset * arrow.picture > 0, `${arrow.key} moved the view by ${along.offset}`);
                assert.ok(along.agreement > 0.7, `the view changed rather than moved on ${arrow.key}`);
                assert.equal(S.viewShift(stopped, later, arrow.across).offset, 0,
                    `${arrow.key} walks on after the page lost the focus`);
                before = stopped;
            }
            await assertNoProblems(page);
        });

        test('the sound at the sound server is the synthesiser\'s exactly, asked for at 44,100 Hz; M silences the music and M brings it back', async t => {
            const page = await openGame(t);
            await startSound(page);
            const asked = await page.evaluate(() => window.zorvTestContexts.map(c => c.options?.sampleRate));
            assert.deepEqual(asked, [samplesPerSecond]);
            await runUntil(page, showsTitle, 'the title');
            await Sound.soundFor(page.recorder, 2 * samplesPerSecond);
            const playing = heardOn(page).length;
            assert.ok(Sound.longestSilence(heardOn(page), playing - samplesPerSecond) < musicStretch);

            await page.press('m');
            await page.runFor(100);
            await Sound.soundFor(page.recorder, playing + samplesPerSecond);
            const silence = Sound.longestSilence(heardOn(page), playing);
            assert.ok(silence >= samplesPerSecond / 2, `the longest silence after M is ${silence} samples`);

            const silent = heardOn(page).length;
            await page.press('m');
            await page.runFor(100);
            await Sound.soundFor(page.recorder, silent + samplesPerSecond);
            const clock = await assertSoundExact(page);
            const heard = heardOn(page);
            assert.ok(Sound.playsMusic(heard, clock, heard.length - musicStretch, musicStretch, 0),
                'no music after M again');
            assert.equal(await page.textContent('#status'), '');
            await assertNoProblems(page);
        });

        test('Esc leaves a game for the title, and Esc there ends the game: the loop stops, the sound\'s context closes, the page says so', async t => {
            const page = await openGame(t, { viewport: { width: 640, height: 600 } });
            await startSound(page);
            await startInPlay(page);
            await page.press('Escape');
            await runUntil(page, p => showsTitle(p) && !showsHud(p), 'the title after Esc in play');
            await page.press('Escape');
            await page.runFor(100);
            assert.match(await page.textContent('#status'), /ended.*reload/i);
            await assertOneLine(page);
            const ended = await page.canvasPicture();
            await page.runFor(1000);
            assert.equal(S.viewShift(ended, await page.canvasPicture(), true).agreement, 1,
                'the title still moves after the end');
            // Closing is the browser's to finish, on its own time.
            await S.until(() => page.evaluate(() => window.zorvTestContexts.every(c => c.context.state === 'closed')),
                'the sound\'s context closed');
            await assertNoProblems(page);
        });

        test('a sound that does not start within 2 s gets one line and the game plays silent; a click tries again', async t => {
            const page = await openGame(t, { viewport: { width: 640, height: 600 }, init: [['() => { window.zorvTestStall = true; }']] });
            await startInPlay(page);
            await page.runFor(2100);
            const line = await page.textContent('#status');
            assert.match(line, /not started.*silent/i);
            await assertOneLine(page);
            // The game goes on; its next key tries again, in vain, and says so.
            await page.keyDown('Tab');
            await runUntil(page, showsStatic, 'the static in a silent game');
            await page.keyUp('Tab');
            await page.evaluate(() => document.getElementById('status').textContent = '');
            await page.runFor(2100);
            assert.equal(await page.textContent('#status'), line);
            await page.evaluate(() => { window.zorvTestStall = false; });
            await page.click(1, 1);
            await Sound.soundFor(page.recorder, samplesPerSecond / 4);
            assert.equal(await page.textContent('#status'), '');
            const states = await page.evaluate(() => window.zorvTestContexts.map(c => c.context.state));
            assert.deepEqual(states, ['closed', 'closed', 'running']);
            await assertNoProblems(page);
        });

        // Layout follows in the browser's next rendering step, on real time.
        async function laidOut(read, expected, ms = 3000) {
            const deadline = Date.now() + ms;
            let value = await read();
            while (Date.now() < deadline && JSON.stringify(value) !== JSON.stringify(expected)) {
                await new Promise(resolve => setTimeout(resolve, 20));
                value = await read();
            }
            return value;
        }

        test('a resize of the window rescales the canvas to the largest whole multiple; Return fills the full-screen box at a whole scale and Return comes back', async t => {
            const page = await openGame(t, { viewport: { width: 700, height: 600 } });
            const shown = () => page.evaluate(() => document.getElementById('canvas').getBoundingClientRect().width);
            assert.equal(await shown(), S.width);
            await page.setViewport({ width: 2000, height: 1600 });
            assert.equal(await laidOut(shown, 3 * S.width), 3 * S.width);
            await page.setViewport({ width: 1300, height: 1100 });
            assert.equal(await laidOut(shown, 2 * S.width), 2 * S.width);
            await page.setViewport({ width: 1000, height: 640 });
            assert.equal(await laidOut(shown, S.width), S.width);

            await startInPlay(page);
            await page.press('Enter');
            await page.runFor(200);
            const full = await laidOut(() => page.evaluate(() => !!document.fullscreenElement), true);
            if (!full) {
                t.skip(`${engineName} under its driver does not go full screen on the page's request`);
                return;
            }
            const box = await page.evaluate(() => {
                const screen = document.getElementById('screen').getBoundingClientRect();
                return { width: screen.width, height: screen.height };
            });
            const scale = Math.max(1, Math.floor(Math.min(box.width / S.width, (box.height) / S.height)));
            assert.equal(await laidOut(shown, scale * S.width), scale * S.width);
            // The game takes its keys a step at a time: a second of its time
            // is ample for Return to reach it.
            await page.press('Enter');
            await page.runFor(1000);
            assert.equal(await laidOut(() => page.evaluate(() => !!document.fullscreenElement), false), false,
                'still in full screen after Return again');
            assert.equal(await laidOut(shown, S.width), S.width);
            assert.ok(showsHud(await page.canvasPicture()), 'the game left play in full screen');
            await assertNoProblems(page);
        });

        test('without the Fullscreen API, or where the browser refuses it, Return leaves the game windowed with no error', async t => {
            const engines = [
                ['none', () => { delete Element.prototype.requestFullscreen; delete Element.prototype.webkitRequestFullscreen; }],
                ['refused', () => { Element.prototype.requestFullscreen = () => Promise.reject(new TypeError('not allowed')); }],
                ['older, with no promise', () => { Element.prototype.requestFullscreen = () => undefined; }],
            ];
            for (const [name, init] of engines) {
                const page = await openGame(t, { init: [[init]] });
                await startInPlay(page);
                await page.press('Enter');
                await page.runFor(200);
                assert.equal(await page.evaluate(() => !!document.fullscreenElement), false, name);
                assert.equal(await page.evaluate(() => document.getElementById('canvas').getBoundingClientRect().width), S.width, name);
                assert.ok(showsHud(await page.canvasPicture()), `the game stopped (${name})`);
                assert.deepEqual(await page.problems(), [], name);
                await page.close();
            }
        });

        for (const addCases of moreCases)
            addCases({ engineName, openGame, runUntil, startInPlay, startSound, settledView, heardOn, assertNoProblems });
    });
}
