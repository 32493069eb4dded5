// The browser test's tools: a static server for the web build, Debian's
// Chromium launched headless, the page's pixels, and the game's own
// expectations from reference/ (made by zorv-web-reference).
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

const chromiumPath = process.env.ZORV_CHROMIUM ?? '/usr/bin/chromium';

// Playing into the sound server whose environment is given, where there is
// one: the browser is then not muted.
export function launch(sound = null, args = []) {
    return chromium.launch({
        executablePath: chromiumPath,
        args,
        ...(sound && { env: sound.env, ignoreDefaultArgs: ['--mute-audio'] }),
    });
}

// Chromium with a profile of its own in the folder, as a player's is.
export function launchPersistent(folder, args = []) {
    return chromium.launchPersistentContext(folder, { executablePath: chromiumPath, args });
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
        pixels[i] = ((rgba[p] << 16) | (rgba[p + 1] << 8) | rgba[p + 2]) >>> 0;
    }
    return { width: w, height: h, pixels };
}

// Enough of PNG for the browser's screenshots: 8-bit RGB or RGBA, not
// interlaced.
export function decodePng(png) {
    let at = 8;
    let w = 0,
        h = 0,
        type = 0;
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
                const pa = Math.abs(p - a),
                    pb = Math.abs(p - b),
                    pc = Math.abs(p - c);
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
    return grey < 32 && c === (grey | (grey << 8) | (grey << 16));
}

// The view moves by whole cells and eases to rest short of its target: a
// few cells either way covers every step the checks take.
const shiftReach = 160;
const sampleSpacing = 4;

function agreementAt(before, after, across, offset) {
    let same = 0,
        compared = 0;
    const dx = across ? offset : 0,
        dy = across ? 0 : offset;
    const mx = across ? shiftReach : 0,
        my = across ? 0 : shiftReach;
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

// ---- waiting ----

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
