// The web page as a player meets it, in Debian's headless Chromium: real
// key events to the page, the canvas checked pixel by pixel against what the
// game's own font draws, the screen as the player sees it, and the page's
// sound recorded at a sound server and checked sample by sample against the
// game's synthesiser. The page's clock is the test's (the clock API drives
// Date, timers and animation frames), so a run repeats; the sound runs on
// the browser's audio thread and is checked on its own sample clock.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import * as S from './support.mjs';
import * as Sound from './sound.mjs';

const titleLayer = S.layer('title');
const hudLayer = S.layer('hud');
const greenName = S.layer('green-world');
const firstTitlePage = S.layer('title-first-page');
const redEarth = 0xcc9966;
const greenEarth = 0x66cc66;
// Earth covers about a third of the cells; a view holds hundreds of tiles.
const plentyOfEarth = 5000;
const samplesPerSecond = 44100;
// A stretch of music long enough that no other sound matches it by chance.
const musicStretch = 4096;
// The page's start: a fixed moment, so the game's seed and its worlds repeat.
const startOfPlay = new Date('2026-03-01T12:00:00Z');

let server;
let soundServer;
let browser;

before(async () => {
    server = await S.serve();
    soundServer = await Sound.startSoundServer();
    browser = await S.launch(soundServer);
});

after(async () => {
    await browser?.close();
    await soundServer?.stop();
    server?.close();
});

// A fresh page of the game under the test's clock, with every page error
// and console error kept; viewport and init scripts as the check needs.
// Everything the browser plays while the page is open is recorded.
async function openGame(t, { viewport = { width: 1000, height: 640 }, init = [], routes = [] } = {}) {
    const context = await browser.newContext({ viewport });
    const page = await context.newPage();
    const problems = [];
    page.requested = [];
    page.warnings = [];
    page.on('request', r => page.requested.push(r.url()));
    page.on('pageerror', e => problems.push(`page error: ${e.message}`));
    page.on('console', m => {
        if (m.type() === 'error') problems.push(`console: ${m.text()}`);
        if (m.type() === 'warning') page.warnings.push(m.text());
    });
    for (const [pattern, answer] of routes) await context.route(pattern, answer);
    for (const script of [Sound.watchSound, holdUpThePage, ...init]) await page.addInitScript(script);
    page.recorder = await Sound.listen(soundServer);
    // The clock stands still until the test moves it, from before the page
    // starts until the game has started, so every run draws the same frames.
    await page.clock.install({ time: startOfPlay });
    await page.clock.pauseAt(new Date(startOfPlay.getTime() + 1000));
    await page.goto(S.addressOf(server));
    for (let waited = 0; waited < 5000; waited += 10) {
        if (await page.evaluate(() => window.Module?.calledRun || !window.WebAssembly)) break;
        await new Promise(resolve => setTimeout(resolve, 10));
    }
    t.after(async () => {
        await context.close();
        await page.recorder.stop();
    });
    page.problems = problems;
    return page;
}

function assertNoProblems(page) {
    assert.deepEqual(page.problems, []);
}

const showsTitle = p => S.pixelsDifferentFrom(p, titleLayer) === 0;
const showsHud = p => S.pixelsDifferentFrom(p, hudLayer) === 0;
const showsStatic = p =>
    S.pixelsDifferentFrom(p, greenName) === 0 && S.pixelsNotStatic(p, greenName) === 0;
const earthOf = (p, colour) => S.countColour(p, colour, S.hudHeight);

// Runs the page's clock a tick at a time until the canvas passes the check;
// returns the last picture.
async function runUntil(page, check, what, ms = 3000) {
    let picture;
    for (let waited = 0; waited <= ms; waited += 33) {
        picture = await S.canvasPicture(page);
        if (check(picture)) return picture;
        await page.clock.runFor(33);
    }
    assert.fail(`${what}: not on the canvas after ${ms} ms of the page's time`);
}

// Layout follows a resize or a full-screen change in the page's next
// rendering step, which runs on real time.
async function laidOut(page, read, expected, ms = 2000) {
    const deadline = Date.now() + ms;
    let value = await read();
    while (Date.now() < deadline && JSON.stringify(value) !== JSON.stringify(expected)) {
        await page.waitForTimeout(20);
        value = await read();
    }
    return value;
}

