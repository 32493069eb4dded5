// The page's sound, in every engine: recorded at the sound server and
// checked sample by sample against the page's own processor fed what the
// page told it, or against the game's synthesiser where the page makes the
// sound itself; under load, and where the browser gives no sound, no
// worklet or a broken one. Not part of the game.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import * as H from './shared.mjs';
import * as S from './support.mjs';
import * as Sound from './sound.mjs';

export function soundCases(session) {
    const openGame = (t, options) => H.openGame(session, t, options);

    test('the first key starts the sound, asked for at 44,100 Hz and exactly the synthesiser\'s; M silences the music, once however long it is held, and M brings it back', async t => {
        const page = await openGame(t);
        await H.runUntil(page, H.showsTitle, 'the title', 500);
        // M, so the title stays up, and again, so the music plays. The game
        // takes them when its clock moves on.
        await page.press('m');
        await page.press('m');
        await Sound.soundFor(page.recorder, H.samplesPerSecond / 4);
        await page.runFor(100);
        await Sound.soundFor(page.recorder, 2 * H.samplesPerSecond);
        const asked = await page.evaluate(() => window.zorvTestContexts.map(c => c.options?.sampleRate));
        assert.deepEqual(asked, [H.samplesPerSecond]);
        H.assertMusicPlays(page, await H.assertSoundExact(page), 0, 'the red world\'s music does not play on after M, M');
        const playing = H.heardOn(page).length;
        assert.ok(Sound.longestSilence(H.heardOn(page), playing - H.samplesPerSecond) < H.musicStretch);

        // Held, with the browser repeating it: one flip only, where two
        // would leave the music playing.
        await H.holdWithRepeats(page, 'm', 1);
        await page.runFor(100);
        await Sound.soundFor(page.recorder, playing + H.samplesPerSecond);
        const silence = Sound.longestSilence(H.heardOn(page), playing);
        assert.ok(silence >= H.samplesPerSecond / 2, `the longest silence after M is ${silence} samples`);

        await page.press('m');
        await page.runFor(100);
        await H.hearMore(page, H.samplesPerSecond);
        H.assertMusicPlays(page, await H.assertSoundExact(page), 0, 'no music after M again');
        assert.equal(await page.textContent('#status'), '');
        await H.assertNoProblems(page);
    });

    test('the sound stays exact while the page\'s thread is held up, and the game goes on', async t => {
        const page = await openGame(t);
        await H.startSound(page);
        await H.startInPlay(page);
        // The game on the real clock, walking, while the page's thread is
        // busy 40 ms of every 60 for ten seconds and then stalls for half a
        // second.
        await page.evaluate(() => window.zorvClock.follow());
        await page.keyDown('ArrowRight');
        await page.evaluate(() => window.zorvTestHoldUp(167, 40, 60, 500));
        await page.keyUp('ArrowRight');
        await page.keyDown('ArrowLeft');
        await S.until(() => page.evaluate(() => window.zorvTestHeldUp), 'the end of the hold-up', 30000);
        await page.keyUp('ArrowLeft');
        await page.evaluate(() => window.zorvClock.pause());
        await page.keyDown('Tab');
        await H.runUntil(page, H.showsStatic, 'the static after the load');
        await page.keyUp('Tab');
        await H.runUntil(page, H.showsHud, 'the game after the static');
        await H.hearMore(page, H.samplesPerSecond / 2);
        await H.assertSoundExact(page);
        await H.assertNoProblems(page);
    });

    test('a sound that does not start within 2 s gets one line and the game plays silent; a click tries again', async t => {
        const page = await openGame(t, { viewport: { width: 640, height: 600 }, init: [['() => { window.zorvTestStall = true; }']] });
        await H.startInPlay(page);
        await page.runFor(2100);
        const line = await page.textContent('#status');
        assert.match(line, /not started.*silent/i);
        await H.assertOneLine(page);
        // The game goes on; its next key tries again, in vain, and says so.
        await page.keyDown('Tab');
        await H.runUntil(page, H.showsStatic, 'the static in a silent game');
        await page.keyUp('Tab');
        await page.evaluate(() => document.getElementById('status').textContent = '');
        await page.runFor(2100);
        assert.equal(await page.textContent('#status'), line);
        await page.evaluate(() => { window.zorvTestStall = false; });
        await page.click(1, 1);
        await Sound.soundFor(page.recorder, H.samplesPerSecond / 4);
        assert.equal(await page.textContent('#status'), '');
        const states = await page.evaluate(() => window.zorvTestContexts.map(c => c.context.state));
        assert.deepEqual(states, ['closed', 'closed', 'running']);
        await H.assertNoProblems(page);
    });

    test('a browser without WebAssembly, or one that refuses sound, gets a line that says so', async t => {
        const bare = await openGame(t, { init: [[() => { delete window.WebAssembly; }]], started: false });
        await S.until(async () => /cannot run WebAssembly/.test(await bare.textContent('#status')), 'the line on WebAssembly');
        await bare.close();

        const mute = await openGame(t, { init: [[() => {
            window.AudioContext = function () { throw new Error('no sound for this page'); };
        }]] });
        await H.startInPlay(mute);
        assert.match(await mute.textContent('#status'), /refused.*silent/i);
        await H.assertNoProblems(mute);
    });

    test('without an audio worklet the page makes the sound itself, exactly', async t => {
        const page = await openGame(t, { init: [[() => {
            delete window.AudioWorkletNode;
            Object.defineProperty(BaseAudioContext.prototype, 'audioWorklet', { get: () => undefined });
        }]] });
        await H.startSound(page);
        await Sound.soundFor(page.recorder, 2 * H.samplesPerSecond);
        H.assertTitleMusicExact(H.heardOn(page), session.engineName);
        assert.equal(await page.textContent('#status'), '');
        await H.assertNoProblems(page);
    });

    test('a worklet that fails to load or throws gives way to the page\'s own sound', async t => {
        const faults = [
            { name: 'no module', path: '/site/synth.wasm', reply: { status: 404 }, expected: [/404/] },
            { name: 'a processor that throws', path: '/site/synth-worklet.js', expected: [],
              reply: { status: 200, type: 'text/javascript', body:
                  'registerProcessor("zorv-synthesiser", class extends AudioWorkletProcessor {' +
                  ' constructor() { super(); throw new Error("broken"); } process() { return true; } });' } },
        ];
        for (const fault of faults) {
            const undo = session.server.answer(fault.path, fault.reply);
            t.after(undo);
            const page = await openGame(t);
            await H.startSound(page);
            await Sound.soundFor(page.recorder, H.samplesPerSecond);
            H.assertTitleMusicExact(H.heardOn(page), session.engineName);
            await H.startInPlay(page);
            const unexpected = (await page.problems()).filter(p => !fault.expected.some(e => e.test(p)));
            assert.deepEqual(unexpected, [], fault.name);
            // The next page alone plays into the sound server.
            await page.close();
            undo();
        }
    });
}
