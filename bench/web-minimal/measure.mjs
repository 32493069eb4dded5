// The web budgets, measured in Debian's headless Chromium on the real clock:
// the first frame after navigation, online and offline from the service
// worker's cache, the download, the pace of frames and ticks, the CPU of the
// browser's processes against the minimal floor page in the same run, the
// cost of a frame, and over a minute of play with the page's thread held
// up: the sound heard at a sound server against the synthesiser, the
// device's underruns and the latency from the game starting a sound to its
// first sample rendered and heard.
//
//     node bench/web-minimal/measure.mjs      (after cmake --workflow --preset web)
//
// Prints every figure and whether it is within its budget; exits 1 when one
// is not. Needs a quiet machine: the CPU ratio is taken from runs that
// alternate between the two pages.
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { buildDir, launch, serve } from '../../tests/web/support.mjs';
import * as Sound from '../../tests/web/sound.mjs';

const seconds = Number(process.env.ZORV_WEB_SECONDS ?? 20);
const audioSeconds = Number(process.env.ZORV_WEB_AUDIO_SECONDS ?? 60);
const tickLength = 33;
const clockTicksPerSecond = 100;

const budgets = [];
function report(name, value, unit, limit, within) {
    const ok = within(value, limit);
    budgets.push(ok);
    console.log(`${ok ? 'ok  ' : 'MISS'} ${name}: ${value}${unit} (budget ${limit}${unit})`);
}
const note = line => console.log(`     ${line}`);

// ---- what the page does, seen from the test's own init script ----

function watchPage() {
    window.zorvBench = { frames: [], draws: [], ticks: [], context: null };
    new PerformanceObserver(list => {
        for (const e of list.getEntries()) {
            if (e.name === 'zorv-frame')
                window.zorvBench.frames.push({
                    start: e.startTime,
                    duration: e.duration,
                    ticks: e.detail?.ticks ?? 0,
                });
            if (e.name === 'zorv-draw') window.zorvBench.draws.push(e.duration);
            if (e.name === 'zorv-ticks') window.zorvBench.ticks.push(e.duration);
        }
    }).observe({ type: 'measure', buffered: true });
    // The page's audio worklet node: its context, and the context's clock
    // when the node was made and when each change was sent to it.
    const Node = window.AudioWorkletNode;
    if (!Node) return;
    window.AudioWorkletNode = class extends Node {
        constructor(context, name, options) {
            super(context, name, options);
            const bench = window.zorvBench;
            bench.context = context;
            bench.madeAt = context.currentTime;
            bench.sentAt = [];
            const port = this.port;
            const post = port.postMessage.bind(port);
            port.postMessage = (change, transfer) => {
                bench.sentAt.push({
                    at: context.currentTime,
                    now: performance.now(),
                    music: change.music,
                    chime: (change.effects ?? []).some((v, i) => i % 3 === 0 && v === 2),
                });
                post(change, transfer);
            };
        }
    };
}

// The test's hold-up of the page's thread: busy for busy ms of every
// period ms until stopped.
function holdUpThePage() {
    window.zorvHoldUp = (busy, period, ms) => {
        const end = performance.now() + ms;
        const burst = () => {
            const until = performance.now() + busy;
            while (performance.now() < until);
            if (performance.now() < end) setTimeout(burst, period - busy);
        };
        burst();
    };
}

// ---- the browser's processes ----

function descendantsOf(pid) {
    const children = new Map();
    for (const entry of readdirSync('/proc')) {
        if (!/^\d+$/.test(entry)) continue;
        try {
            const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
            const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
            const parent = Number(fields[1]);
            if (!children.has(parent)) children.set(parent, []);
            children.get(parent).push(Number(entry));
        } catch {
            /* ended meanwhile */
        }
    }
    const found = [];
    const queue = [pid];
    while (queue.length)
        for (const child of children.get(queue.shift()) ?? []) {
            found.push(child);
            queue.push(child);
        }
    return found;
}

