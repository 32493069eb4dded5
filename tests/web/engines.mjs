// The browser engines the page is checked in, each behind the same small
// driver: Debian's Chromium (playwright-core), Firefox ESR over WebDriver
// BiDi (puppeteer-core) and WebKitGTK's MiniBrowser through its WebDriver
// (selenium-webdriver) on a private X server. None of the drivers gives
// every engine init scripts and a clock the test moves, so the test's own
// server puts both into the page it serves: the page's scripts run after
// them and know nothing of them. Not part of the game.
import { execFile, spawn } from 'node:child_process';
import { promisify } from 'node:util';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { createServer as createNetServer } from 'node:net';
import * as S from './support.mjs';

export const allEngines = ['chromium', 'firefox', 'webkit'];

// ZORV_ENGINES=firefox,webkit runs those alone.
export function wanted(engine) {
    const list = (process.env.ZORV_ENGINES ?? allEngines.join(',')).split(',').map(e => e.trim());
    return list.includes(engine);
}

// ---- the page's clock, the test's ----

// The test's first init script: Date, performance.now, timers and animation
// frames on a clock that stands still until the test runs it. Animation
// frames come at 60 Hz of that clock, a display faster than the game's 30
// frames a second. The page's errors are kept for the test as well.
function testClock(start) {
    const realNow = performance.now.bind(performance);
    const RealDate = Date;
    const realPost = (() => {
        const channel = new MessageChannel();
        const waiting = [];
        channel.port1.onmessage = () => waiting.shift()();
        return () => new Promise(resolve => { waiting.push(resolve); channel.port2.postMessage(0); });
    })();
    const frameLength = 1000 / 60;
    let now = 0;
    let nextFrame = frameLength;
    let nextId = 1;
    const timers = new Map();
    let frames = new Map();

    window.zorvTestRealNow = realNow;
    // Every key and button event that reached the page, so that the test
    // knows the browser has dispatched what the driver sent.
    window.zorvTestInputs = 0;
    for (const kind of ['keydown', 'keyup', 'mousedown', 'mouseup'])
        window.addEventListener(kind, () => { window.zorvTestInputs++; }, true);
    // Repeats of a held key, kept so that the test sees, once their
    // dispatch is over, which the page left to the browser's own action.
    window.zorvTestRepeats = 0;
    const repeats = [];
    window.zorvTestRepeatsLetThrough = () => repeats.filter(e => !e.defaultPrevented).length;
    window.addEventListener('keydown', e => {
        if (!e.repeat) return;
        window.zorvTestRepeats++;
        repeats.push(e);
    }, true);
    window.zorvTestProblems = [];
    window.addEventListener('error', e => window.zorvTestProblems.push(`page error: ${e.message}`));
    window.addEventListener('unhandledrejection', e =>
        window.zorvTestProblems.push(`unhandled rejection: ${e.reason}`));
    const consoleError = console.error.bind(console);
    console.error = (...args) => {
        window.zorvTestProblems.push(`console: ${args.join(' ')}`);
        consoleError(...args);
    };

    performance.now = () => now;
    class PageDate extends RealDate {
        constructor(...args) { super(...(args.length ? args : [start + now])); }
        static now() { return start + Math.floor(now); }
    }
    window.Date = PageDate;
    window.setTimeout = (callback, ms = 0, ...args) => {
        const id = nextId++;
        timers.set(id, { at: now + Math.max(0, Number(ms) || 0), callback, args, every: 0 });
        return id;
    };
    window.setInterval = (callback, ms = 0, ...args) => {
        const id = window.setTimeout(callback, ms, ...args);
        timers.get(id).every = Math.max(1, Number(ms) || 0);
        return id;
    };
    window.clearTimeout = window.clearInterval = id => { timers.delete(id); };
    window.requestAnimationFrame = callback => {
        const id = nextId++;
        frames.set(id, callback);
        return id;
    };
    window.cancelAnimationFrame = id => { frames.delete(id); };

    function nextTimer() {
        let first = null;
        for (const [id, timer] of timers)
            if (!first || timer.at < first[1].at) first = [id, timer];
        return first;
    }
    // Runs the clock on by ms, firing each timer and animation frame at its
    // moment, with the page's own tasks and promises let through between.
    async function runFor(ms) {
        const end = now + ms;
        for (;;) {
            const timer = nextTimer();
            const at = Math.min(timer ? timer[1].at : Infinity, nextFrame);
            if (at > end) break;
            now = Math.max(now, at);
            if (timer && timer[1].at <= nextFrame) {
                const [id, t] = timer;
                if (t.every) t.at += t.every; else timers.delete(id);
                t.callback(...t.args);
            } else {
                nextFrame += frameLength;
                const due = frames;
                frames = new Map();
                for (const callback of due.values()) callback(now);
            }
            await realPost();
        }
        now = end;
        await realPost();
    }
    window.zorvClock = { runFor, now: () => now };
}

