// The web page as an app, in Debian's headless Chromium: installable, kept
// by its service worker for play with no network and replaced by a new
// build, falling back to the network whenever its cache cannot answer, a
// picture whose scale does not follow the status line, and the portal's zip
// unpacked and played. The page's clock is the test's, as in the browser
// test; what the browser does on its own (a worker's install) is waited
// for in real time.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium } from 'playwright-core';
import * as S from './support.mjs';
import * as Sound from './sound.mjs';

const titleLayer = S.layer('title');
const hudLayer = S.layer('hud');
const showsTitle = p => S.pixelsDifferentFrom(p, titleLayer) === 0;
const showsHud = p => S.pixelsDifferentFrom(p, hudLayer) === 0;
const site = join(S.buildDir, 'site');
let browser;
let soundServer;

before(async () => {
    soundServer = await Sound.startSoundServer();
    browser = await S.launch(soundServer);
});

after(async () => {
    await browser?.close();
    await soundServer?.stop();
});

// A folder of the test's own, removed after it.
function scratch(t) {
    const folder = mkdtempSync(join(tmpdir(), 'zorv-app-'));
    t.after(() => rmSync(folder, { recursive: true, force: true }));
    return folder;
}

// A copy of the site in site/ of a scratch folder, so the test may change it.
function copyOfSite(t) {
    const folder = scratch(t);
    cpSync(site, join(folder, 'site'), { recursive: true });
    return folder;
}

async function served(t, folder) {
    const server = await S.serve(folder);
    t.after(() => S.stopServer(server));
    return server;
}

async function contextFor(t, options = {}) {
    const context = await browser.newContext({ viewport: { width: 1000, height: 640 }, ...options });
    t.after(() => context.close());
    return context;
}

// The site's files as its service worker lists them, and the name of the
// build's cache.
function workerOf(folder) {
    const text = readFileSync(join(folder, 'service-worker.js'), 'utf8');
    const files = JSON.parse(/const files = (\[[^\]]*\]);/.exec(text)[1].replaceAll('\'', '"'));
    return { files, digest: /^const cacheName = `\$\{ourCaches\}([0-9a-f]+)`;$/m.exec(text)[1] };
}

// The build step that writes the service worker, run again on a folder.
function listAgain(folder) {
    execFileSync('cmake', [`-DSITE=${folder}`, `-DTEMPLATE=${join(S.root, 'src/web/site/service-worker.js')}`,
        '-P', join(S.root, 'tools/web/service-worker.cmake')]);
}

async function reload(page) {
    page.responses.length = 0;
    await page.reload();
    await S.gameStarted(page);
}

const canvasBox = page => page.evaluate(() => {
    const r = document.getElementById('canvas').getBoundingClientRect();
    return { width: r.width, height: r.height };
});

test('after one visit the game plays with no network and no server: the title, a game and its music, all from the worker', async t => {
    const server = await served(t, S.buildDir);
    const context = await contextFor(t);
    const page = await S.openIn(context, S.addressOf(server), [Sound.watchSound]);
    const [name] = await S.controlledBy(page);
    assert.match(name, new RegExp(`${workerOf(site).digest}$`));

    const origin = new URL(S.addressOf(server)).origin;
    await context.setOffline(true);
    S.stopServer(server);
    const recorder = await Sound.listen(soundServer);
    t.after(() => recorder.stop());
    await reload(page);
    await S.runUntil(page, showsTitle, 'the title offline');
    // A click starts the sound, which is heard before the game changes it.
    await page.mouse.click(1, 1);
    await Sound.soundFor(recorder, Sound.rate / 4);
    await page.keyboard.press('a');
    await S.runUntil(page, showsHud, 'the HUD after a key offline');
    await page.clock.runFor(100);
    await Sound.soundFor(recorder, Sound.rate);
    const heard = Sound.explain(recorder.samples(), await Sound.toldOf(page));
    assert.equal(heard.wrong, undefined, heard.wrong);
    assert.ok(page.responses.length > 0);
    assert.deepEqual(page.responses.filter(r => !r.worker || !r.url.startsWith(`${origin}/site/`)), [],
        'a response came from elsewhere than the worker\'s cache');
    assert.deepEqual(page.problems, []);
});