// User and system time of every process below this one: the browser and
// all of its renderer, GPU, audio and utility processes, by kind.
function browserCpuTicks() {
    const byKind = {};
    for (const pid of descendantsOf(process.pid)) {
        try {
            const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
            const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
            const args = readFileSync(`/proc/${pid}/cmdline`, 'utf8');
            const kind = /--type=([a-z-]+)/.exec(args)?.[1] ?? 'browser';
            const service = /--utility-sub-type=([a-z.]+)/.exec(args)?.[1];
            const name = service ? `${kind} ${service.split('.')[0]}` : kind;
            byKind[name] = (byKind[name] ?? 0) + Number(fields[11]) + Number(fields[12]);
        } catch {
            /* ended meanwhile */
        }
    }
    return byKind;
}

function ticksSince(before, after) {
    const spent = {};
    for (const [kind, ticks] of Object.entries(after)) spent[kind] = ticks - (before[kind] ?? 0);
    return spent;
}
const total = spent => Object.values(spent).reduce((a, b) => a + b, 0);

// ---- one page, played ----

// A phone held upright, where the page shows its touch controls.
const phone = {
    viewport: { width: 390, height: 844 },
    deviceScaleFactor: 3,
    isMobile: true,
    hasTouch: true,
};

async function openPage(browser, address, init = [], device = {}) {
    const context = await browser.newContext({ viewport: { width: 1000, height: 640 }, ...device });
    const page = await context.newPage();
    const problems = [];
    page.on('pageerror', e => problems.push(e.message));
    page.on('console', m => {
        if (m.type() === 'error') problems.push(m.text());
    });
    page.on('response', r => {
        if (r.status() >= 400) problems.push(`${r.status()} ${r.url()}`);
    });
    for (const script of [...init, watchPage]) await page.addInitScript(script);
    await page.goto(address);
    page.problems = problems;
    return page;
}

// The player's hands: a key pressed to start, and keys held, on the
// keyboard or by a finger on the page's touch control for the key (real
// touch events, through the DevTools protocol).
function keyboardOf(page) {
    return {
        start: () => page.keyboard.press('a'),
        down: key => page.keyboard.down(key),
        up: key => page.keyboard.up(key),
    };
}
const controlFor = { ArrowRight: 39, ArrowDown: 40, ArrowLeft: 37, ArrowUp: 38, m: 77 };
async function fingersOf(page) {
    const session = await page.context().newCDPSession(page);
    const touch = points =>
        session.send('Input.dispatchTouchEvent', {
            type: points.length > 0 ? 'touchStart' : 'touchEnd',
            touchPoints: points,
        });
    const centreOf = selector =>
        page.evaluate(s => {
            const r = document.querySelector(s).getBoundingClientRect();
            return { x: r.x + r.width / 2, y: r.y + r.height / 2 };
        }, selector);
    const hold = async selector => touch([{ id: 1, ...(await centreOf(selector)) }]);
    return {
        hold,
        async start() {
            await hold('#canvas');
            await touch([]);
        },
        down: key => hold(`[data-key="${controlFor[key]}"]`),
        up: () => touch([]),
    };
}

// Starts a game (and the sound) and walks the figure about.
async function play(hands, ms) {
    await hands.start();
    const keys = ['ArrowRight', 'ArrowDown', 'ArrowLeft', 'ArrowUp'];
    const end = Date.now() + ms;
    for (let i = 0; Date.now() < end; i++) {
        const key = keys[i % keys.length];
        await hands.down(key);
        await new Promise(resolve =>
            setTimeout(resolve, Math.min(1000, Math.max(0, end - Date.now()))),
        );
        await hands.up(key);
    }
}