// ---- the test's server ----

// The page with the test's scripts at the top of its head; everything else
// straight from the game's own server. /site/?init=N picks the scripts.
export async function serveWithScripts() {
    const game = await S.serve();
    const scripts = new Map();
    let next = 1;
    const server = createServer(async (request, response) => {
        const url = new URL(request.url, 'http://x');
        const inner = `${S.addressOf(game, url.pathname)}`;
        const got = await fetch(inner, { headers: { 'if-none-match': request.headers['if-none-match'] ?? '' } });
        const headers = Object.fromEntries(got.headers);
        delete headers['content-length'];
        delete headers['content-encoding'];
        let body = Buffer.from(await got.arrayBuffer());
        const init = scripts.get(url.searchParams.get('init'));
        if (init && got.status === 200 && /text\/html/.test(headers['content-type'] ?? '')) {
            const tags = init.map(s => `<script>${s}</script>`).join('\n');
            body = Buffer.from(body.toString('utf8').replace('<head>', `<head>\n${tags}`));
            delete headers.etag;
        }
        response.writeHead(got.status, headers);
        response.end(body);
    });
    await new Promise(resolve => server.listen(0, '127.0.0.1', resolve));
    return {
        // The address of the page with these scripts (functions, or source
        // text), each called with its argument.
        pageWith(list) {
            const key = String(next++);
            scripts.set(key, list.map(([f, arg]) => `(${f})(${JSON.stringify(arg ?? null)});`));
            return `http://127.0.0.1:${server.address().port}/site/?init=${key}`;
        },
        close() {
            S.stopServer(server);
            S.stopServer(game);
        },
    };
}

export const clockScript = start => [testClock, start];

// ---- in the page ----

// The canvas as base64 RGBA, with an encoder of its own where the engine
// lacks Uint8Array's, kept in the page; returns its length. The test takes
// it in pieces, which every driver carries (a whole picture at once can
// fail to come back from WebKit's).
function readCanvas() {
    const canvas = document.getElementById('canvas');
    const data = new Uint8Array(canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data.buffer);
    let text = '';
    if (data.toBase64) {
        text = data.toBase64();
    } else {
        let bytes = '';
        for (let i = 0; i < data.length; i += 0x8000)
            bytes += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
        text = btoa(bytes);
    }
    window.zorvTestCanvas = text;
    return text.length;
}
const canvasPiece = 1 << 18;
// The most of the page's time one script of the test runs on, in ms.
const longestRun = 500;

// ---- the drivers ----

const run = promisify(execFile);

async function freePort() {
    const probe = createNetServer();
    await new Promise(resolve => probe.listen(0, '127.0.0.1', resolve));
    const port = probe.address().port;
    await new Promise(resolve => probe.close(resolve));
    return port;
}

async function until(read, what, ms = 15000) {
    return S.until(read, what, ms);
}

