// The page where the browser's sound fails it, in every engine: a sound
// that never starts, no WebAssembly, sound refused, no audio worklet or a
// broken one; the page says so or makes the sound itself, checked against
// the game's synthesiser. Not part of the game.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import * as H from './shared.mjs';
import * as S from './support.mjs';
import * as Sound from './sound.mjs';

export function faultCases(session) {
    const openGame = (t, options) => H.openGame(session, t, options);

    test('a sound that does not start within 2 s gets one line and the game plays silent; a click tries again', async t => {
        const page = await openGame(t, {
            viewport: { width: 640, height: 600 },
            init: [['() => { window.zorvTestStall = true; }']],
        });
        await H.startInPlay(page);
        await page.runFor(2100);
        const line = await page.textContent('#status');
        assert.match(line, /not started.*silent/i);
        await H.assertOneLine(page);
        // The game goes on; its next key tries again, in vain, and says so.
        await page.keyDown('Tab');
        await H.runUntil(page, H.showsStatic, 'the static in a silent game');
        await page.keyUp('Tab');
        await page.evaluate(() => (document.getElementById('status').textContent = ''));
        await page.runFor(2100);
        assert.equal(await page.textContent('#status'), line);
        await page.evaluate(() => {
            window.zorvTestStall = false;
        });
        await page.click(1, 1);
        await Sound.soundFor(page.recorder, H.samplesPerSecond / 4);
        assert.equal(await page.textContent('#status'), '');
        const states = await page.evaluate(() => window.zorvTestContexts.map(c => c.context.state));
        assert.deepEqual(states, ['closed', 'closed', 'running']);
        await H.assertNoProblems(page);
    });

    test('a browser without WebAssembly, or one that refuses sound, gets a line that says so', async t => {
        const bare = await openGame(t, {
            init: [
                [
                    () => {
                        delete window.WebAssembly;
                    },
                ],
            ],
            started: false,
        });
        await S.until(
            async () => /cannot run WebAssembly/.test(await bare.textContent('#status')),
            'the line on WebAssembly',
        );
        await bare.close();

        const mute = await openGame(t, {
            init: [
                [
                    () => {
                        window.AudioContext = function () {
                            throw new Error('no sound for this page');
                        };
                    },
                ],
            ],
        });
        await H.startInPlay(mute);
        assert.match(await mute.textContent('#status'), /refused.*silent/i);
        await H.assertNoProblems(mute);
    });

    test('without an audio worklet the page makes the sound itself, exactly', async t => {
        const page = await openGame(t, {
            init: [
                [
                    () => {
                        delete window.AudioWorkletNode;
                        Object.defineProperty(BaseAudioContext.prototype, 'audioWorklet', {
                            get: () => undefined,
                        });
                    },
                ],
            ],
        });
        await H.startSound(page);
        await Sound.soundFor(page.recorder, 2 * H.samplesPerSecond);
        H.assertTitleMusicExact(H.heardOn(page));
        assert.equal(await page.textContent('#status'), '');
        await H.assertNoProblems(page);
    });

    test("a worklet that fails to load or throws gives way to the page's own sound", async t => {
        const faults = [
            {
                name: 'no module',
                path: '/site/synth.wasm',
                reply: { status: 404 },
                expected: [/404/],
            },
            {
                name: 'a processor that throws',
                path: '/site/synth-worklet.js',
                expected: [],
                reply: {
                    status: 200,
                    type: 'text/javascript',
                    body:
                        'registerProcessor("zorv-synthesiser", class extends AudioWorkletProcessor {' +
                        ' constructor() { super(); throw new Error("broken"); } process() { return true; } });',
                },
            },
        ];
        for (const fault of faults) {
            const undo = session.server.answer(fault.path, fault.reply);
            t.after(undo);
            const page = await openGame(t);
            await H.startSound(page);
            await H.hearMore(page, H.samplesPerSecond / 2);
            H.assertTitleMusicExact(H.heardOn(page));
            await H.startInPlay(page);
            const unexpected = (await page.problems()).filter(
                p => !fault.expected.some(e => e.test(p)),
            );
            assert.deepEqual(unexpected, [], fault.name);
            // The next page alone plays into the sound server.
            await page.close();
            undo();
        }
    });
}