async function measurePlay(address, device = {}, handsOf = keyboardOf) {
    const browser = await launch(soundServer);
    const page = await openPage(browser, address, [], device);
    const hands = await handsOf(page);
    await hands.start();
    await page.waitForTimeout(2000);
    const [framesBefore, drawsBefore] = await page.evaluate(() => [
        window.zorvBench.frames.length,
        window.zorvBench.draws.length,
    ]);
    const cpuBefore = browserCpuTicks();
    const started = Date.now();
    await play(hands, seconds * 1000);
    const elapsed = Date.now() - started;
    const cpu = ticksSince(cpuBefore, browserCpuTicks());
    const frames = (await page.evaluate(() => window.zorvBench.frames)).slice(framesBefore);
    const draws = (await page.evaluate(() => window.zorvBench.draws)).slice(drawsBefore);
    const problems = page.problems;
    await browser.close();
    return {
        cpuSeconds: total(cpu) / clockTicksPerSecond,
        byKind: cpu,
        elapsed,
        frames,
        draws,
        problems,
    };
}

function median(values) {
    const sorted = [...values].sort((a, b) => a - b);
    return sorted[Math.floor(sorted.length / 2)];
}
function percentile(values, p) {
    const sorted = [...values].sort((a, b) => a - b);
    return sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * p))];
}
const round = (v, digits = 2) => Number(v.toFixed(digits));

// ---- the budgets ----

const server = await serve();
// Both pages play into a sound server, as a player's would into a sound card.
// The budgets are what a player hears: the browser's own buffering.
const soundServer = await Sound.startSoundServer({ ample: false });
const gameAddress = `http://127.0.0.1:${server.address().port}/site/`;
const minimalAddress = `http://127.0.0.1:${server.address().port}/bench/web-minimal/site/`;

console.log('download');
const site = join(buildDir, 'site');
const files = readdirSync(site).sort();
const sizes = Object.fromEntries(files.map(f => [f, statSync(join(site, f)).size]));
note(files.map(f => `${f} ${sizes[f]} B`).join(', '));
report(
    'the site, every file',
    round(Object.values(sizes).reduce((a, b) => a + b) / 1024, 1),
    ' KB',
    256,
    (v, l) => v <= l,
);
{
    // What the server sends a first visit, the service worker's store of the
    // site included, counted as it leaves the server.
    const sent = [];
    const count = (request, response) =>
        response.on('finish', () => {
            const path = new URL(request.url, 'http://x').pathname;
            const file = join(buildDir, path.endsWith('/') ? `${path}index.html` : path);
            sent.push({ path, bytes: response.statusCode === 200 ? statSync(file).size : 0 });
        });
    server.on('request', count);
    const browser = await launch();
    const page = await openPage(browser, gameAddress);
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
    await page.evaluate(() => navigator.serviceWorker.ready);
    await browser.close();
    server.off('request', count);
    const byPath = {};
    for (const { path, bytes } of sent) {
        const seen = byPath[path] ?? (byPath[path] = { times: 0, bytes: 0 });
        seen.times++;
        seen.bytes += bytes;
    }
    // A file asked for again, by the worker's store, is answered "not
    // modified" when the browser already has it.
    note(
        `sent on a first visit: ${Object.entries(byPath)
            .map(
                ([p, v]) =>
                    `${p.replace('/site/', '') || '(the folder)'} ${v.bytes} B (${v.times} ${v.times > 1 ? 'requests' : 'request'})`,
            )
            .join(', ')}`,
    );
    report(
        'a first visit, as sent',
        round(sent.reduce((a, r) => a + r.bytes, 0) / 1024, 1),
        ' KB',
        256,
        (v, l) => v <= l,
    );
}

