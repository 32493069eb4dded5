// A run kept in the tab, in every engine: a game hidden and loaded again in
// the same tab shows the same picture and plays on exactly as a game that
// never stopped; a new tab starts at the title; Esc, Esc forgets the run;
// a kept run that is not whole, or storage that fails, leaves the title and
// no error. Not part of the game.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import * as H from './shared.mjs';

const keptKey = 'phloxen-zorv-run';
const budget = 64 * 1024;

// The page seen as hidden, as when the player turns to another app.
const hide = page =>
    page.evaluate(() => {
        Object.defineProperty(document, 'visibilityState', { value: 'hidden', configurable: true });
        document.dispatchEvent(new Event('visibilitychange'));
    });

const keptText = page => page.evaluate(key => sessionStorage.getItem(key), keptKey);

// Puts the text in the tab's storage, and this page writes nothing more
// there on its way out, so that the next load finds the text.
const plant = (page, text) =>
    page.evaluate(
        ([key, value]) => {
            sessionStorage.setItem(key, value);
            Storage.prototype.setItem = () => {};
        },
        [keptKey, text],
    );

const framesPut = page => page.evaluate(() => window.zorvTestFrames.length);

// The page's clock on a frame at a time until the page has put this many
// more frames on the canvas: each is drawn with the tick after it, so two
// pages given the same keys between the same frames play the same ticks.
async function runFrames(page, count) {
    const wanted = (await framesPut(page)) + count;
    for (let step = 0; step < 20 * count && (await framesPut(page)) < wanted; step++)
        await page.runFor(1000 / 60);
    assert.equal(await framesPut(page), wanted, 'the frames on the canvas');
}

const differingPixels = (a, b) => a.pixels.reduce((n, p, i) => n + (p !== b.pixels[i] ? 1 : 0), 0);

// A game some way in, the same on every page of the test: walks and a push.
async function playSomeWay(page) {
    await H.startInPlay(page);
    for (const [key, frames] of [
        ['ArrowRight', 14],
        ['ArrowDown', 10],
        ['ArrowLeft', 6],
    ]) {
        await page.keyDown(key);
        await runFrames(page, frames);
        await page.keyUp(key);
        await runFrames(page, 2);
    }
}

// What follows, a picture after each step: walking on, the world switch
// and back.
async function playOn(page) {
    const pictures = [await page.canvasPicture()];
    for (const [key, frames] of [
        ['ArrowUp', 12],
        ['Tab', 6],
        ['ArrowRight', 9],
    ]) {
        await page.keyDown(key);
        await runFrames(page, frames);
        pictures.push(await page.canvasPicture());
        await page.keyUp(key);
        await runFrames(page, 3);
        pictures.push(await page.canvasPicture());
    }
    return pictures;
}

function assertSamePictures(got, expected, what) {
    assert.equal(got.length, expected.length);
    got.forEach((picture, i) =>
        assert.equal(differingPixels(picture, expected[i]), 0, `${what}: picture ${i}`),
    );
}

// A real kept run's bytes, and the text of the tab's storage for others.
const bytesOf = text => Buffer.from(JSON.parse(text).run, 'base64');
const textOf = bytes => JSON.stringify({ run: Buffer.from(bytes).toString('base64') });

export function keptCases(session) {
    const openGame = (t, options) => H.openGame(session, t, options);

    test('a game hidden and loaded again in the same tab shows the same picture and plays on exactly; a new tab starts at the title', async t => {
        // The game that never stopped: its next frame and what the same
        // keys then show.
        const unbroken = await openGame(t);
        await playSomeWay(unbroken);
        await runFrames(unbroken, 1);
        const expected = await playOn(unbroken);
        await unbroken.close();

        const page = await openGame(t);
        await playSomeWay(page);
        assert.equal(await keptText(page), null, 'kept before the page was hidden');
        await hide(page);
        const text = await keptText(page);
        assert.ok(text && text.length <= budget, `a kept run of ${text?.length} characters`);
        await H.reload(page);
        assertSamePictures(await playOn(page), expected, 'the restored game');
        assert.ok(H.showsHud(expected[0]));
        await H.assertNoProblems(page);
        await page.close();

        const other = await openGame(t);
        await H.runUntil(other, H.showsTitle, 'the title in a new tab');
        assert.equal(await keptText(other), null);
    });

    test('Esc, Esc on the title ends the game and forgets the kept run', async t => {
        const page = await openGame(t);
        await playSomeWay(page);
        await hide(page);
        await H.reload(page);
        assert.ok(H.showsHud(await page.canvasPicture()), 'the restored game');
        await H.pressEscEsc(page);
        assert.equal(await keptText(page), null);
        await hide(page);
        assert.equal(await keptText(page), null, 'kept after the game ended');
        await H.reload(page);
        await H.runUntil(page, H.showsTitle, 'the title after the game ended');
        await H.assertNoProblems(page);
    });

    test('a kept run that is cut short, changed, of another format, huge or not JSON leaves the title and no error', async t => {
        const page = await openGame(t);
        await playSomeWay(page);
        await hide(page);
        const whole = bytesOf(await keptText(page));
        const changed = Buffer.from(whole);
        changed[whole.length >> 1] ^= 0x01;
        const otherFormat = Buffer.from(whole);
        otherFormat[4] = 0;
        const bad = [
            ['cut short', textOf(whole.subarray(0, whole.length - 100))],
            ['one byte changed', textOf(changed)],
            ['another format', textOf(otherFormat)],
            ['a huge string', JSON.stringify({ run: 'A'.repeat(1 << 20) })],
            ['not JSON', '{"run": "unfinished'],
            ['no base64', JSON.stringify({ run: '!!!!' })],
        ];
        for (const [what, text] of bad) {
            await plant(page, text);
            await H.reload(page);
            await H.runUntil(page, H.showsTitle, `the title after a kept run ${what}`);
            assert.equal(await keptText(page), null, `${what}: still kept`);
            await H.assertNoProblems(page, what);
        }
    });

    test('storage that fills up or that throws leaves the game playing as ever, silently', async t => {
        // Full once a run has been kept: the older run must not come back.
        const full = await openGame(t, {
            init: [
                [
                    () => {
                        const set = Storage.prototype.setItem;
                        Storage.prototype.setItem = function (...args) {
                            if (window.zorvTestStorageFull)
                                throw new DOMException('full', 'QuotaExceededError');
                            return set.apply(this, args);
                        };
                    },
                ],
            ],
        });
        await playSomeWay(full);
        await hide(full);
        assert.ok(await keptText(full), 'nothing kept before the storage filled up');
        await full.evaluate(() => {
            window.zorvTestStorageFull = true;
        });
        await runFrames(full, 8);
        await hide(full);
        await H.reload(full);
        await H.runUntil(full, H.showsTitle, 'the title once the storage was full');
        await H.startInPlay(full);
        await H.assertNoProblems(full, 'full');
        await full.close();

        const throwing = await openGame(t, {
            init: [
                [
                    () => {
                        Object.defineProperty(window, 'sessionStorage', {
                            get: () => {
                                throw new DOMException('refused', 'SecurityError');
                            },
                        });
                    },
                ],
            ],
        });
        await playSomeWay(throwing);
        await hide(throwing);
        await H.reload(throwing);
        await H.runUntil(throwing, H.showsTitle, 'the title with storage that throws');
        await H.startInPlay(throwing);
        await H.assertNoProblems(throwing, 'throwing');
    });
}