test('a new build: the next load fetches it, the load after runs it, and the old cache is gone', async t => {
    const folder = copyOfSite(t);
    const server = await served(t, folder);
    const context = await contextFor(t);
    const page = await S.openIn(context, S.addressOf(server));
    const [old] = await S.controlledBy(page);
    assert.equal(await page.title(), 'Phloxen Zorv');

    // The second build: one byte of the page changed, listed again.
    const pagePath = join(folder, 'site/index.html');
    writeFileSync(pagePath, readFileSync(pagePath, 'utf8').replace('<title>Phloxen Zorv', '<title>Phloxen Zorw'));
    listAgain(join(folder, 'site'));
    const fresh = workerOf(join(folder, 'site')).digest;

    await reload(page);
    assert.equal(await page.title(), 'Phloxen Zorv', 'the next load already runs the new build');
    const names = await S.until(async () => {
        const held = await page.evaluate(() => caches.keys());
        return held.length === 1 && held[0].endsWith(fresh) && held;
    }, 'the new build\'s cache alone');
    assert.ok(!names.includes(old));

    await reload(page);
    assert.equal(await page.title(), 'Phloxen Zorw', 'the load after does not run the new build');
    assert.ok(page.responses.every(r => r.worker));
    await S.runUntil(page, showsTitle, 'the title of the new build');
    assert.deepEqual(page.problems, []);
});

// What the worker cannot answer from a whole build goes to the network
// unchanged, and the page plays from there.
const faults = [
    {
        name: 'a cache that the browser has emptied',
        spoil: page => page.evaluate(async () => { for (const n of await caches.keys()) await caches.delete(n); }),
    },
    {
        name: 'a cache that lost one file, as an interrupted install leaves it',
        spoil: page => page.evaluate(async () => {
            const cache = await caches.open((await caches.keys())[0]);
            await cache.delete(new URL('phloxen-zorv.wasm', location.href).href);
        }),
    },
];
for (const fault of faults) {
    test(`${fault.name} is not used: the page comes from the network and plays`, async t => {
        const server = await served(t, S.buildDir);
        const context = await contextFor(t);
        const page = await S.openIn(context, S.addressOf(server));
        await S.controlledBy(page);
        await fault.spoil(page);
        const asked = S.logRequests(server);
        await reload(page);
        for (const file of ['/site/', '/site/phloxen-zorv.js', '/site/phloxen-zorv.wasm'])
            assert.ok(asked.includes(file), `${file} not asked of the server`);
        await S.runUntil(page, showsTitle, 'the title from the network');
        assert.deepEqual(page.problems, []);
    });
}

test('a worker whose install fails leaves no cache and no worker, and the page plays from the network', async t => {
    const folder = copyOfSite(t);
    rmSync(join(folder, 'site/icon-512.png'));
    const server = await served(t, folder);
    const asked = S.logRequests(server);
    const context = await contextFor(t);
    const page = await S.openIn(context, S.addressOf(server));
    await S.until(() => asked.includes('/site/icon-512.png'), 'the install asking for the icon');
    await S.until(() => page.evaluate(async () =>
        (await navigator.serviceWorker.getRegistration()) === undefined), 'the failed install\'s end');
    assert.deepEqual(await page.evaluate(() => caches.keys()), []);
    await reload(page);
    assert.ok(!(await page.evaluate(() => !!navigator.serviceWorker.controller)));
    await S.runUntil(page, showsTitle, 'the title with no worker');
    // The missing icon is the manifest's, asked for by the install only.
    assert.deepEqual(page.problems, []);
});

test('requests outside the build\'s list, inside the scope, outside it or to another origin, reach the network unchanged', async t => {
    const folder = copyOfSite(t);
    writeFileSync(join(folder, 'site/extra.txt'), 'inside');
    writeFileSync(join(folder, 'outside.txt'), 'outside');
    const server = await served(t, folder);
    const context = await contextFor(t);
    const page = await S.openIn(context, S.addressOf(server));
    const [name] = await S.controlledBy(page);
    const asked = S.logRequests(server);
    // A file of the build by its path, on another origin.
    const other = `http://localhost:${server.address().port}/site/icon-192.png`;
    // The other origin's answer is opaque to the page: only the server
    // sees that it was asked.
    const bodies = await page.evaluate(async urls => Promise.all(urls.map(async u =>
        (await fetch(u, { mode: u.startsWith('http') ? 'no-cors' : 'cors' })).text())),
    ['extra.txt', '../outside.txt', 'index.html?again', other]);
    assert.deepEqual(bodies.slice(0, 2), ['inside', 'outside']);
    assert.deepEqual(asked.sort(), ['/outside.txt', '/site/extra.txt', '/site/icon-192.png', '/site/index.html']);
    const held = await page.evaluate(async n => (await (await caches.open(n)).keys()).map(r => r.url), name);
    const scope = S.addressOf(server);
    assert.deepEqual(held.sort(), workerOf(join(folder, 'site')).files.map(f => scope + f).sort());
    assert.deepEqual(page.problems, []);
});