console.log('first frame');
// From navigation to the first frame on the canvas, in seven fresh pages.
async function firstFrames(open) {
    const firsts = [];
    for (let i = 0; i < 7; i++) {
        const page = await open();
        await page.waitForFunction(() => window.zorvBench.frames.length > 0);
        const first = await page.evaluate(() => window.zorvBench.frames[0]);
        firsts.push(first.start + first.duration);
        await page.close();
    }
    return firsts;
}
{
    const browser = await launch();
    const online = await firstFrames(() => openPage(browser, gameAddress));
    note(
        `ms from navigation to the first frame on the canvas: ${online.map(v => round(v, 0)).join(', ')}`,
    );
    report('first frame (median of 7)', round(median(online), 0), ' ms', 150, (v, l) => v <= l);
    report(
        'first frame (slowest of 7)',
        round(Math.max(...online), 0),
        ' ms',
        150,
        (v, l) => v <= l,
    );
    const onPhone = await firstFrames(() => openPage(browser, gameAddress, [], phone));
    note(`on a phone held upright (ratio 3, touch): ${onPhone.map(v => round(v, 0)).join(', ')}`);
    report(
        'first frame on a phone (median of 7)',
        round(median(onPhone), 0),
        ' ms',
        150,
        (v, l) => v <= l,
    );
    report(
        'first frame on a phone (slowest of 7)',
        round(Math.max(...onPhone), 0),
        ' ms',
        150,
        (v, l) => v <= l,
    );

    // One visit for the service worker to store the site, then pages of the
    // same browser with no network at all.
    const visit = await openPage(browser, gameAddress);
    await visit.waitForFunction(() => navigator.serviceWorker.controller !== null);
    const context = visit.context();
    await context.setOffline(true);
    const offline = await firstFrames(async () => {
        const page = await context.newPage();
        await page.addInitScript(watchPage);
        await page.goto(gameAddress);
        return page;
    });
    note(`offline, from the worker's cache: ${offline.map(v => round(v, 0)).join(', ')}`);
    report(
        'first frame offline (median of 7)',
        round(median(offline), 0),
        ' ms',
        100,
        (v, l) => v <= l,
    );
    report(
        'first frame offline (slowest of 7)',
        round(Math.max(...offline), 0),
        ' ms',
        100,
        (v, l) => v <= l,
    );
    await browser.close();
}

console.log('a run kept in the tab');
{
    // A game played on the phone, the page seen hidden every 150 ms or so
    // meanwhile: each keep of the game as it then stands, timed on the page's
    // thread around the listeners that keep it.
    const browser = await launch();
    const page = await openPage(browser, gameAddress, [], phone);
    await page.waitForFunction(() => window.zorvBench.frames.length > 0);
    await page.keyboard.press('a');
    await page.evaluate(() => {
        window.zorvBench.keeps = [];
        window.zorvBench.keepNow = () => {
            Object.defineProperty(document, 'visibilityState', {
                value: 'hidden',
                configurable: true,
            });
            const start = performance.now();
            document.dispatchEvent(new Event('visibilitychange'));
            window.zorvBench.keeps.push(performance.now() - start);
            delete document.visibilityState;
        };
    });
    const keys = ['ArrowRight', 'ArrowDown', 'ArrowLeft', 'ArrowUp'];
    for (let i = 0; i < 100; i++) {
        if (i % 10 === 0) await page.keyboard.down(keys[(i / 10) % 4]);
        await page.waitForTimeout(150);
        await page.evaluate(() => window.zorvBench.keepNow());
        if (i % 10 === 9) await page.keyboard.up(keys[((i - 9) / 10) % 4]);
    }
    const keeps = await page.evaluate(() => window.zorvBench.keeps);
    const kept = await page.evaluate(() => sessionStorage.getItem('phloxen-zorv-run').length);
    note(
        `keeping: median ${round(median(keeps), 3)} ms, slowest ${round(Math.max(...keeps), 3)} ms ` +
            `over ${keeps.length} keeps in play`,
    );
    report(
        'keeping the run, 95th percentile',
        round(percentile(keeps, 0.95), 3),
        ' ms',
        2,
        (v, l) => v <= l,
    );
    report('the kept run', round(kept / 1024, 1), ' KB', 64, (v, l) => v <= l);
    // Loads of the same tab, navigation to the first frame: one that finds
    // the run (its reload keeps it), one that finds nothing, in turn.
    const firstFrame = async () => {
        await page.waitForFunction(() => window.zorvBench.frames.length > 0);
        const first = await page.evaluate(() => window.zorvBench.frames[0]);
        return first.start + first.duration;
    };
    const restored = [];
    const fresh = [];
    for (let i = 0; i < 7; i++) {
        await page.reload();
        restored.push(await firstFrame());
        await page.evaluate(() => {
            sessionStorage.clear();
            Storage.prototype.setItem = () => {};
        });
        await page.reload();
        fresh.push(await firstFrame());
        await page.keyboard.press('a');
        await page.waitForTimeout(300);
    }
    note(
        `ms from navigation to the restored game's first frame on the phone: ${restored.map(v => round(v, 0)).join(', ')}; ` +
            `to the title's in the same tab, in turn: ${fresh.map(v => round(v, 0)).join(', ')}`,
    );
    report(
        'restored first frame on a phone (median of 7)',
        round(median(restored), 0),
        ' ms',
        150,
        (v, l) => v <= l,
    );
    report(
        'restored first frame on a phone (slowest of 7)',
        round(Math.max(...restored), 0),
        ' ms',
        150,
        (v, l) => v <= l,
    );
    for (const p of new Set(page.problems)) note(`error: ${p}`);
    await browser.close();
}

