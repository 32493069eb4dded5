// The page's sound, in every engine: recorded at the sound server and
// checked sample by sample against the page's own processor fed what the
// page told it, with the page's thread idle and held up. Not part of the
// game.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import * as H from './shared.mjs';
import * as S from './support.mjs';
import * as Sound from './sound.mjs';

export function soundCases(session) {
    const openGame = (t, options) => H.openGame(session, t, options);

    test("the first key starts the sound, asked for at 44,100 Hz and exactly the synthesiser's; M silences the music, once however long it is held, and M brings it back", async t => {
        const page = await openGame(t);
        await H.runUntil(page, H.showsTitle, 'the title', 500);
        // M, so the title stays up, and again, so the music plays. The game
        // takes them when its clock moves on, once the sound has started.
        await page.press('m');
        await page.press('m');
        await H.hearStart(page);
        await page.runFor(100);
        await Sound.soundFor(page.recorder, 2 * H.samplesPerSecond);
        const asked = await page.evaluate(() =>
            window.zorvTestContexts.map(c => c.options?.sampleRate),
        );
        assert.deepEqual(asked, [H.samplesPerSecond]);
        // The two flips may reach the processor apart: what plays on after
        // them is the music.
        H.assertMusicPlays(
            page,
            await H.assertSoundExact(page),
            0,
            "the red world's music does not play on after M, M",
        );

        // Held, with the browser repeating it: one flip only, where two
        // would leave the music playing. The music plays on while the
        // browser repeats, for as long as it takes in real time.
        await H.holdWithRepeats(page, 'm', 1);
        await page.runFor(100);
        const taken = H.heardOn(page).length;
        await H.hearMore(page, H.samplesPerSecond);
        const silence = Sound.longestSilence(H.heardOn(page), taken);
        assert.ok(
            silence >= H.samplesPerSecond / 2,
            `the longest silence after M is ${silence} samples`,
        );

        await page.press('m');
        await page.runFor(100);
        await H.hearMore(page, H.samplesPerSecond);
        H.assertMusicPlays(page, await H.assertSoundExact(page), 0, 'no music after M again');
        assert.equal(await page.textContent('#status'), '');
        await H.assertNoProblems(page);
    });

    test("the sound stays exact while the page's thread is held up, and the game goes on", async t => {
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
        await S.until(
            () => page.evaluate(() => window.zorvTestHeldUp),
            'the end of the hold-up',
            30000,
        );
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
}
