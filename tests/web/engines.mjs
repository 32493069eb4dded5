// The browser engines the page is checked in, each behind the same small
// driver: Debian's Chromium (playwright-core), Firefox ESR over WebDriver
// BiDi (puppeteer-core) and WebKitGTK's MiniBrowser through its WebDriver
// (selenium-webdriver) on a private X server. Playwright's and puppeteer's
// pages share their shape, and one adapter makes the test's page of
// either; WebKit's driver has its own. Not part of the game.
import { execFile, spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { promisify } from 'node:util';
import assert from 'node:assert/strict';
import { createServer, request as httpRequest } from 'node:http';
import { createServer as createNetServer } from 'node:net';
import { readCanvas } from './page-scripts.mjs';
import * as S from './support.mjs';

export const allEngines = ['chromium', 'firefox', 'webkit'];

// ZORV_ENGINES=firefox,webkit runs those alone.
export function wanted(engine) {
    const list = (process.env.ZORV_ENGINES ?? allEngines.join(',')).split(',').map(e => e.trim());
    return list.includes(engine);
}

// The host name that every engine takes for 127.0.0.1 without making it
// a secure context, as a player's plain http server elsewhere would be.
export const otherHost = 'zorv.example';

// What an engine under its driver cannot be put through, and why: the
// cases that need it are skipped there, named with the reason.
const onlyChromiumInstalls =
    'only Chromium says, through its DevTools protocol, whether it would install the page';
const limits = {
    chromium: {
        browserEsc:
            "playwright's keys reach the page alone, not the browser's own Esc that leaves full screen",
        pixelRatioChange:
            "a pixel ratio that Chromium's DevTools protocol changes on an open page tells the " +
            "page nothing (no media query's change), and its window moved to a screen of another ratio " +
            "changes its size in the page's pixels too, which a resize covers",
    },
    firefox: {
        installability: onlyChromiumInstalls,
        escToPage: 'Firefox takes Esc in full screen before the page can see it',
    },
    webkit: {
        installability: onlyChromiumInstalls,
        escToPage: 'WebKit takes Esc in full screen before the page can see it',
        pixelRatioChange: "WebKit's driver sets no pixel ratio",
        touch:
            'WebKitGTK takes its pointer from the X server, which has no touch screen here, and its ' +
            "driver delivers touch pointer actions as a mouse's",
    },
};
export const cannot = (engine, what) => limits[engine][what] ?? false;

// What an engine does wrong that no page can mend, and that its checks
// allow for, by name. WebKit's sink plays silence in place of the samples
// of rendered quanta that reach it late, and then goes on with the next on
// time: in about one run in ten of the browser step, a quantum or two of
// silence, and beside other busy work now and then a stretch of them, as
// long as its audio thread stood still. The sound checks allow it a
// silence of at most 100 ms at a time, with the sound after it exactly as
// made, and tell each. The page's processor is the same in every engine,
// and Chromium and Firefox hold it to every sample, so a silence that the
// page made would fail there. In every engine alike, the checks allow a
// silence of at most 100 ms that the sound server let in, after which the
// sound goes on from the very sample where it stopped, and tell each: on a
// virtual machine whose host now and then stops a core, the server or the
// engine's audio thread on it stands still, and the server runs dry (once,
// in Chromium, 512 samples in the browser step of CI).
const faults = {
    chromium: {},
    firefox: {},
    webkit: { lateQuantaSilent: true },
};
export const hasFault = (engine, what) => faults[engine][what] ?? false;

// The screen of the engines that have one of their own.
const screenSize = { width: 2560, height: 1600 };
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

const until = (read, what, ms = 15000) => S.until(read, what, ms);

// A page, whatever the engine: what the cases use of it. WebKit's driver
// answers before the page has the event, so every key and click waits,
// in real time, until the page has seen its events.
function pageOf(driver) {
    const inputs = () => driver.evaluate(() => window.zorvTestInputs);
    const dispatched =
        send =>
        async (...args) => {
            const before = await inputs();
            await send(...args);
            const events = send === driver.click ? 2 : 1;
            await until(
                async () => (await inputs()) >= before + events,
                "the page's input events",
                5000,
            );
        };
    return {
        ...driver,
        // The key goes down and the browser repeats it this many times, as
        // when a player holds it: the driver's own repeats where it marks
        // them, the X server's otherwise.
        holdRepeating:
            driver.holdRepeating ??
            async function (key, times) {
                await this.keyDown(key);
                for (let i = 0; i < times; i++) await this.keyDown(key);
            },
        releaseHeld:
            driver.releaseHeld ??
            function (key) {
                return this.keyUp(key);
            },
        keyDown: dispatched(driver.keyDown),
        keyUp: dispatched(driver.keyUp),
        click: dispatched(driver.click),
        evaluate: (f, arg) => driver.evaluate(f, arg),
        textContent: selector =>
            driver.evaluate(s => document.querySelector(s).textContent, selector),
        title: () => driver.evaluate(() => document.title),
        // Whether the element takes room on the page and is not hidden.
        visible: selector =>
            driver.evaluate(s => {
                const element = document.querySelector(s);
                return (
                    element.getClientRects().length > 0 &&
                    getComputedStyle(element).visibility !== 'hidden'
                );
            }, selector),
        async canvasPicture() {
            const { length, palette } = await driver.evaluate(readCanvas);
            let text = '';
            for (let at = 0; at < length; at += canvasPiece)
                text += await driver.evaluate(
                    ([from, to]) => window.zorvTestCanvas.slice(from, to),
                    [at, at + canvasPiece],
                );
            let bytes = Buffer.from(text, 'base64');
            if (palette) {
                const colours = Uint32Array.from(palette);
                const rgba = new Uint32Array(bytes.length);
                for (let i = 0; i < bytes.length; i++) rgba[i] = colours[bytes[i]];
                bytes = Buffer.from(rgba.buffer);
            }
            return S.fromRgba(bytes, S.width, S.height);
        },
        async screenPicture() {
            return S.decodePng(Buffer.from(await driver.screenshot()));
        },
        // In steps of at most half a second of the page's time: one script
        // that runs long on a loaded machine is what WebKit's driver at times
        // fails to bring back. The clock ends where one long run would.
        async runFor(ms) {
            for (let left = ms; left > 0; left -= longestRun)
                await driver.evaluate(m => window.zorvClock.runFor(m), Math.min(left, longestRun));
        },
        // The clock on by ms at once, as in a hidden tab. After the script
        // that asks for it: WebKit's driver times its scripts on the page's
        // own timers, which the jump fires.
        async jump(ms) {
            await driver.evaluate(m => {
                window.zorvTestJumped = false;
                window.zorvTestRealTimeout(() =>
                    window.zorvClock.jump(m).then(() => {
                        window.zorvTestJumped = true;
                    }),
                );
            }, ms);
            await until(
                () => driver.evaluate(() => window.zorvTestJumped),
                "the clock's jump",
                5000,
            );
        },
        async press(key) {
            await this.keyDown(key);
            await this.keyUp(key);
        },
        // A key for the browser itself, which the page may never see.
        async pressForBrowser(key) {
            await driver.keyDown(key);
            await driver.keyUp(key);
        },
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

// A page of playwright or puppeteer: the two share what the test uses of
// a page. The rest is the engine's: its viewport and pixel ratio, going offline, closing,
// and its fingers.
function driverPage(page, { setViewport, setPixelRatio, setOffline, close, touches }) {
    const keyName = { Space: ' ' };
    return pageOf({
        ...touches,
        evaluate: (f, arg) => page.evaluate(f, arg),
        keyDown: key => page.keyboard.down(keyName[key] ?? key),
        keyUp: key => page.keyboard.up(keyName[key] ?? key),
        click: (x, y) => page.mouse.click(x, y),
        screenshot: () => page.screenshot(),
        reload: () => page.reload(),
        setViewport,
        setPixelRatio,
        setOffline,
        close,
    });
}

// Chromium, headless, playing into the sound server.
async function chromium(sound) {
    const args = [`--host-resolver-rules=MAP ${otherHost} 127.0.0.1`];
    const browser = await S.launch(sound, args);
    return {
        name: 'chromium',
        version: browser.version(),
        emulates: { pixelRatio: true, touchScreen: true },
        // The device: its pixel ratio (deviceScaleFactor) and, for a phone
        // or a tablet, a touch screen with no mouse to hover (isMobile,
        // hasTouch).
        async open(address, { viewport, ...device }) {
            const context = await browser.newContext({ viewport, ...device });
            const page = await context.newPage();
            await page.goto(address);
            return driverPage(page, {
                touches: touchesOverCdp(context, page),
                setViewport: size => page.setViewportSize(size),
                setOffline: offline => context.setOffline(offline),
                close: () => context.close(),
            });
        },
        // What Chromium's own check finds against installing the page as an
        // app, and its manifest's address and errors. In a profile of its
        // own: a private window is never installable.
        async installability(address) {
            const profile = mkdtempSync(join(tmpdir(), 'zorv-profile-'));
            const context = await S.launchPersistent(profile, args);
            try {
                const page = await context.newPage();
                await page.goto(address);
                await page.evaluate(() => navigator.serviceWorker.ready);
                const cdp = await context.newCDPSession(page);
                const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
                const { url, errors } = await cdp.send('Page.getAppManifest');
                return { errors: installabilityErrors, manifest: url, manifestErrors: errors };
            } finally {
                await context.close();
                rmSync(profile, { recursive: true, force: true });
            }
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
        // A screen as large as WebKit's X server's, for full screen.
        env: {
            ...sound.env,
            MOZ_HEADLESS_WIDTH: String(screenSize.width),
            MOZ_HEADLESS_HEIGHT: String(screenSize.height),
        },
        extraPrefsFirefox: { 'media.autoplay.default': 0, 'network.dns.localDomains': otherHost },
    });
    const version = await browser.version();
    return {
        name: 'firefox',
        version,
        // Its pixel ratio, but not a touch screen: the page's touch controls
        // show after the first touch there, as on a laptop with one.
        emulates: { pixelRatio: true, touchScreen: false },
        async open(address, { viewport, deviceScaleFactor = 1 }) {
            const context = await browser.createBrowserContext();
            const page = await context.newPage();
            await page.setViewport({ ...viewport, deviceScaleFactor });
            await page.goto(address);
            return driverPage(page, {
                touches: touchesOverBidi(page),
                setViewport: size => page.setViewport({ ...size, deviceScaleFactor }),
                // Only the ratio changes, as for a window moved to a screen
                // of another ratio that keeps its size in the page's pixels.
                setPixelRatio: ratio =>
                    page.setViewport({ ...page.viewport(), deviceScaleFactor: ratio }),
                setOffline: offline => page.setOfflineMode(offline),
                close: () => context.close(),
            });
        },
        close: () => browser.close(),
    };
}

// A private X server for the engine that needs a screen.
async function startX() {
    const x = spawn(
        'Xvfb',
        [
            '-displayfd',
            '3',
            '-screen',
            '0',
            `${screenSize.width}x${screenSize.height}x24`,
            '-nolisten',
            'tcp',
            '-noreset',
        ],
        { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] },
    );
    let display = '';
    x.stdio[3].on('data', d => {
        display += d;
    });
    let ended = false;
    x.on('exit', () => {
        ended = true;
    });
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

// WebKit has no switch that takes a host name for 127.0.0.1: the other host
// is reached through a proxy of the test's own, which the browser asks for
// every address but 127.0.0.1's and localhost's, and which takes the other
// host's requests to 127.0.0.1 on the same port.
async function otherHostProxy() {
    const proxy = createServer((request, response) => {
        const url = URL.canParse(request.url) ? new URL(request.url) : null;
        if (url?.hostname !== otherHost) {
            response.writeHead(502);
            response.end();
            return;
        }
        const onward = httpRequest(
            {
                host: '127.0.0.1',
                port: url.port,
                path: url.pathname + url.search,
                method: request.method,
                headers: request.headers,
            },
            answer => {
                response.writeHead(answer.statusCode, answer.headers);
                answer.pipe(response);
            },
        );
        onward.on('error', () => {
            response.writeHead(502);
            response.end();
        });
        request.pipe(onward);
    });
    await new Promise(resolve => proxy.listen(0, '127.0.0.1', resolve));
    return proxy;
}

// The driver on a port found free. Another process may take that port
// before the driver binds it (the driver then ends at once), so a driver
// that ends before it answers is started again on another. Each look at
// its status gives up after a second: whatever else holds the port may
// never answer.
async function startWebKitDriver(env) {
    for (let tries = 1; ; tries++) {
        const port = await freePort();
        const child = spawn(
            process.env.ZORV_WEBKIT_DRIVER ?? '/usr/bin/WebKitWebDriver',
            [`--port=${port}`],
            { env, stdio: ['ignore', 'ignore', 'ignore'] },
        );
        const driver = { port, ended: false, kill: () => child.kill('SIGTERM') };
        child.on('exit', () => {
            driver.ended = true;
        });
        const ready = () =>
            fetch(`http://127.0.0.1:${port}/status`, { signal: AbortSignal.timeout(1000) })
                .then(r => r.json())
                .then(
                    status => status?.value?.ready === true,
                    () => false,
                );
        try {
            await until(async () => driver.ended || (await ready()), 'WebKitWebDriver');
        } catch (e) {
            driver.kill();
            throw e;
        }
        if (!driver.ended) return driver;
        if (tries === 3) throw new Error('WebKitWebDriver ended at its start three times');
    }
}

// WebKitGTK's MiniBrowser, started for each page by WebKitWebDriver on the
// private X server, playing into the sound server.
async function webkit(sound) {
    const { Builder, Key, Origin } = await import('selenium-webdriver');
    const x = await startX();
    const proxy = await otherHostProxy();
    const env = {
        ...sound.env,
        DISPLAY: x.display,
        http_proxy: `http://127.0.0.1:${proxy.address().port}`,
        no_proxy: '127.0.0.1,localhost',
    };
    // What started so far ends with a start that fails, lest it keep the
    // test's process alive.
    const stop = async driver => {
        if (driver && !driver.ended) driver.kill();
        if (driver) await until(() => driver.ended, 'the end of WebKitWebDriver');
        await x.stop();
        S.stopServer(proxy);
    };
    let driver;
    try {
        driver = await startWebKitDriver(env);
    } catch (e) {
        await stop();
        throw e;
    }
    const port = driver.port;
    const binary =
        process.env.ZORV_MINIBROWSER ?? '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';
    const keys = {
        Tab: Key.TAB,
        Space: Key.SPACE,
        Escape: Key.ESCAPE,
        Enter: Key.ENTER,
        ArrowLeft: Key.ARROW_LEFT,
        ArrowRight: Key.ARROW_RIGHT,
        ArrowUp: Key.ARROW_UP,
        ArrowDown: Key.ARROW_DOWN,
    };
    const keyOf = k => keys[k] ?? k;
    const session = () =>
        new Builder()
            .usingServer(`http://127.0.0.1:${port}`)
            .withCapabilities({
                browserName: 'MiniBrowser',
                // Its canvas drawn on the CPU: on a loaded machine the GPU path's
                // resource cache at times trips WebKit's own bounds checks and the
                // page's process dies (seen in the kernel's log), which no case can
                // survive. The page reads the same pixels either way.
                'webkitgtk:browserOptions': {
                    binary,
                    args: ['--automation', '--enable-2d-canvas-acceleration=false'],
                },
            })
            .build();
    let version;
    try {
        const probe = await session();
        version = (await probe.getCapabilities()).get('browserVersion');
        await probe.quit();
    } catch (e) {
        await stop(driver);
        throw e;
    }
    // The window's outer size that gives the page this inner size. The page
    // learns of a new window size some time after the driver has set it, so
    // each correction waits until the window and the page agree and stay.
    async function setViewport(web, size) {
        const window = web.manage().window();
        const look = async () => {
            const { width, height } = await window.getRect();
            const [innerWidth, innerHeight] = await web.executeScript(
                'return [innerWidth, innerHeight]',
            );
            return { width, height, innerWidth, innerHeight };
        };
        const settled = async () => {
            let last = await look();
            for (let still = 0, looks = 0; still < 2 && looks < 60; looks++) {
                await new Promise(resolve => setTimeout(resolve, 50));
                const now = await look();
                still = JSON.stringify(now) === JSON.stringify(last) ? still + 1 : 0;
                last = now;
            }
            return last;
        };
        await window.setRect({ width: size.width, height: size.height });
        for (let tries = 0; tries < 5; tries++) {
            const seen = await settled();
            if (seen.innerWidth === size.width && seen.innerHeight === size.height) return;
            await window.setRect({
                width: seen.width + size.width - seen.innerWidth,
                height: seen.height + size.height - seen.innerHeight,
            });
        }
        assert.fail(`the page's window is not ${size.width}x${size.height} after five tries`);
    }
    return {
        name: 'webkit',
        version,
        emulates: { pixelRatio: false, touchScreen: false },
        async open(address, { viewport }) {
            const web = await session();
            await setViewport(web, viewport);
            await web.get(address);
            const actions = () => web.actions({ async: true });
            const evaluate = async (f, arg) => {
                // The answer is always an object with a value or an error:
                // WebDriver waits for the promise.
                const result = await web.executeScript(
                    `return Promise.resolve().then(() => (${f})(arguments[0]))
                         .then(v => ({ v: v === undefined ? null : v }), e => ({ e: String(e && e.stack || e) }));`,
                    arg ?? null,
                );
                if (result.e) throw new Error(result.e);
                return result.v;
            };
            // Its driver sends nothing for a key already down, so a held key
            // goes down on the X server, whose auto-repeat the browser turns
            // into repeated key presses, as it does for a player.
            const xKey = { Tab: 'Tab', Space: 'space' };
            const xdotool = (...args) => run('xdotool', args, { env });
            const shownWindows = () =>
                xdotool('search', '--onlyvisible', '--name', '.').then(
                    r => r.stdout.trim().split('\n').filter(Boolean),
                    e => (e.code === 1 ? [] : Promise.reject(e)),
                );
            return pageOf({
                async holdRepeating(key, times) {
                    const before = await evaluate(() => window.zorvTestRepeats);
                    const windows = await shownWindows();
                    assert.equal(
                        windows.length,
                        1,
                        "the X server shows other windows than this page's",
                    );
                    await xdotool('windowfocus', '--sync', windows[0], 'keydown', xKey[key] ?? key);
                    await until(
                        async () =>
                            (await evaluate(() => window.zorvTestRepeats)) >= before + times,
                        "the browser's repeats of a held key",
                        5000,
                    );
                },
                async releaseHeld(key) {
                    const before = await evaluate(() => window.zorvTestInputs);
                    await xdotool('keyup', xKey[key] ?? key);
                    await until(
                        async () => (await evaluate(() => window.zorvTestInputs)) > before,
                        "the key's release",
                        5000,
                    );
                },
                evaluate,
                keyDown: key => actions().keyDown(keyOf(key)).perform(),
                keyUp: key => actions().keyUp(keyOf(key)).perform(),
                click: (x0, y0) =>
                    actions()
                        .move({ x: x0, y: y0, origin: Origin.VIEWPORT })
                        .press()
                        .release()
                        .perform(),
                screenshot: async () => Buffer.from(await web.takeScreenshot(), 'base64'),
                reload: () => web.navigate().refresh(),
                setViewport: size => setViewport(web, size),
                // The next page's window is then the only one on the X server.
                async close() {
                    await web.quit();
                    await until(
                        async () => (await shownWindows()).length === 0,
                        "the browser's window closed",
                        10000,
                    );
                },
            });
        },
        close: () => stop(driver),
    };
}

export function launchEngine(name, sound) {
    return { chromium, firefox, webkit }[name](sound);
}