console.log(`${seconds} s of play, game and minimal page alternating`);
const runs = { game: [], minimal: [] };
for (let round_ = 0; round_ < 3; round_++) {
    runs.minimal.push(await measurePlay(minimalAddress));
    runs.game.push(await measurePlay(gameAddress));
}
for (const [name, list] of Object.entries(runs)) {
    note(`${name}: CPU ${list.map(r => round(r.cpuSeconds)).join(', ')} s over ${seconds} s`);
    const kinds = {};
    for (const r of list)
        for (const [k, v] of Object.entries(r.byKind)) kinds[k] = (kinds[k] ?? 0) + v;
    note(
        `  by process, all runs: ${Object.entries(kinds)
            .filter(([, v]) => v > 0)
            .map(([k, v]) => `${k} ${round(v / clockTicksPerSecond)} s`)
            .join(', ')}`,
    );
}
const cpuOf = list => list.reduce((a, r) => a + r.cpuSeconds, 0);
report(
    'CPU, game / minimal page',
    round(cpuOf(runs.game) / cpuOf(runs.minimal)),
    'x',
    1.1,
    (v, l) => v <= l,
);

console.log(`${seconds} s of play by touch on a phone, game and minimal page alternating`);
const touchRuns = { game: [], minimal: [] };
for (let round_ = 0; round_ < 3; round_++) {
    touchRuns.minimal.push(await measurePlay(minimalAddress, phone, fingersOf));
    touchRuns.game.push(await measurePlay(gameAddress, phone, fingersOf));
}
for (const [name, list] of Object.entries(touchRuns))
    note(`${name}: CPU ${list.map(r => round(r.cpuSeconds)).join(', ')} s over ${seconds} s`);
report(
    'CPU on the touch page, game / minimal page',
    round(cpuOf(touchRuns.game) / cpuOf(touchRuns.minimal)),
    'x',
    1.1,
    (v, l) => v <= l,
);