test('over plain http from another host there is no worker, and the page plays as before with no error', async t => {
    const server = await served(t, S.buildDir);
    const remote = await chromium.launch({ executablePath: process.env.ZORV_CHROMIUM ?? '/usr/bin/chromium',
        args: ['--host-resolver-rules=MAP zorv.example 127.0.0.1'] });
    t.after(() => remote.close());
    const context = await remote.newContext();
    const page = await S.openIn(context, `http://zorv.example:${server.address().port}/site/`);
    assert.deepEqual(await page.evaluate(() => [isSecureContext, 'serviceWorker' in navigator]), [false, false]);
    await S.runUntil(page, showsTitle, 'the title over plain http');
    await page.keyboard.press('a');
    await S.runUntil(page, showsHud, 'the HUD over plain http');
    assert.deepEqual(page.problems, []);
});

test('the picture keeps its scale when the status line empties after the first key, and the keys line stays in view', async t => {
    // Where the status line's height once decided between two scales.
    const viewport = { width: 1400, height: 1000 };
    const server = await served(t, S.buildDir);
    const page = await S.openIn(await contextFor(t, { viewport }), S.addressOf(server));
    await S.runUntil(page, showsTitle, 'the title');
    assert.match(await page.textContent('#status'), /press any key/i);
    const first = await canvasBox(page);
    await page.keyboard.press('a');
    await S.runUntil(page, showsHud, 'the HUD');
    // The line empties once the browser's sound has started, in real time.
    await S.until(async () => await page.textContent('#status') === '', 'the status line emptied');
    // A layout that followed the status line would show in the next frame.
    await page.waitForTimeout(200);
    assert.deepEqual(await canvasBox(page), first);
    const keys = await page.evaluate(() => {
        const r = document.getElementById('keys').getBoundingClientRect();
        const canvas = document.getElementById('canvas').getBoundingClientRect();
        return { top: r.top, bottom: r.bottom, canvasBottom: canvas.bottom };
    });
    assert.ok(keys.bottom <= viewport.height && keys.top >= keys.canvasBottom, JSON.stringify(keys));
    assert.deepEqual(page.problems, []);
});

test('Chromium finds the page installable; the manifest\'s icons load at their sizes, and the large one is the figure\'s icon art', async t => {
    const server = await served(t, S.buildDir);
    const profile = scratch(t);
    const context = await chromium.launchPersistentContext(profile,
        { executablePath: process.env.ZORV_CHROMIUM ?? '/usr/bin/chromium' });
    t.after(() => context.close());
    const page = await context.newPage();
    await page.goto(S.addressOf(server));
    await page.evaluate(() => navigator.serviceWorker.ready);
    const cdp = await context.newCDPSession(page);
    assert.deepEqual((await cdp.send('Page.getInstallabilityErrors')).installabilityErrors, []);
    const { url, errors } = await cdp.send('Page.getAppManifest');
    assert.deepEqual(errors, []);

    const manifest = await (await page.request.get(url)).json();
    const scope = S.addressOf(server);
    assert.deepEqual([manifest.name, manifest.short_name], ['Phloxen Zorv', 'Zorv']);
    assert.deepEqual([new URL(manifest.start_url, url).href, new URL(manifest.scope, url).href], [scope, scope]);
    assert.deepEqual([manifest.background_color, manifest.theme_color], ['#000000', '#000000']);
    assert.deepEqual(manifest.icons.map(i => i.sizes).sort(), ['192x192', '512x512', 'any']);
    for (const icon of manifest.icons) {
        const seen = await page.evaluate(async src => {
            const image = new Image();
            image.src = src;
            await image.decode();
            const canvas = new OffscreenCanvas(image.naturalWidth, image.naturalHeight);
            const context = canvas.getContext('2d');
            context.drawImage(image, 0, 0);
            const data = context.getImageData(0, 0, canvas.width, canvas.height).data;
            return { width: image.naturalWidth, height: image.naturalHeight,
                     rgba: new Uint8Array(data.buffer).toBase64() };
        }, new URL(icon.src, url).href);
        if (icon.sizes !== 'any') assert.equal(`${seen.width}x${seen.height}`, icon.sizes, icon.src);
        if (icon.sizes === '512x512') {
            const art = readFileSync(join(S.buildDir, 'tools/icon-512.rgba'));
            assert.ok(Buffer.from(seen.rgba, 'base64').equals(art), 'the 512 px icon is not the icon art');
        }
    }
});

test('the portal\'s zip, unpacked and served from its root, plays its title', async t => {
    const folder = scratch(t);
    execFileSync('python3', ['-m', 'zipfile', '-e', join(S.buildDir, 'phloxen-zorv-web.zip'), folder]);
    const server = await served(t, folder);
    const page = await S.openIn(await contextFor(t), S.addressOf(server, '/'));
    await S.runUntil(page, showsTitle, 'the title from the zip');
    await S.controlledBy(page);
    assert.deepEqual(page.problems, []);
});
