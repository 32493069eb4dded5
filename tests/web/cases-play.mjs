// The page as a player meets it, in every engine: the page itself, the
// title and the game pixel for pixel, the keys, the view, Esc, and a tab
// left in the background. Not part of the game.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import * as H from './shared.mjs';
import * as S from './support.mjs';

export function playCases(session) {
    const openGame = (t, options) => H.openGame(session, t, options);

    test('the page: its title, its favicon, the keys and the call for a key, and nothing loaded from elsewhere', async t => {
        const page = await openGame(t);
        assert.equal(await page.title(), 'Phloxen Zorv');
        const icon = await page.evaluate(() => document.querySelector('link[rel=icon]').href);
        const response = await fetch(icon);
        assert.equal(response.status, 200);
        assert.match(await response.text(), /^<svg[^>]*>\n<rect /);
        assert.match(await page.textContent('#status'), /press any key/i);
        assert.match(await page.textContent('#keys'), /Tab.*M.*Return.*Esc/s);
        assert.equal(await page.evaluate(() => document.activeElement?.id), 'canvas');
        const loaded = await page.evaluate(() => [
            location.href,
            ...performance.getEntriesByType('resource').map(e => e.name),
        ]);
        assert.deepEqual(
            [...new Set(loaded.map(u => new URL(u).host))],
            [new URL(session.server.address()).host],
        );
        await H.assertNoProblems(page);
    });

    test('the title pixel for pixel; a key starts a game under the HUD in the red world, one frame a tick on a 60 Hz display', async t => {
        const page = await openGame(t);
        await H.runUntil(page, H.showsTitle, 'the title', 500);
        await page.press('a');
        const play = await H.runUntil(page, H.showsHud, 'the HUD after a key on the title');
        assert.ok(!H.showsTitle(play), 'the title stays over the game');
        assert.ok(H.earthOf(play, H.redEarth) > H.plentyOfEarth);
        // Two animation frames a tick: one of them draws.
        const from = await page.evaluate(() => window.zorvTestFrames.length);
        await page.runFor(100 * H.tickLength);
        const frames = await page.evaluate(n => window.zorvTestFrames.slice(n), from);
        assert.ok(Math.abs(frames.length - 100) <= 1, `${frames.length} frames in 100 ticks`);
        await H.assertNoProblems(page);
    });

    test('Tab or Space held shows the static, with the focus kept; the release shows the next world, whose music the title keeps', async t => {
        const page = await openGame(t);
        await H.startSound(page);
        const red = await H.startInPlay(page);
        assert.equal(H.earthOf(red, H.greenEarth), 0);
        const switches = [
            {
                key: 'Tab',
                check: H.showsStatic,
                after: p =>
                    H.earthOf(p, H.redEarth) === 0 && H.earthOf(p, H.greenEarth) > H.plentyOfEarth,
            },
            {
                key: 'Space',
                check: H.showsAnyStatic,
                after: p => H.earthOf(p, H.greenEarth) === 0 && H.earthOf(p, H.redEarth) === 0,
            },
        ];
        for (const step of switches) {
            await page.keyDown(step.key);
            await H.runUntil(page, step.check, `the static while ${step.key} is held`);
            await page.runFor(500);
            assert.ok(
                step.check(await page.canvasPicture()),
                `the static is gone while ${step.key} is held`,
            );
            assert.equal(await page.evaluate(() => document.activeElement?.id), 'canvas');
            await page.keyUp(step.key);
            await H.runUntil(
                page,
                p => H.showsHud(p) && step.after(p),
                `the next world after ${step.key}`,
            );
        }
        await page.press('Escape');
        await H.runUntil(page, H.showsTitle, 'the title after Esc');
        // Long enough for every effect of play to have died away.
        await H.hearMore(page, 2 * H.samplesPerSecond);
        const clock = await H.assertSoundExact(page);
        H.assertMusicPlays(
            page,
            clock,
            switches.length,
            'no music of the third world on the title',
        );
        await H.assertNoProblems(page);
    });

    test('a switch key held long enough for the browser to repeat it keeps the focus and the static', async t => {
        const page = await openGame(t);
        await H.startInPlay(page);
        const before = await page.evaluate(() => window.zorvTestRepeats);
        await page.holdRepeating('Tab', 5);
        // A repeat the page let through to the browser's own action would
        // move the focus off the canvas.
        for (let step = 0; step < 5; step++) {
            await page.runFor(100);
            assert.equal(
                await page.evaluate(() => document.activeElement?.id),
                'canvas',
                `the focus left the canvas ${100 * (step + 1)} ms into the repeats`,
            );
            assert.ok(
                H.showsStatic(await page.canvasPicture()),
                `no static ${100 * (step + 1)} ms into the repeats`,
            );
        }
        assert.ok(
            (await page.evaluate(() => window.zorvTestRepeats)) >= before + 5,
            'the browser did not mark the repeats',
        );
        assert.equal(
            await page.evaluate(() => window.zorvTestRepeatsLetThrough()),
            0,
            'repeats of Tab were left to the browser, which moves the focus with them',
        );
        await page.releaseHeld('Tab');
        await H.runUntil(
            page,
            p => H.showsHud(p) && H.earthOf(p, H.greenEarth) > H.plentyOfEarth,
            'the green world after the release',
        );
        await H.assertNoProblems(page);
    });

    test('each arrow moves the view its own way, and a key held when the page loses the focus is let go', async t => {
        const page = await openGame(t);
        await H.startInPlay(page);
        // The camera keeps the figure in the middle, so the world slides
        // the other way.
        const arrows = [
            { key: 'ArrowRight', across: true, picture: -1 },
            { key: 'ArrowDown', across: false, picture: -1 },
            { key: 'ArrowLeft', across: true, picture: 1 },
            { key: 'ArrowUp', across: false, picture: 1 },
        ];
        let before = await H.settledView(page);
        for (const arrow of arrows) {
            await page.keyDown(arrow.key);
            await page.runFor(400);
            // Losing the focus lets go of the key: the figure stops.
            await page.evaluate(() => window.dispatchEvent(new Event('blur')));
            const stopped = await H.settledView(page);
            await page.runFor(1000);
            const later = await page.canvasPicture();
            await page.keyUp(arrow.key);
            const along = S.viewShift(before, stopped, arrow.across);
            assert.ok(
                along.offset * arrow.picture > 0,
                `${arrow.key} moved the view by ${along.offset}`,
            );
            assert.ok(along.agreement > 0.7, `the view changed rather than moved on ${arrow.key}`);
            assert.equal(
                S.viewShift(stopped, later, arrow.across).offset,
                0,
                `${arrow.key} walks on after the page lost the focus`,
            );
            before = stopped;
        }
        await H.assertNoProblems(page);
    });

    test('a tap of Esc between two input steps of play is not lost', async t => {
        const page = await openGame(t);
        await H.startInPlay(page);
        // Down and up before the page's clock moves: both wait in the queue.
        await page.press('Escape');
        await H.runUntil(
            page,
            p => H.showsTitle(p) && !H.showsHud(p),
            'the title after a tap of Esc',
            500,
        );
        await H.assertNoProblems(page);
    });

    test("Esc leaves a game for the title, and Esc there ends the game: the loop stops, the sound's context closes, the page says so", async t => {
        const page = await openGame(t, { viewport: { width: 640, height: 600 } });
        await H.startSound(page);
        await H.startInPlay(page);
        await H.pressEscEsc(page);
        assert.match(await page.textContent('#status'), /ended.*reload/i);
        await H.assertOneLine(page);
        const ended = await page.canvasPicture();
        await page.runFor(1000);
        assert.equal(
            S.viewShift(ended, await page.canvasPicture(), true).agreement,
            1,
            'the title still moves after the end',
        );
        assert.equal(await page.evaluate(() => window.Module.zorvPage.audio), null);
        // Closing is the browser's to finish, on its own time.
        await S.until(
            () =>
                page.evaluate(() =>
                    window.zorvTestContexts.every(c => c.context.state === 'closed'),
                ),
            "the sound's context closed",
        );
        await H.assertNoProblems(page);
    });

    test('a tab in the background for ten minutes comes back to a second of catch-up at most', async t => {
        const page = await openGame(t);
        await page.runFor(300);
        assert.equal(
            S.pixelsDifferentFrom(await page.canvasPicture(), H.firstTitlePage),
            0,
            'the title does not open on its first page',
        );
        // No animation frame for ten minutes, as in a hidden tab, then a few.
        // Every tick of them would have turned the title's pages on to another.
        await page.jump(10 * 60 * 1000);
        await page.runFor(300);
        assert.equal(
            S.pixelsDifferentFrom(await page.canvasPicture(), H.firstTitlePage),
            0,
            'the title has moved on from its first page',
        );
        await H.assertNoProblems(page);
    });
}
