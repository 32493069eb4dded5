// The browser test's tools: a static server for the web build, Debian's
// Chromium driven headless, the page's pixels and its Web Audio output, and
// the game's own expectations from reference/ (made by zorv-web-reference).
// Not part of the game.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { inflateSync } from 'node:zlib';
import { chromium } from 'playwright-core';
import { serveFolder } from '../../scripts/serve-web.mjs';

export const root = new URL('../..', import.meta.url).pathname;
export const buildDir = process.env.ZORV_WEB_BUILD ?? join(root, 'build/web');
export const width = 640;
export const height = 480;
export const hudHeight = 32;
export const untouched = 0xff000000;

// ---- the server and the browser ----

// The whole build folder, so that the page is reached from a subfolder
// (/site/) as a player's server may put it.
export function serve(folder = buildDir) {
    return serveFolder(folder);
}

export function addressOf(server, path = '/site/') {
    return `http://127.0.0.1:${server.address().port}${path}`;
}

// Playing into the sound server whose environment is given, where there is
// one: the browser is then not muted.
export function launch(sound = null) {
    return chromium.launch({
        executablePath: process.env.ZORV_CHROMIUM ?? '/usr/bin/chromium',
        ...(sound && { env: sound.env, ignoreDefaultArgs: ['--mute-audio'] }),
    });
}

// ---- what the game expects, from its own code ----

const referenceDir = join(buildDir, 'tests/web/reference');

export function layer(name) {
    const bytes = readFileSync(join(referenceDir, `${name}.layer`));
    return new Uint32Array(bytes.buffer, bytes.byteOffset, bytes.length / 4);
}

const music = new Map();
// The synthesiser's music for the world from sample clock 0 on.
export function musicOf(world) {
    if (!music.has(world)) {
        const bytes = readFileSync(join(referenceDir, `music-${world}.raw`));
        music.set(world, new Int16Array(bytes.buffer, bytes.byteOffset, bytes.length / 2));
    }
    return music.get(world);
}

// ---- pictures: 0x00RRGGBB words, row by row ----

export function fromRgba(rgba, w, h, channels = 4) {
    const pixels = new Uint32Array(w * h);
    for (let i = 0; i < w * h; i++) {
        const p = i * channels;
        pixels[i] = (rgba[p] << 16 | rgba[p + 1] << 8 | rgba[p + 2]) >>> 0;
    }
    return { width: w, height: h, pixels };
}

// What the canvas holds, read back from the page.
export async function canvasPicture(page) {
    const base64 = await page.evaluate(() => {
        const canvas = document.getElementById('canvas');
        const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
        return new Uint8Array(data.buffer).toBase64();
    });
    return fromRgba(Buffer.from(base64, 'base64'), width, height);
}

// A screenshot of the whole viewport, as the player sees it.
export async function screenPicture(page) {
    return decodePng(await page.screenshot());
}

// Enough of PNG for the browser's screenshots: 8-bit RGB or RGBA, not
// interlaced.
export function decodePng(png) {
    let at = 8;
    let w = 0, h = 0, type = 0;
    const data = [];
    while (at < png.length) {
        const length = png.readUInt32BE(at);
        const kind = png.toString('latin1', at + 4, at + 8);
        const body = png.subarray(at + 8, at + 8 + length);
        if (kind === 'IHDR') {
            w = body.readUInt32BE(0);
            h = body.readUInt32BE(4);
            type = body[9];
            if (body[8] !== 8 || body[12] !== 0 || (type !== 2 && type !== 6))
                throw new Error('unexpected PNG format');
        } else if (kind === 'IDAT') data.push(body);
        at += 12 + length;
    }
    const channels = type === 6 ? 4 : 3;
    const raw = inflateSync(Buffer.concat(data));
    const stride = w * channels;
    const out = Buffer.alloc(stride * h);
    for (let y = 0; y < h; y++) {
        const filter = raw[y * (stride + 1)];
        const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
        for (let x = 0; x < stride; x++) {
            const a = x >= channels ? out[y * stride + x - channels] : 0;
            const b = y > 0 ? out[(y - 1) * stride + x] : 0;
            const c = x >= channels && y > 0 ? out[(y - 1) * stride + x - channels] : 0;
            let v = line[x];
            if (filter === 1) v += a;
            else if (filter === 2) v += b;
            else if (filter === 3) v += (a + b) >> 1;
            else if (filter === 4) {
                const p = a + b - c;
                const pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
                v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
            }
            out[y * stride + x] = v & 0xff;
        }
    }
    return fromRgba(out, w, h, channels);
}

// Pixels of the layer that the picture does not show as drawn.
export function pixelsDifferentFrom(picture, expected) {
    if (picture.width !== width || picture.height !== height) return width * height;
    let different = 0;
    for (let i = 0; i < expected.length; i++)
        if (expected[i] !== untouched && picture.pixels[i] !== expected[i]) different++;
    return different;
}