// A page, whatever the engine: what the cases use of it. WebKit's driver
// answers before the page has the event, so every key and click waits,
// in real time, until the page has seen its events.
function pageOf(driver) {
    const inputs = () => driver.evaluate(() => window.zorvTestInputs);
    const dispatched = send => async (...args) => {
        const before = await inputs();
        await send(...args);
        const events = send === driver.click ? 2 : 1;
        await until(async () => await inputs() >= before + events, 'the page\'s input events', 5000);
    };
    return {
        ...driver,
        // The key goes down and the browser repeats it this many times, as
        // when a player holds it: the driver's own repeats where it marks
        // them, the X server's otherwise.
        holdRepeating: driver.holdRepeating ?? (async function (key, times) {
            await this.keyDown(key);
            for (let i = 0; i < times; i++) await this.keyDown(key);
        }),
        releaseHeld: driver.releaseHeld ?? function (key) { return this.keyUp(key); },
        keyDown: dispatched(driver.keyDown),
        keyUp: dispatched(driver.keyUp),
        click: dispatched(driver.click),
        evaluate: (f, arg) => driver.evaluate(f, arg),
        textContent: selector => driver.evaluate(s => document.querySelector(s).textContent, selector),
        async canvasPicture() {
            const length = await driver.evaluate(readCanvas);
            let text = '';
            for (let at = 0; at < length; at += canvasPiece)
                text += await driver.evaluate(([from, to]) => window.zorvTestCanvas.slice(from, to), [at, at + canvasPiece]);
            return S.fromRgba(Buffer.from(text, 'base64'), S.width, S.height);
        },
        async screenPicture() { return S.decodePng(Buffer.from(await driver.screenshot())); },
        // In steps of at most half a second of the page's time: one script
        // that runs long on a loaded machine is what WebKit's driver at times
        // fails to bring back. The clock ends where one long run would.
        async runFor(ms) {
            for (let left = ms; left > 0; left -= longestRun)
                await driver.evaluate(m => window.zorvClock.runFor(m), Math.min(left, longestRun));
        },
        async press(key) { await this.keyDown(key); await this.keyUp(key); },
        problems: () => driver.evaluate(() => window.zorvTestProblems),
    };
}

// Fingers on the page: each call gives the touch points down now (an id,
// and x and y in the viewport's CSS pixels); what changed since the last
// call is what the fingers did: lifted, moved or put down, in that order.
function fingerChanges(before, now) {
    const has = (list, p) => list.some(q => q.id === p.id);
    return {
        lifted: before.filter(p => !has(now, p)),
        moved: now.filter(p => before.some(q => q.id === p.id && (q.x !== p.x || q.y !== p.y))),
        put: now.filter(p => !has(before, p)),
    };
}

// The DevTools protocol's touch events: a start or move names every point
// still down, an end the points that lift (or none, for all).
function touchesOverCdp(context, page) {
    let session = null;
    let down = [];
    const send = async (type, touchPoints) => {
        session ??= await context.newCDPSession(page);
        await session.send('Input.dispatchTouchEvent', { type, touchPoints });
    };
    return {
        async touch(points) {
            const { lifted, moved, put } = fingerChanges(down, points);
            const staying = points.filter(p => !put.includes(p));
            if (lifted.length > 0) await send('touchEnd', staying.length === 0 ? [] : lifted);
            if (moved.length > 0) await send('touchMove', staying);
            if (put.length > 0) await send('touchStart', points);
            down = points;
        },
        async touchCancel() {
            await send('touchCancel', []);
            down = [];
        },
    };
}

// Puppeteer's touchscreen over WebDriver BiDi: a touch pointer of its own
// for each finger. WebDriver has no cancel.
function touchesOverBidi(page) {
    const fingers = new Map();
    let down = [];
    return {
        async touch(points) {
            const { lifted, moved, put } = fingerChanges(down, points);
            for (const p of lifted) {
                await fingers.get(p.id).end();
                fingers.delete(p.id);
            }
            for (const p of moved) await fingers.get(p.id).move(p.x, p.y);
            for (const p of put) fingers.set(p.id, await page.touchscreen.touchStart(p.x, p.y));
            down = points;
        },
    };
}