// Seconds from a run's first frame to its last, the ticks run in between and
// the ticks that fell due in that time.
function paceOf(frames) {
    const ms = frames.at(-1).start - frames[0].start;
    return {
        span: ms / 1000,
        ticks: frames.at(-1).ticks - frames[0].ticks,
        due: Math.floor(ms / tickLength),
    };
}
for (const run of runs.game) {
    const { span, ticks, due } = paceOf(run.frames);
    note(
        `game: ${run.frames.length} frames and ${ticks} ticks in ${round(span)} s, ${due} ticks due`,
    );
}
{
    const run = runs.game[0];
    const { span, ticks, due } = paceOf(run.frames);
    report('frames a second', round(run.frames.length / span, 1), '', 30, (v, l) => v >= l - 1);
    report('ticks a second', round(ticks / span, 1), '', 30, (v, l) => v >= l - 1);
    report('ticks lost (due but not run)', Math.max(0, due - ticks), '', 0, (v, l) => v <= l + 1);
    const costs = runs.game.flatMap(r => r.frames.map(f => f.duration));
    note(
        `frame cost: median ${round(median(costs), 3)} ms, 95th percentile ${round(percentile(costs, 0.95), 3)} ms, ` +
            `slowest ${round(Math.max(...costs), 3)} ms; minimal page median ` +
            `${round(median(runs.minimal.flatMap(r => r.frames.map(f => f.duration))), 3)} ms`,
    );
    const draws = runs.game.flatMap(r => r.draws);
    note(
        `of which drawing: median ${round(median(draws), 3)} ms, 95th percentile ` +
            `${round(percentile(draws, 0.95), 3)} ms; the rest is colour conversion and presenting`,
    );
    report(
        'frame cost, 95th percentile (draw, convert, present)',
        round(percentile(costs, 0.95), 3),
        ' ms',
        2,
        (v, l) => v <= l,
    );
    const problems = runs.game
        .flatMap(r => r.problems)
        .concat(runs.minimal.flatMap(r => r.problems));
    for (const p of new Set(problems)) note(`error: ${p}`);
    report('page and console errors', problems.length, '', 0, (v, l) => v <= l);
}

console.log('a touch to the game');
{
    // M tapped on the title: its key goes into the game's queue from the
    // touch's own event, so the first frame after it that runs a tick
    // acts on it and sends the music's change to the worklet. Frames that
    // run ticks are those that draw ("zorv-frame").
    const browser = await launch(soundServer);
    const page = await openPage(browser, gameAddress, [], phone);
    const fingers = await fingersOf(page);
    await page.evaluate(() => {
        window.zorvBench.touches = [];
        window.addEventListener(
            'pointerdown',
            () => window.zorvBench.touches.push(performance.now()),
            true,
        );
    });
    // A touch on the lines, which hold no key, starts the sound.
    await fingers.hold('#lines');
    await fingers.up();
    await page.waitForFunction(() => window.zorvBench.sentAt !== undefined);
    await page.waitForTimeout(1000);
    const taps = 20;
    for (let i = 0; i < taps; i++) {
        await fingers.down('m');
        await fingers.up('m');
        await page.waitForTimeout(300);
    }
    const seen = await page.evaluate(() => ({
        touches: window.zorvBench.touches.slice(-20),
        sent: window.zorvBench.sentAt.filter(s => s.music !== undefined).map(s => s.now),
        drawn: window.zorvBench.frames.map(f => f.start),
    }));
    const problems = page.problems;
    await browser.close();
    const ticking = seen.touches.map((touched, i) => {
        const sent = seen.sent.find(at => at > touched) ?? Infinity;
        const framesBetween = seen.drawn.filter(at => at > touched && at < sent).length;
        return { framesBetween, ms: sent - touched, order: i };
    });
    note(
        `from a touch of M to its change sent: median ${round(median(ticking.map(d => d.ms)), 1)} ms, slowest ` +
            `${round(Math.max(...ticking.map(d => d.ms)), 1)} ms over ${taps} taps; ${seen.sent.length} changes of the music sent`,
    );
    report(
        'frames that ran ticks from a touch to its change, the one that took it included (slowest tap)',
        Math.max(...ticking.map(d => d.framesBetween)),
        '',
        1,
        (v, l) => v === l && seen.sent.length >= taps,
    );
    for (const p of new Set(problems)) note(`error: ${p}`);
}