// The view once the camera has come to rest: the same in pictures taken a
// few ticks apart, several times over.
async function settledView(page) {
    let previous = await S.canvasPicture(page);
    let stillLooks = 0;
    for (let looks = 0; looks < 60 && stillLooks < 3; looks++) {
        await page.clock.runFor(200);
        const picture = await S.canvasPicture(page);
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

async function startInPlay(page) {
    await runUntil(page, showsTitle, 'the title');
    await page.keyboard.press('a');
    return runUntil(page, showsHud, 'the HUD after a key on the title');
}

// The test's init script: holds up the page's thread for the load case, on
// the real clock, which it keeps before the test's clock replaces it.
function holdUpThePage() {
    const now = performance.now.bind(performance);
    const later = setTimeout.bind(window);
    const spin = ms => { for (const end = now() + ms; now() < end;); };
    // Busy for busy ms of every period ms, bursts times, then one stall.
    window.zorvTestHoldUp = (bursts, busy, period, stall) => new Promise(done => {
        const burst = left => {
            spin(busy);
            if (left > 1) later(() => burst(left - 1), period - busy);
            else later(() => { spin(stall); done(); }, period - busy);
        };
        burst(bursts);
    });
}

// A click starts the page's sound without a key for the game; the checks
// change nothing until it is heard, so that its start is found on the clock.
async function startSound(page) {
    await page.mouse.click(1, 1);
    await Sound.soundFor(page.recorder, samplesPerSecond / 4);
}

// What has been heard so far, from its first sound on.
const heardOn = page => Sound.fromFirstSound(page.recorder.samples());

// The whole recording is the page's processor's output for what the page
// told it: returns the sample clock of the first sample heard.
async function assertSoundExact(page) {
    const result = await Sound.explainPage(page);
    assert.equal(result.wrong, undefined, result.wrong);
    return result.clock;
}

async function pressEscEsc(page) {
    await page.keyboard.press('Escape');
    await runUntil(page, p => showsTitle(p) && !showsHud(p), 'the title after Esc in play');
    await page.keyboard.press('Escape');
    await page.clock.runFor(100);
}

test('the page: its title, its favicon from the server, the keys and the call for a key', async t => {
    const page = await openGame(t);
    assert.equal(await page.title(), 'Phloxen Zorv');
    const icon = await page.evaluate(() => document.querySelector('link[rel=icon]').href);
    const response = await page.request.get(icon);
    assert.equal(response.status(), 200);
    assert.match(await response.text(), /^<svg[^>]*>\n<rect /);
    assert.match(await page.textContent('#status'), /press any key/i);
    assert.match(await page.textContent('#keys'), /Tab.*M.*Return.*Esc/s);
    assert.ok(await page.evaluate(() => document.activeElement.id === 'canvas'));
    // Everything the page loads comes from its own server.
    assert.deepEqual([...new Set(page.requested.map(u => new URL(u).host))],
        [new URL(S.addressOf(server)).host]);
    assertNoProblems(page);
});

test('the title is drawn pixel for pixel, the first key starts its sound, and the sound is the synthesiser\'s', async t => {
    const page = await openGame(t);
    await runUntil(page, showsTitle, 'the title', 500);
    // The first key starts the sound: M, so the title stays up, and again,
    // so the music plays. The game takes them when its clock moves on.
    await page.keyboard.press('m');
    await page.keyboard.press('m');
    await Sound.soundFor(page.recorder, samplesPerSecond / 4);
    await page.clock.runFor(100);
    await Sound.soundFor(page.recorder, 2 * samplesPerSecond);
    const clock = await assertSoundExact(page);
    const heard = heardOn(page);
    assert.ok(Sound.playsMusic(heard, clock, heard.length - musicStretch, musicStretch, 0),
        'the red world\'s music does not play on after M, M');
    assert.equal(await page.textContent('#status'), '');
    // Made on the audio thread, not by the deprecated node on the page's.
    assert.deepEqual(page.warnings.filter(w => /ScriptProcessor/i.test(w)), []);
    assertNoProblems(page);
});

test('a key on the title starts a game under the HUD, in the red world', async t => {
    const page = await openGame(t);
    const play = await startInPlay(page);
    assert.ok(!showsTitle(play), 'the title stays over the game');
    assert.ok(earthOf(play, redEarth) > plentyOfEarth);
    assertNoProblems(page);
});

test('holding Tab shows the static with the next world, releasing it shows that world, and the title keeps its music', async t => {
    const page = await openGame(t);
    await startSound(page);
    const red = await startInPlay(page);
    assert.equal(earthOf(red, greenEarth), 0);
    await page.keyboard.down('Tab');
    await runUntil(page, showsStatic, 'the static with GREEN WORLD');
    await page.keyboard.up('Tab');
    const green = await runUntil(page, p => showsHud(p) && earthOf(p, redEarth) === 0,
        'the green world after the release');
    assert.ok(earthOf(green, greenEarth) > plentyOfEarth);

    await page.keyboard.press('Escape');
    await runUntil(page, showsTitle, 'the title after Esc');
    // Long enough for every effect of play to have died away.
    await Sound.soundFor(page.recorder, heardOn(page).length + 2 * samplesPerSecond);
    const clock = await assertSoundExact(page);
    const heard = heardOn(page);
    const end = heard.length - musicStretch;
    assert.ok(Sound.playsMusic(heard, clock, end, musicStretch, 1), 'no music of the green world on the title');
    assertNoProblems(page);
});

test('the arrow keys move the view, and a key held when the page loses the focus is let go', async t => {
    const page = await openGame(t);
    await startInPlay(page);
    // The camera keeps the figure in the middle, so the world slides the
    // other way; some ways may be walled in.
    const steps = [
        { key: 'ArrowRight', across: true, picture: -1 },
        { key: 'ArrowLeft', across: true, picture: 1 },
        { key: 'ArrowDown', across: false, picture: -1 },
        { key: 'ArrowUp', across: false, picture: 1 },
    ];
    let before = await settledView(page);
    let moved = false;
    for (const step of steps) {
        await page.keyboard.down(step.key);
        await page.clock.runFor(400);
        // Losing the focus lets go of the key: the figure stops.
        await page.evaluate(() => window.dispatchEvent(new Event('blur')));
        const stopped = await settledView(page);
        await page.clock.runFor(1000);
        const later = await S.canvasPicture(page);
        await page.keyboard.up(step.key);
        const shift = S.viewShift(before, stopped, step.across);
        if (shift.offset === 0) { before = stopped; continue; }
        assert.ok(shift.offset * step.picture > 0, `${step.key} moved the view by ${shift.offset}`);
        assert.ok(shift.agreement > 0.7, 'the view changed rather than moved');
        const still = S.viewShift(stopped, later, step.across);
        assert.equal(still.offset, 0, `${step.key} walks on after the page lost the focus`);
        moved = true;
        break;
    }
    assert.ok(moved, 'no arrow key moved the view');
    assertNoProblems(page);
});

test('a tap of Esc between two input steps of play is not lost', async t => {
    const page = await openGame(t);
    await startInPlay(page);
    // Down and up before the page's clock moves: both wait in the queue.
    await page.keyboard.press('Escape');
    await runUntil(page, p => showsTitle(p) && !showsHud(p), 'the title after a tap of Esc', 500);
    assertNoProblems(page);
});

test('Return fills the full-screen box at a whole scale, Esc there is the browser\'s, and Return comes back', async t => {
    // Just too short for twice the size in the window, with the lines under
    // the canvas; in full screen the box has the whole height.
    const viewport = { width: 1300, height: 980 };
    const page = await openGame(t, { viewport });
    await startInPlay(page);
    const canvasBox = () => page.evaluate(() => {
        const r = document.getElementById('canvas').getBoundingClientRect();
        return { x: r.x, y: r.y, width: r.width, height: r.height, full: !!document.fullscreenElement };
    });
    assert.equal((await canvasBox()).width, S.width);

    await page.keyboard.press('Enter');
    await page.clock.runFor(200);
    const full = await laidOut(page, canvasBox, { x: (viewport.width - 2 * S.width) / 2,
        y: (viewport.height - 2 * S.height) / 2, width: 2 * S.width, height: 2 * S.height, full: true });
    assert.ok(full.full, 'no full screen after Return');
    assert.deepEqual([full.width, full.height], [2 * S.width, 2 * S.height]);
    assert.deepEqual([full.x, full.y],
        [(viewport.width - full.width) / 2, (viewport.height - full.height) / 2]);
    const frame = await S.canvasPicture(page);
    const screen = await S.screenPicture(page);
    let wrong = 0;
    for (let y = 0; y < full.height; y++)
        for (let x = 0; x < full.width; x++)
            if (screen.pixels[(full.y + y) * screen.width + full.x + x] !==
                frame.pixels[(y >> 1) * S.width + (x >> 1)]) wrong++;
    assert.equal(wrong, 0, 'the picture is smoothed, not scaled pixel for pixel');
    assert.equal(S.countColour(screen, 0) , screen.pixels.length - full.width * full.height
        + S.countColour(frame, 0) * 4, 'the page shows something beside the picture');

    // The browser takes Esc to leave full screen; the game does not see it.
    await page.keyboard.press('Escape');
    await page.clock.runFor(500);
    assert.ok(showsHud(await S.canvasPicture(page)), 'Esc in full screen left the game');

    await page.keyboard.press('Enter');
    await page.clock.runFor(200);
    const back = await laidOut(page, async () => (await canvasBox()).width, S.width)
        .then(canvasBox);
    assert.ok(!back.full, 'still in full screen after Return again');
    assert.equal(back.width, S.width);
    await page.keyboard.down('Tab');
    await runUntil(page, showsStatic, 'the static after full screen');
    await page.keyboard.up('Tab');
    await runUntil(page, showsHud, 'the game after the static');
    assertNoProblems(page);
});

test('a resize of the window rescales the canvas at once to the largest whole multiple', async t => {
    const page = await openGame(t, { viewport: { width: 700, height: 600 } });
    const shown = () => page.evaluate(() => document.getElementById('canvas').getBoundingClientRect().width);
    assert.equal(await shown(), S.width);
    await page.setViewportSize({ width: 2000, height: 1600 });
    assert.equal(await laidOut(page, shown, 3 * S.width), 3 * S.width);
    await page.setViewportSize({ width: 1300, height: 1100 });
    assert.equal(await laidOut(page, shown, 2 * S.width), 2 * S.width);
    assertNoProblems(page);
});

test('M silences the music, M again brings it back, and key repeat is ignored', async t => {
    const page = await openGame(t);
    await startSound(page);
    await runUntil(page, showsTitle, 'the title');
    await page.keyboard.press('a');
    await runUntil(page, showsHud, 'the game');
    await page.keyboard.press('Escape');
    await runUntil(page, showsTitle, 'the title again');
    await Sound.soundFor(page.recorder, heardOn(page).length + 2 * samplesPerSecond);
    const playing = heardOn(page).length;
    assert.ok(Sound.longestSilence(heardOn(page), playing - samplesPerSecond) < musicStretch);

    // Held, with the browser repeating it once: one flip only, where two
    // would leave the music playing.
    await page.keyboard.down('m');
    await page.keyboard.down('m');
    await page.keyboard.up('m');
    await page.clock.runFor(100);
    await Sound.soundFor(page.recorder, playing + samplesPerSecond);
    const silence = Sound.longestSilence(heardOn(page), playing);
    assert.ok(silence >= samplesPerSecond / 2, `the longest silence after M is ${silence} samples`);

    const silent = heardOn(page).length;
    await page.keyboard.press('m');
    await page.clock.runFor(100);
    await Sound.soundFor(page.recorder, silent + samplesPerSecond);
    const clock = await assertSoundExact(page);
    const heard = heardOn(page);
    assert.ok(Sound.playsMusic(heard, clock, heard.length - musicStretch, musicStretch, 0),
        'no music after M again');
    assertNoProblems(page);
});

test('the sound stays exact while the page\'s thread is held up, and the game goes on', async t => {
    const page = await openGame(t);
    await startSound(page);
    await startInPlay(page);
    // The game on the real clock, walking, while the page's thread is busy
    // 40 ms of every 60 for ten seconds and then stalls for half a second.
    await page.clock.resume();
    await page.keyboard.down('ArrowRight');
    const load = page.evaluate(() => window.zorvTestHoldUp(167, 40, 60, 500));
    await page.keyboard.up('ArrowRight');
    await page.keyboard.down('ArrowLeft');
    await load;
    await page.keyboard.up('ArrowLeft');
    await page.clock.pauseAt(await page.evaluate(() => Date.now() + 1000));
    await page.keyboard.down('Tab');
    await runUntil(page, showsStatic, 'the static after the load');
    await page.keyboard.up('Tab');
    await runUntil(page, showsHud, 'the game after the static');
    await Sound.soundFor(page.recorder, heardOn(page).length + samplesPerSecond / 2);
    await assertSoundExact(page);
    assertNoProblems(page);
});

test('Esc leaves a game for the title, and Esc there ends the game: the loop stops, the sound closes, the page says so', async t => {
    const page = await openGame(t);
    await startInPlay(page);
    await pressEscEsc(page);
    assert.match(await page.textContent('#status'), /ended.*reload/i);
    const ended = await S.canvasPicture(page);
    await page.clock.runFor(1000);
    assert.equal(S.viewShift(ended, await S.canvasPicture(page), true).agreement, 1,
        'the title still moves after the end');
    assert.equal(await page.evaluate(() => Module.zorvPage.audio), null);
    assertNoProblems(page);
});

test('a tab in the background for ten minutes comes back to a second of catch-up at most', async t => {
    const page = await openGame(t);
    await page.clock.runFor(300);
    assert.ok(S.pixelsDifferentFrom(await S.canvasPicture(page), firstTitlePage) === 0,
        'the title does not open on its first page');
    // No animation frame for ten minutes, as in a hidden tab, then a few.
    // Every tick of them would have turned the title's pages on to another.
    await page.clock.fastForward(10 * 60 * 1000);
    await page.clock.runFor(300);
    assert.ok(S.pixelsDifferentFrom(await S.canvasPicture(page), firstTitlePage) === 0,
        'the title has moved on from its first page');
    assertNoProblems(page);
});

test('a browser without WebAssembly, or one that refuses sound, gets a line that says so', async t => {
    const bare = await openGame(t, { init: [() => { delete window.WebAssembly; }] });
    assert.match(await bare.textContent('#status'), /cannot run WebAssembly/);

    const mute = await openGame(t, { init: [() => {
        window.AudioContext = function () { throw new Error('no sound for this page'); };
    }] });
    await startInPlay(mute);
    assert.match(await mute.textContent('#status'), /refused.*silent/i);
    assertNoProblems(mute);
});

// The title's music from the sample clock of its first sample heard on,
// where the page's own synthesiser makes the sound.
function assertTitleMusicExact(heard) {
    let clock = -1;
    for (let c = 0; c < samplesPerSecond && clock < 0; c++)
        if (Sound.playsMusic(heard, c, 0, 512, 0)) clock = c;
    assert.ok(clock >= 0, 'the first sound heard is not the title\'s music');
    const music = S.musicOf(0);
    const wrong = heard.findIndex((s, i) => s !== music[clock + i]);
    assert.equal(wrong, -1, `sample ${wrong} of ${heard.length} heard (clock ${clock + wrong}) is ` +
        `${heard[wrong]}, where the synthesiser makes ${music[clock + wrong]}`);
}

test('without an audio worklet the page makes the sound itself, exactly', async t => {
    const page = await openGame(t, { init: [() => {
        delete window.AudioWorkletNode;
        Object.defineProperty(BaseAudioContext.prototype, 'audioWorklet', { get: () => undefined });
    }] });
    await startSound(page);
    await Sound.soundFor(page.recorder, 2 * samplesPerSecond);
    assertTitleMusicExact(heardOn(page));
    assert.equal(await page.textContent('#status'), '');
    assertNoProblems(page);
});

test('a worklet that fails to load or throws gives way to the page\'s own sound', async t => {
    const faults = [
        { name: 'no module', pattern: '**/synth.wasm', answer: route => route.fulfill({ status: 404 }),
          expected: [/404/] },
        { name: 'a processor that throws', pattern: '**/synth-worklet.js',
          answer: route => route.fulfill({ contentType: 'text/javascript', body:
              'registerProcessor("zorv-synthesiser", class extends AudioWorkletProcessor {' +
              ' constructor() { super(); throw new Error("broken"); } process() { return true; } });' }),
          expected: [] },
    ];
    for (const fault of faults) {
        const page = await openGame(t, { routes: [[fault.pattern, fault.answer]] });
        await startSound(page);
        await Sound.soundFor(page.recorder, samplesPerSecond);
        assertTitleMusicExact(heardOn(page));
        await startInPlay(page);
        const unexpected = page.problems.filter(p => !fault.expected.some(e => e.test(p)));
        assert.deepEqual(unexpected, [], fault.name);
        // The next page alone plays into the sound server.
        await page.context().close();
    }
});