export function countColour(picture, colour, y0 = 0) {
    let count = 0;
    for (let i = y0 * picture.width; i < picture.pixels.length; i++)
        if (picture.pixels[i] === colour) count++;
    return count;
}

// Pixels outside the layer that are not the switch static: pixel i of one
// frame of static holds the same seed XOR 13 i in its low 24 bits.
export function pixelsNotStatic(picture, expected) {
    const seed = picture.pixels[0] & 0xffffff;
    let wrong = 0;
    for (let i = 0; i < picture.pixels.length; i++) {
        if (expected[i] !== untouched) continue;
        const spread = Math.imul(13, i) >>> 0;
        if (((picture.pixels[i] ^ spread) & 0xffffff) !== seed) wrong++;
    }
    return wrong;
}

// Open ground shows the background texture, which stays put while the world
// moves over it: dark greys.
function isOpenGround(c) {
    const grey = c & 0xff;
    return grey < 32 && c === (grey | grey << 8 | grey << 16);
}

// The view moves by whole cells and eases to rest short of its target: a
// few cells either way covers every step the checks take.
const shiftReach = 160;
const sampleSpacing = 4;

function agreementAt(before, after, across, offset) {
    let same = 0, compared = 0;
    const dx = across ? offset : 0, dy = across ? 0 : offset;
    const mx = across ? shiftReach : 0, my = across ? 0 : shiftReach;
    for (let y = hudHeight + my; y < height - my; y += sampleSpacing) {
        for (let x = mx; x < width - mx; x += sampleSpacing) {
            const seen = after.pixels[y * width + x];
            if (isOpenGround(seen)) continue;
            if (seen === before.pixels[(y - dy) * width + x - dx]) same++;
            compared++;
        }
    }
    return compared === 0 ? 0 : same / compared;
}

// How far the world view under the HUD moved between two pictures along one
// axis, and the share of compared pixels that agree at that offset.
export function viewShift(before, after, across) {
    let best = { offset: 0, agreement: 0 };
    for (let offset = -shiftReach; offset <= shiftReach; offset++) {
        const agreement = agreementAt(before, after, across, offset);
        if (agreement > best.agreement) best = { offset, agreement };
    }
    return best;
}

// ---- the page as an installed app ----

// Runs the page's clock a tick at a time until the canvas passes the check;
// returns the last picture.
export async function runUntil(page, check, what, ms = 3000) {
    let picture;
    for (let waited = 0; waited <= ms; waited += 33) {
        picture = await canvasPicture(page);
        if (check(picture)) return picture;
        await page.clock.runFor(33);
    }
    throw new Error(`${what}: not on the canvas after ${ms} ms of the page's time`);
}

// The page's start: a fixed moment, so the game's seed and its worlds repeat.
export const startOfPlay = new Date('2026-03-01T12:00:00Z');

// A page of the game in the context under the test's clock, with the test's
// init scripts, keeping its page and console errors and every response it
// gets (with whether the service worker gave it). The clock stands still
// until the test moves it, across reloads too.
export async function openIn(context, address, init = []) {
    const page = await context.newPage();
    page.problems = [];
    page.responses = [];
    page.on('response', r => page.responses.push({ url: r.url(), worker: r.fromServiceWorker() }));
    // A reload cuts short what the page still loads on its own after its
    // load event, such as the favicon: that is the test's doing.
    page.on('requestfailed', r => {
        if (r.failure()?.errorText !== 'net::ERR_ABORTED') page.problems.push(`failed: ${r.url()}`);
    });
    page.on('pageerror', e => page.problems.push(`page error: ${e.message}`));
    page.on('console', m => { if (m.type() === 'error') page.problems.push(`console: ${m.text()}`); });
    for (const script of init) await page.addInitScript(script);
    await page.clock.install({ time: startOfPlay });
    await page.clock.pauseAt(new Date(startOfPlay.getTime() + 1000));
    await page.goto(address);
    await gameStarted(page);
    return page;
}

export async function gameStarted(page) {
    await until(() => page.evaluate(() => window.Module?.calledRun === true), 'the game\'s start');
}

// Real time, for what the browser does on its own (a service worker's
// install, a layout): how long it takes is not the behaviour checked.
export async function until(read, what, ms = 10000) {
    const deadline = Date.now() + ms;
    for (;;) {
        const value = await read();
        if (value) return value;
        if (Date.now() > deadline) throw new Error(`${what}: not within ${ms} ms`);
        await new Promise(resolve => setTimeout(resolve, 20));
    }
}

// The site's cache names, once the page's service worker controls it.
export async function controlledBy(page) {
    await until(() => page.evaluate(() => !!navigator.serviceWorker?.controller), 'the service worker\'s control');
    return page.evaluate(() => caches.keys());
}

// Every path the server was asked for, in order, from now on.
export function logRequests(server) {
    const asked = [];
    server.on('request', request => asked.push(new URL(request.url, 'http://x').pathname));
    return asked;
}

// Stops the server at once, open connections too.
export function stopServer(server) {
    server.close();
    server.closeAllConnections();
}