console.log(
    `${audioSeconds} s of play with the page's thread busy 40 ms of every 60, listening at the sound server`,
);
{
    const browser = await launch(soundServer);
    const recorder = await Sound.listen(soundServer);
    const page = await openPage(browser, gameAddress, [Sound.watchSound, holdUpThePage]);
    // A click starts the sound, whose start (the engine's first second) is
    // heard before the game changes it, as the browser test waits it out.
    await page.mouse.click(1, 1);
    await Sound.soundFor(recorder, Sound.settling + Sound.quantum);
    const statsOf = () =>
        page.evaluate(() => {
            const s = window.zorvBench.context?.playbackStats;
            return s
                ? { underrunEvents: s.underrunEvents, underrunDuration: s.underrunDuration }
                : null;
        });
    const before = await statsOf();
    await page.evaluate(ms => window.zorvHoldUp(40, 60, ms), audioSeconds * 1000);
    await play(keyboardOf(page), audioSeconds * 1000);
    await Sound.soundFor(
        recorder,
        Sound.fromFirstSound(recorder.samples()).length + Sound.rate / 2,
    );
    const after = await statsOf();
    const watched = await page.evaluate(() => {
        const b = window.zorvBench;
        return {
            rate: b.context.sampleRate,
            output: b.context.outputLatency,
            madeAt: b.madeAt,
            sentAt: b.sentAt,
            tickCosts: b.ticks,
        };
    });
    const told = await Sound.toldOf(page);
    await recorder.stop();
    await browser.close();

    const heard = Sound.explain(recorder.samples(), told);
    const samples = Sound.fromFirstSound(recorder.samples()).length;
    note(
        `audio context at ${watched.rate} Hz; ${round(samples / Sound.rate, 1)} s heard, ` +
            `${told.changes.length} changes sent to the worklet`,
    );
    if (heard.wrong) note(`not the synthesiser's: ${heard.wrong}`);
    report('wrong samples heard over the minute', heard.wrong ? 'some' : 0, '', 0, v => v === 0);
    if (after && before)
        report(
            'device underruns over the minute',
            after.underrunEvents - before.underrunEvents,
            '',
            0,
            (v, l) => v <= l,
        );

    // From a change's sending to the quantum it applied at, on the context's
    // clock: the processor's clock 0 is the first quantum after the node
    // was made. The game's store happens in the same animation frame's
    // ticks, at most their cost ("zorv-ticks") before the sending.
    if (!heard.wrong) {
        const quantum = 128;
        const start = Math.ceil((watched.madeAt * watched.rate) / quantum) * quantum;
        const delays = heard.appliedAt.map((clock, i) => ({
            ms: ((start + clock - watched.sentAt[i].at * watched.rate) / watched.rate) * 1000,
            chime: watched.sentAt[i].chime,
        }));
        const worstOf = list => Math.max(...list.map(d => d.ms));
        const chimes = delays.filter(d => d.chime);
        const ticks = Math.max(...watched.tickCosts);
        note(
            `sending to applying: median ${round(median(delays.map(d => d.ms)), 1)} ms, worst ` +
                `${round(worstOf(delays), 1)} ms over ${delays.length} changes (${chimes.length} with a chime); ` +
                `a frame's ticks and sending up to ${round(ticks, 1)} ms; output latency reported ` +
                `${round(watched.output * 1000, 1)} ms`,
        );
        const worst = worstOf(chimes.length > 0 ? chimes : delays) + ticks;
        report(
            'store to first sample rendered, on the audio clock',
            round(worst, 1),
            ' ms',
            10,
            (v, l) => v <= l,
        );
        report(
            'store to first sample heard, with the output latency',
            round(worst + watched.output * 1000, 1),
            ' ms',
            50,
            (v, l) => v <= l,
        );
    }
}

await soundServer.stop();
server.close();
process.exit(budgets.every(Boolean) ? 0 : 1);
