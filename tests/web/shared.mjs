// What every browser case shares, in every engine: what the game draws and
// plays, as the game's own code made it; the session of one test file (the
// test's server, a sound server, the engine); a fresh page of the game; and
// the steps and checks the cases are made of. The page's clock is the
// test's (Date, timers and 60 Hz animation frames), so a run repeats; the
// sound is recorded at a sound server and checked on its own sample clock.
// Not part of the game.
import { after, before, describe } from 'node:test';
import assert from 'node:assert/strict';
import * as E from './engines.mjs';
import { holdUpThePage, testClock, watchPage } from './page-scripts.mjs';
import { serveWithScripts } from './server.mjs';
import * as S from './support.mjs';
import * as Sound from './sound.mjs';

export const titleLayer = S.layer('title');
export const hudLayer = S.layer('hud');
export const greenName = S.layer('green-world');
export const firstTitlePage = S.layer('title-first-page');
export const redEarth = 0xcc9966;
export const greenEarth = 0x66cc66;
// Earth covers about a third of the cells; a view holds hundreds of tiles.
export const plentyOfEarth = 5000;
export const samplesPerSecond = Sound.rate;
// A stretch of music long enough that no other sound matches it by chance.
export const musicStretch = 4096;
// The page's start: a fixed moment, so the game's seed and its worlds repeat.
export const startOfPlay = Date.parse('2026-03-01T12:00:00Z');
export const tickLength = 33;
export const usualViewport = { width: 1000, height: 640 };

export const showsTitle = p => S.pixelsDifferentFrom(p, titleLayer) === 0;
export const showsHud = p => S.pixelsDifferentFrom(p, hudLayer) === 0;
export const showsStatic = p =>
    S.pixelsDifferentFrom(p, greenName) === 0 && S.pixelsNotStatic(p, greenName) === 0;
// The static of any switch: the name on it is the next world's.
export const showsAnyStatic = p => S.pixelsNotStatic(p, greenName) < p.pixels.length / 4;
export const earthOf = (p, colour) => S.countColour(p, colour, S.hudHeight);

// The test's scripts in every page of the game, before its own.
export const gameScripts = (init = []) => [
    [testClock, startOfPlay],
    [Sound.watchSound],
    [watchPage],
    [holdUpThePage],
    ...init,
];

// The cases of one test file in one engine: its own browser, sound server
// and test server for them all, one case at a time.
export function inEngine(engineName, body) {
    describe(engineName, { skip: !E.wanted(engineName) && 'not in ZORV_ENGINES' }, () => {
        const session = { engineName };
        before(async () => {
            session.server = await serveWithScripts({ scripts: gameScripts() });
            session.sound = await Sound.startSoundServer();
            session.engine = await E.launchEngine(engineName, session.sound);
            console.log(`# ${engineName} ${session.engine.version}`);
        });
        after(async () => {
            await session.engine?.close();
            await session.sound?.stop();
            session.server?.close();
        });
        body(session);
    });
}

// A fresh page of the game under the test's clock, recorded at the sound
// server while it is open; closed at the end of the test, or earlier by the
// test itself. With started false, the game is not waited for. The rest of
// the options are the device's, for the engine: its pixel ratio
// (deviceScaleFactor) and a touch screen (isMobile, hasTouch).
export async function openGame(
    session,
    t,
    { viewport = usualViewport, init = [], address, started = true, ...device } = {},
) {
    const recorder = await Sound.listen(session.sound);
    const page = await session.engine.open(address ?? session.server.pageWith(gameScripts(init)), {
        viewport,
        ...device,
    });
    page.recorder = recorder;
    page.sinkPlaysLateQuantaSilent = E.hasFault(session.engine.name, 'lateQuantaSilent');
    const close = page.close;
    let closed = false;
    page.close = async () => {
        if (closed) return;
        closed = true;
        await close();
        await recorder.stop();
    };
    t.after(() => page.close());
    if (started) await gameStarted(page);
    return page;
}

export async function gameStarted(page) {
    await S.until(() => page.evaluate(() => window.Module?.calledRun === true), "the game's start");
}

export async function reload(page) {
    await page.reload();
    await gameStarted(page);
}

export async function assertNoProblems(page, what) {
    assert.deepEqual(await page.problems(), [], what);
}

// A status line keeps to one line in a window 640 pixels wide.
export async function assertOneLine(page) {
    const lines = await page.evaluate(() => {
        const status = document.getElementById('status');
        const height = parseFloat(getComputedStyle(status).lineHeight);
        return Math.round(status.getBoundingClientRect().height / height);
    });
    assert.equal(lines, 1, `"${await page.textContent('#status')}" takes ${lines} lines`);
}

// Runs the page's clock a tick at a time until the canvas passes the check;
// returns the last picture.
export async function runUntil(page, check, what, ms = 3000) {
    let picture;
    for (let waited = 0; waited <= ms; waited += tickLength) {
        picture = await page.canvasPicture();
        if (check(picture)) return picture;
        await page.runFor(tickLength);
    }
    assert.fail(`${what}: not on the canvas after ${ms} ms of the page's time`);
}