// Chromium, headless, as the rest of the browser test drives it.
async function chromium(sound) {
    const browser = await S.launch(sound);
    const keyName = { Space: ' ' };
    return {
        name: 'chromium',
        version: browser.version(),
        emulates: { pixelRatio: true, touchScreen: true },
        async open(address, viewport, device = {}) {
            const context = await browser.newContext({ viewport, ...device });
            const page = await context.newPage();
            await page.goto(address);
            return pageOf({
                ...touchesOverCdp(context, page),
                evaluate: (f, arg) => page.evaluate(f, arg),
                keyDown: key => page.keyboard.down(keyName[key] ?? key),
                keyUp: key => page.keyboard.up(keyName[key] ?? key),
                click: (x, y) => page.mouse.click(x, y),
                screenshot: () => page.screenshot(),
                setViewport: size => page.setViewportSize(size),
                close: () => context.close(),
            });
        },
        close: () => browser.close(),
    };
}

// Firefox ESR headless over WebDriver BiDi, playing into the sound server.
async function firefox(sound) {
    const { default: puppeteer } = await import('puppeteer-core');
    const browser = await puppeteer.launch({
        browser: 'firefox',
        executablePath: process.env.ZORV_FIREFOX ?? '/usr/bin/firefox-esr',
        headless: true,
        env: sound.env,
        extraPrefsFirefox: { 'media.autoplay.default': 0 },
    });
    const version = await browser.version();
    const keyName = { Space: ' ' };
    return {
        name: 'firefox',
        version,
        // Its pixel ratio, but not a touch screen: the page's touch controls
        // show after the first touch there, as on a laptop with one.
        emulates: { pixelRatio: true, touchScreen: false },
        async open(address, viewport, device = {}) {
            const context = await browser.createBrowserContext();
            const page = await context.newPage();
            await page.setViewport({ ...viewport, deviceScaleFactor: device.deviceScaleFactor ?? 1 });
            await page.goto(address);
            return pageOf({
                ...touchesOverBidi(page),
                evaluate: (f, arg) => page.evaluate(f, arg),
                keyDown: key => page.keyboard.down(keyName[key] ?? key),
                keyUp: key => page.keyboard.up(keyName[key] ?? key),
                click: (x, y) => page.mouse.click(x, y),
                screenshot: () => page.screenshot(),
                setViewport: size => page.setViewport({ ...size, deviceScaleFactor: device.deviceScaleFactor ?? 1 }),
                close: () => context.close(),
            });
        },
        close: () => browser.close(),
    };
}

// A private X server for the engine that needs a screen.
async function startX() {
    const x = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '2560x1600x24', '-nolisten', 'tcp', '-noreset'],
        { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
    let display = '';
    x.stdio[3].on('data', d => { display += d; });
    let ended = false;
    x.on('exit', () => { ended = true; });
    await until(() => ended || display.includes('\n'), 'Xvfb');
    if (ended) throw new Error('Xvfb did not start');
    return {
        display: `:${display.trim()}`,
        async stop() {
            if (ended) return;
            x.kill('SIGTERM');
            await until(() => ended, 'the end of Xvfb');
        },
    };
}

