// The test's scripts in the page, put at the top of its head by the test's
// server before the page's own: a clock that stands still until the test
// runs it, and watchers of what the page does with its inputs, frames,
// sound contexts and errors. The page knows nothing of them. Not part of
// the game.

// The test's first init script: Date, performance.now, timers and animation
// frames on a clock that stands still until the test runs it. Animation
// frames come at 60 Hz of that clock, a display faster than the game's 30
// frames a second. The page's errors are kept for the test as well.
export function testClock(start) {
    const realNow = performance.now.bind(performance);
    const realTimeout = window.setTimeout.bind(window);
    const RealDate = Date;
    const realPost = (() => {
        const channel = new MessageChannel();
        const waiting = [];
        channel.port1.onmessage = () => waiting.shift()();
        return () =>
            new Promise(resolve => {
                waiting.push(resolve);
                channel.port2.postMessage(0);
            });
    })();
    const frameLength = 1000 / 60;
    let now = 0;
    let nextFrame = frameLength;
    let nextId = 1;
    const timers = new Map();
    let frames = new Map();

    window.zorvTestRealNow = realNow;
    window.zorvTestRealTimeout = realTimeout;
    // Every key and button event that reached the page, so that the test
    // knows the browser has dispatched what the driver sent.
    window.zorvTestInputs = 0;
    for (const kind of ['keydown', 'keyup', 'mousedown', 'mouseup'])
        window.addEventListener(
            kind,
            () => {
                window.zorvTestInputs++;
            },
            true,
        );
    // Repeats of a held key, kept so that the test sees, once their
    // dispatch is over, which the page left to the browser's own action.
    window.zorvTestRepeats = 0;
    const repeats = [];
    window.zorvTestRepeatsLetThrough = () => repeats.filter(e => !e.defaultPrevented).length;
    window.addEventListener(
        'keydown',
        e => {
            if (!e.repeat) return;
            window.zorvTestRepeats++;
            repeats.push(e);
        },
        true,
    );
    window.zorvTestProblems = [];
    window.addEventListener('error', e => window.zorvTestProblems.push(`page error: ${e.message}`));
    window.addEventListener('unhandledrejection', e =>
        window.zorvTestProblems.push(`unhandled rejection: ${e.reason}`),
    );
    const consoleError = console.error.bind(console);
    console.error = (...args) => {
        window.zorvTestProblems.push(`console: ${args.join(' ')}`);
        consoleError(...args);
    };

    performance.now = () => now;
    class PageDate extends RealDate {
        constructor(...args) {
            super(...(args.length ? args : [start + now]));
        }
        static now() {
            return start + Math.floor(now);
        }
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
    window.clearTimeout = window.clearInterval = id => {
        timers.delete(id);
    };
    window.requestAnimationFrame = callback => {
        const id = nextId++;
        frames.set(id, callback);
        return id;
    };
    window.cancelAnimationFrame = id => {
        frames.delete(id);
    };

    function nextTimer() {
        let first = null;
        for (const [id, timer] of timers) if (!first || timer.at < first[1].at) first = [id, timer];
        return first;
    }
    function fire(id, timer) {
        if (timer.every) timer.at = Math.max(timer.at + timer.every, now);
        else timers.delete(id);
        timer.callback(...timer.args);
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
                fire(...timer);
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
    // The clock on by ms with no animation frame in between, as in a tab
    // the browser hid: each timer due fires once, late.
    async function jump(ms) {
        now += ms;
        for (const [id, timer] of [...timers]) {
            if (timer.at > now) continue;
            fire(id, timer);
            await realPost();
        }
        nextFrame = now + frameLength;
    }
    // The clock keeps up with the real one, as the browser's own would, until
    // paused: for the checks whose load runs on real time.
    let following = false;
    let stepping = null;
    function follow() {
        if (following) return;
        following = true;
        let last = realNow();
        const step = () => {
            if (!following) return;
            const at = realNow();
            stepping = runFor(at - last).then(() => {
                last = at;
                stepping = null;
                realTimeout(step, 4);
            });
        };
        step();
    }
    async function pause() {
        following = false;
        while (stepping) await stepping;
    }
    window.zorvClock = { runFor, jump, follow, pause, now: () => now };
}

// The canvas, kept in the page as base64 text in pieces that the test
// takes one by one (a whole picture at once can fail to come back from
// WebKit's driver); returns their length, and the palette where there is
// one. The bytes that cross the driver are what a picture costs, so a
// picture of at most 256 colours, as the game's are, goes as its palette
// and a byte a pixel, and any other as RGBA. An encoder of its own where
// the engine lacks Uint8Array's.
export function readCanvas() {
    const canvas = document.getElementById('canvas');
    const rgba = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    const pixels = new Uint32Array(rgba.buffer);
    let data = new Uint8Array(pixels.length);
    let palette = [];
    for (let i = 0, last = -1, slot = 0; i < pixels.length && palette; i++) {
        if (pixels[i] !== last) {
            last = pixels[i];
            slot = palette.indexOf(last);
            if (slot < 0) slot = palette.push(last) - 1;
            if (slot > 255) palette = null;
        }
        data[i] = slot;
    }
    if (!palette) data = new Uint8Array(rgba.buffer);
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
    return { length: text.length, palette };
}

// Keeps every AudioContext the page makes, with the options it asked for,
// and every frame put on the canvas, on the page's clock. While
// zorvTestStall is set, a new context never starts, as where there is no
// working sound device.
export function watchPage() {
    const Real = window.AudioContext;
    window.zorvTestContexts = [];
    window.zorvTestFrames = [];
    if (Real) {
        window.AudioContext = class extends Real {
            constructor(options) {
                super(options);
                window.zorvTestContexts.push({ context: this, options: options ?? null });
                if (window.zorvTestStall) {
                    this.suspend();
                    this.resume = () => new Promise(() => {});
                }
            }
        };
    }
    const put = CanvasRenderingContext2D.prototype.putImageData;
    CanvasRenderingContext2D.prototype.putImageData = function (...args) {
        window.zorvTestFrames.push(performance.now());
        return put.apply(this, args);
    };
}

// Holds up the page's thread on the real clock, which the test's clock
// keeps: busy for busy ms of every period ms, bursts times, then one stall.
// Sets zorvTestHeldUp once done, so that no script of the test waits on it.
export function holdUpThePage() {
    const now = window.zorvTestRealNow;
    const later = window.zorvTestRealTimeout;
    const spin = ms => {
        for (const end = now() + ms; now() < end;);
    };
    window.zorvTestHoldUp = (bursts, busy, period, stall) => {
        window.zorvTestHeldUp = false;
        const burst = left => {
            spin(busy);
            if (left > 1) later(() => burst(left - 1), period - busy);
            else
                later(() => {
                    spin(stall);
                    window.zorvTestHeldUp = true;
                }, period - busy);
        };
        burst(bursts);
    };
}