export async function startInPlay(page) {
    await runUntil(page, showsTitle, 'the title');
    await page.press('a');
    return runUntil(page, showsHud, 'the HUD after a key on the title');
}

export async function pressEscEsc(page) {
    await page.press('Escape');
    await runUntil(page, p => showsTitle(p) && !showsHud(p), 'the title after Esc in play');
    await page.press('Escape');
    await page.runFor(100);
}

// Held down, with the browser repeating it, and let go.
export async function holdWithRepeats(page, key, times) {
    await page.holdRepeating(key, times);
    await page.releaseHeld(key);
}

// The view once the camera has come to rest: the same in pictures taken a
// few ticks apart, several times over.
export async function settledView(page) {
    let previous = await page.canvasPicture();
    let stillLooks = 0;
    for (let looks = 0; looks < 60 && stillLooks < 3; looks++) {
        await page.runFor(200);
        const picture = await page.canvasPicture();
        const across = S.viewShift(previous, picture, true);
        const down = S.viewShift(previous, picture, false);
        const still =
            showsHud(picture) &&
            across.offset === 0 &&
            down.offset === 0 &&
            Math.min(across.agreement, down.agreement) >= 0.85;
        stillLooks = still ? stillLooks + 1 : 0;
        previous = picture;
    }
    assert.equal(stillLooks, 3, 'the view does not come to rest');
    return previous;
}

// Layout follows in the browser's next rendering step, on real time.
export async function laidOut(read, expected, ms = 3000) {
    const deadline = Date.now() + ms;
    let value = await read();
    while (Date.now() < deadline && JSON.stringify(value) !== JSON.stringify(expected)) {
        await new Promise(resolve => setTimeout(resolve, 20));
        value = await read();
    }
    return value;
}

export const canvasBox = page =>
    page.evaluate(() => {
        const r = document.getElementById('canvas').getBoundingClientRect();
        return {
            x: r.x,
            y: r.y,
            width: r.width,
            height: r.height,
            full: !!document.fullscreenElement,
        };
    });

// ---- the sound ----

// A click on the picture starts the sound, the focus staying there; nothing
// changes in it until the engine's start has been heard, so that the sound
// is found on the sample clock past it.
export async function startSound(page) {
    const box = await canvasBox(page);
    await page.click(Math.round(box.x) + 1, Math.round(box.y) + 1);
    await hearStart(page);
}

export const hearStart = page => Sound.soundFor(page.recorder, Sound.settling + Sound.quantum);

// What has been heard so far, from its first sound on.
export const heardOn = page => Sound.fromFirstSound(page.recorder.samples());

// Waits until this much more has been heard.
export const hearMore = (page, samples) =>
    Sound.soundFor(page.recorder, heardOn(page).length + samples);

// The recording, from the end of the engine's start on, is the page's
// processor's output for what the page told it: returns the sample clock
// of the first sample heard, as the rest of the recording lines up with it.
// Each silence the check allows (a late quantum's, where the engine's sink
// is known to play one as silence, or one the sound server let in) is told
// and kept, for the music's check.
export async function assertSoundExact(page) {
    const result = await Sound.explainPage(page);
    assert.equal(result.wrong, undefined, result.wrong);
    page.explained = result.heard;
    page.lateSilences = result.late;
    for (const l of result.late)
        console.log(
            l.letIn
                ? `# the sound server let in ${l.length} samples of silence ${l.at} samples after the first ` +
                      'sound, and the sound went on from the sample where it stopped'
                : `# the sink played ${l.length} samples of silence for quanta that came late, ` +
                      `${l.at} samples after the first sound`,
        );
    return result.clock;
}

// The last stretch of the recording that assertSoundExact explained is the
// world's music. Not the recording as it stands: what was heard since is
// explained by nothing, and a silence the sink played in it is known to no
// check.
export function assertMusicPlays(page, clock, world, what) {
    const heard = page.explained;
    assert.ok(
        Sound.playsMusic(
            heard,
            clock,
            heard.length - musicStretch,
            musicStretch,
            world,
            page.lateSilences,
        ),
        what,
    );
}

// The title's music from the end of the engine's start on, where the page's
// own synthesiser makes the sound with no worklet: nothing dropped,
// repeated or foreign. The page's thread fills each buffer; where it was
// late on a loaded machine the browser played silence meanwhile, and the
// music goes on where it stopped.
export function assertTitleMusicExact(all) {
    const heard = all.subarray(Sound.settling);
    const music = S.musicOf(0);
    const clock = Sound.foundNearSettling(music.subarray(0, 2 * Sound.settling), heard);
    assert.ok(clock >= 0, "the sound heard a second in is not the title's music");
    assert.ok(
        Sound.pauseIn(music.subarray(clock), heard, 0) >= 0,
        "the sound heard is not the title's music from then on",
    );
}