// WebKitGTK's MiniBrowser, started for each page by WebKitWebDriver on the
// private X server, playing into the sound server.
async function webkit(sound) {
    const { Builder, Key, Origin } = await import('selenium-webdriver');
    const x = await startX();
    const port = await freePort();
    const env = { ...sound.env, DISPLAY: x.display };
    const driver = spawn(process.env.ZORV_WEBKIT_DRIVER ?? '/usr/bin/WebKitWebDriver', [`--port=${port}`],
        { env, stdio: ['ignore', 'ignore', 'ignore'] });
    let ended = false;
    driver.on('exit', () => { ended = true; });
    await until(async () => ended || await fetch(`http://127.0.0.1:${port}/status`).then(r => r.ok, () => false),
        'WebKitWebDriver');
    const binary = process.env.ZORV_MINIBROWSER ?? '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';
    const keys = { Tab: Key.TAB, Space: Key.SPACE, Escape: Key.ESCAPE, Enter: Key.ENTER,
        ArrowLeft: Key.ARROW_LEFT, ArrowRight: Key.ARROW_RIGHT, ArrowUp: Key.ARROW_UP, ArrowDown: Key.ARROW_DOWN };
    const keyOf = k => keys[k] ?? k;
    const session = () => new Builder().usingServer(`http://127.0.0.1:${port}`).withCapabilities({
        browserName: 'MiniBrowser',
        'webkitgtk:browserOptions': { binary, args: ['--automation'] },
    }).build();
    const probe = await session();
    const version = (await probe.getCapabilities()).get('browserVersion');
    await probe.quit();
    // The window's outer size that gives the page this inner size.
    async function setViewport(web, size) {
        await web.manage().window().setRect({ width: size.width, height: size.height });
        const inner = await web.executeScript('return [innerWidth, innerHeight]');
        const rect = await web.manage().window().getRect();
        await web.manage().window().setRect({ width: rect.width + size.width - inner[0],
            height: rect.height + size.height - inner[1] });
    }
    return {
        name: 'webkit',
        version,
        emulates: { pixelRatio: false, touchScreen: false },
        // Its driver takes touch pointer actions, but the page gets them as
        // a mouse's (pointerType "mouse", mousedown, no touch events).
        noTouch: 'WebKitWebDriver delivers touch pointer actions as mouse events',
        async open(address, viewport) {
            const web = await session();
            await setViewport(web, viewport);
            await web.get(address);
            const actions = () => web.actions({ async: true });
            const evaluate = async (f, arg) => {
                // The answer is always an object with a value or an error:
                // WebDriver waits for the promise.
                const result = await web.executeScript(
                    `return Promise.resolve().then(() => (${f})(arguments[0]))
                         .then(v => ({ v: v === undefined ? null : v }), e => ({ e: String(e && e.stack || e) }));`, arg ?? null);
                if (result.e) throw new Error(result.e);
                return result.v;
            };
            // Its driver sends nothing for a key already down, so a held key
            // goes down on the X server, whose auto-repeat the browser turns
            // into repeated key presses, as it does for a player.
            const xKey = { Tab: 'Tab', Space: 'space' };
            const xdotool = (...args) => run('xdotool', args, { env });
            const shownWindows = () => xdotool('search', '--onlyvisible', '--name', '.')
                .then(r => r.stdout.trim().split('\n').filter(Boolean), e => (e.code === 1 ? [] : Promise.reject(e)));
            return pageOf({
                async holdRepeating(key, times) {
                    const before = await evaluate(() => window.zorvTestRepeats);
                    const windows = await shownWindows();
                    assert.equal(windows.length, 1, 'the X server shows other windows than this page\'s');
                    await xdotool('windowfocus', '--sync', windows[0], 'keydown', xKey[key]);
                    await until(async () => await evaluate(() => window.zorvTestRepeats) >= before + times,
                        'the browser\'s repeats of a held key', 5000);
                },
                async releaseHeld(key) {
                    const before = await evaluate(() => window.zorvTestInputs);
                    await xdotool('keyup', xKey[key]);
                    await until(async () => await evaluate(() => window.zorvTestInputs) > before, 'the key\'s release', 5000);
                },
                evaluate,
                keyDown: key => actions().keyDown(keyOf(key)).perform(),
                keyUp: key => actions().keyUp(keyOf(key)).perform(),
                click: (x0, y0) => actions().move({ x: x0, y: y0, origin: Origin.VIEWPORT }).press().release().perform(),
                screenshot: async () => Buffer.from(await web.takeScreenshot(), 'base64'),
                setViewport: size => setViewport(web, size),
                // The next page's window is then the only one on the X server.
                async close() {
                    await web.quit();
                    await until(async () => (await shownWindows()).length === 0, 'the browser\'s window closed', 10000);
                },
            });
        },
        async close() {
            if (!ended) driver.kill('SIGTERM');
            await until(() => ended, 'the end of WebKitWebDriver');
            await x.stop();
        },
    };
}

export function launchEngine(name, sound) {
    return { chromium, firefox, webkit }[name](sound);
}
