// The web page as an app, in every engine whose browser has what a case
// checks: kept by its service worker for play with no network and replaced
// by a new build, falling back to the network whenever its cache cannot
// answer, its manifest and icons, a picture whose scale does not follow the
// status line, and the portal's zip unpacked and played. Each case serves
// its own folder; what the browser does on its own (a worker's install) is
// waited for in real time. Not part of the game.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { execFileSync } from 'node:child_process';
import { cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import * as E from './engines.mjs';
import { serveWithScripts } from './server.mjs';
import * as H from './shared.mjs';
import * as S from './support.mjs';
import * as Sound from './sound.mjs';

const site = join(S.buildDir, 'site');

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

// The folder served with the test's scripts in every page.
async function served(t, folder) {
    const server = await serveWithScripts({ folder, scripts: H.gameScripts() });
    t.after(() => server.close());
    return server;
}

// The site's files as its service worker lists them, and the name of the
// build's cache.
function workerOf(folder) {
    const text = readFileSync(join(folder, 'service-worker.js'), 'utf8');
    const files = JSON.parse(/const files = (\[[^\]]*\]);/.exec(text)[1].replaceAll("'", '"'));
    return { files, digest: /^const cacheName = `\$\{ourCaches\}([0-9a-f]+)`;$/m.exec(text)[1] };
}

// The build step that writes the service worker, run again on a folder.
function listAgain(folder) {
    execFileSync('cmake', [
        `-DSITE=${folder}`,
        `-DTEMPLATE=${join(S.root, 'src/web/site/service-worker.js')}`,
        '-P',
        join(S.root, 'tools/web/service-worker.cmake'),
    ]);
}

// The site's cache names, once the page's service worker controls it.
async function controlledBy(page) {
    await S.until(
        () => page.evaluate(() => !!navigator.serviceWorker?.controller),
        "the service worker's control",
    );
    return page.evaluate(() => caches.keys());
}

export function appCases(session) {
    const openAt = (t, address, options) => H.openGame(session, t, { address, ...options });

    test('after one visit the game plays with no network and no server: the title, a game and its music, all from the worker', async t => {
        const server = await served(t, S.buildDir);
        const page = await openAt(t, server.address());
        const [name] = await controlledBy(page);
        assert.match(name, new RegExp(`${workerOf(site).digest}$`));

        // Where the driver cannot take the browser offline, the stopped
        // server is the network that is gone.
        await page.setOffline?.(true);
        server.close();
        await H.reload(page);
        await H.runUntil(page, H.showsTitle, 'the title offline');
        await H.startSound(page);
        await page.press('a');
        await H.runUntil(page, H.showsHud, 'the HUD after a key offline');
        await page.runFor(100);
        await H.hearMore(page, Sound.rate / 2);
        await H.assertSoundExact(page);
        await H.assertNoProblems(page);
    });

    test('a new build: the next load fetches it, the load after runs it, and the old cache is gone', async t => {
        const folder = copyOfSite(t);
        const server = await served(t, folder);
        const page = await openAt(t, server.address());
        const [old] = await controlledBy(page);
        assert.equal(await page.title(), 'Phloxen Zorv');

        // The second build: one byte of the page changed, listed again.
        const pagePath = join(folder, 'site/index.html');
        writeFileSync(
            pagePath,
            readFileSync(pagePath, 'utf8').replace('<title>Phloxen Zorv', '<title>Phloxen Zorw'),
        );
        listAgain(join(folder, 'site'));
        const fresh = workerOf(join(folder, 'site')).digest;

        await H.reload(page);
        assert.equal(
            await page.title(),
            'Phloxen Zorv',
            'the next load already runs the new build',
        );
        const names = await S.until(async () => {
            const held = await page.evaluate(() => caches.keys());
            return held.length === 1 && held[0].endsWith(fresh) && held;
        }, "the new build's cache alone");
        assert.ok(!names.includes(old));

        const asked = server.logRequests();
        await H.reload(page);
        assert.equal(
            await page.title(),
            'Phloxen Zorw',
            'the load after does not run the new build',
        );
        // The browser's own check for a newer worker aside.
        assert.deepEqual(
            asked.filter(path => path !== '/site/service-worker.js'),
            [],
            'the server was asked for files the worker holds',
        );
        await H.runUntil(page, H.showsTitle, 'the title of the new build');
        await H.assertNoProblems(page);
    });

    // What the worker cannot answer from a whole build goes to the network
    // unchanged, and the page plays from there.
    const faults = [
        {
            name: 'a cache that the browser has emptied',
            spoil: page =>
                page.evaluate(async () => {
                    for (const n of await caches.keys()) await caches.delete(n);
                }),
        },
        {
            name: 'a cache that lost one file, as an interrupted install leaves it',
            spoil: page =>
                page.evaluate(async () => {
                    const cache = await caches.open((await caches.keys())[0]);
                    await cache.delete(new URL('phloxen-zorv.wasm', location.href).href);
                }),
        },
    ];
    for (const fault of faults) {
        test(`${fault.name} is not used: the page comes from the network and plays`, async t => {
            const server = await served(t, S.buildDir);
            const page = await openAt(t, server.address());
            await controlledBy(page);
            await fault.spoil(page);
            const asked = server.logRequests();
            await H.reload(page);
            for (const file of ['/site/', '/site/phloxen-zorv.js', '/site/phloxen-zorv.wasm'])
                assert.ok(asked.includes(file), `${file} not asked of the server`);
            await H.runUntil(page, H.showsTitle, 'the title from the network');
            await H.assertNoProblems(page);
        });
    }

    test('a worker whose install fails leaves no cache and no worker, and the page plays from the network', async t => {
        const folder = copyOfSite(t);
        rmSync(join(folder, 'site/icon-512.png'));
        const server = await served(t, folder);
        const asked = server.logRequests();
        const page = await openAt(t, server.address());
        await S.until(
            () => asked.includes('/site/icon-512.png'),
            'the install asking for the icon',
        );
        await S.until(
            () =>
                page.evaluate(
                    async () => (await navigator.serviceWorker.getRegistration()) === undefined,
                ),
            "the failed install's end",
        );
        assert.deepEqual(await page.evaluate(() => caches.keys()), []);
        await H.reload(page);
        assert.ok(!(await page.evaluate(() => !!navigator.serviceWorker.controller)));
        await H.runUntil(page, H.showsTitle, 'the title with no worker');
        // The missing icon is the manifest's, asked for by the install only.
        await H.assertNoProblems(page);
    });

    test("requests outside the build's list, inside the scope, outside it or to another origin, reach the network unchanged", async t => {
        const folder = copyOfSite(t);
        writeFileSync(join(folder, 'site/extra.txt'), 'inside');
        writeFileSync(join(folder, 'outside.txt'), 'outside');
        const server = await served(t, folder);
        const page = await openAt(t, server.address());
        const [name] = await controlledBy(page);
        const asked = server.logRequests();
        // A file of the build by its path, on another origin, whose answer
        // is opaque to the page: only the server sees that it was asked.
        const other = server.address('/site/icon-192.png', 'localhost');
        const bodies = await page.evaluate(
            async urls =>
                Promise.all(
                    urls.map(async u =>
                        (
                            await fetch(u, { mode: u.startsWith('http') ? 'no-cors' : 'cors' })
                        ).text(),
                    ),
                ),
            ['extra.txt', '../outside.txt', 'index.html?again', other],
        );
        assert.deepEqual(bodies.slice(0, 2), ['inside', 'outside']);
        assert.deepEqual(asked.sort(), [
            '/outside.txt',
            '/site/extra.txt',
            '/site/icon-192.png',
            '/site/index.html',
        ]);
        const held = await page.evaluate(
            async n => (await (await caches.open(n)).keys()).map(r => r.url),
            name,
        );
        const scope = server.address();
        assert.deepEqual(
            held.sort(),
            workerOf(join(folder, 'site'))
                .files.map(f => scope + f)
                .sort(),
        );
        await H.assertNoProblems(page);
    });

    test('over plain http from another host there is no worker, and the page plays as before with no error', async t => {
        const server = await served(t, S.buildDir);
        const page = await openAt(t, server.address('/site/', E.otherHost));
        assert.deepEqual(
            await page.evaluate(() => [isSecureContext, 'serviceWorker' in navigator]),
            [false, false],
        );
        await H.startInPlay(page);
        await H.assertNoProblems(page);
    });

    test('the picture keeps its scale when the status line empties after the first key, and the keys line stays in view', async t => {
        // Where the status line's height once decided between two scales.
        const viewport = { width: 1400, height: 1000 };
        const page = await H.openGame(session, t, { viewport });
        await H.runUntil(page, H.showsTitle, 'the title');
        assert.match(await page.textContent('#status'), /press any key/i);
        const first = await H.canvasBox(page);
        await page.press('a');
        await H.runUntil(page, H.showsHud, 'the HUD');
        // The line empties once the browser's sound has started, in real time.
        await S.until(
            async () => (await page.textContent('#status')) === '',
            'the status line emptied',
        );
        // A layout that followed the status line would show in the next frame.
        await new Promise(resolve => setTimeout(resolve, 200));
        assert.deepEqual(await H.canvasBox(page), first);
        const keys = await page.evaluate(() => {
            const r = document.getElementById('keys').getBoundingClientRect();
            const canvas = document.getElementById('canvas').getBoundingClientRect();
            return { top: r.top, bottom: r.bottom, canvasBottom: canvas.bottom };
        });
        assert.ok(
            keys.bottom <= viewport.height && keys.top >= keys.canvasBottom,
            JSON.stringify(keys),
        );
        await H.assertNoProblems(page);
    });

    test(
        'Chromium finds the page installable, and its manifest free of errors',
        { skip: E.cannot(session.engineName, 'installability') },
        async t => {
            const server = await served(t, S.buildDir);
            const found = await session.engine.installability(server.address());
            assert.deepEqual(found.errors, []);
            assert.deepEqual(found.manifestErrors, []);
            assert.equal(found.manifest, server.address('/site/manifest.webmanifest'));
        },
    );

    test("the manifest names the game, its scope and colours, its icons load at their sizes, and the large one is the figure's icon art", async t => {
        const page = await H.openGame(session, t);
        const url = await page.evaluate(() => document.querySelector('link[rel=manifest]').href);
        const manifest = await (await fetch(url)).json();
        const scope = session.server.address();
        assert.deepEqual([manifest.name, manifest.short_name], ['Phloxen Zorv', 'Zorv']);
        assert.deepEqual(
            [new URL(manifest.start_url, url).href, new URL(manifest.scope, url).href],
            [scope, scope],
        );
        assert.deepEqual([manifest.background_color, manifest.theme_color], ['#000000', '#000000']);
        assert.deepEqual(manifest.icons.map(i => i.sizes).sort(), ['192x192', '512x512', 'any']);
        for (const icon of manifest.icons) {
            // Its pixels' digest, which every driver brings back whole.
            const seen = await page.evaluate(async src => {
                const image = new Image();
                image.src = src;
                await image.decode();
                const canvas = new OffscreenCanvas(image.naturalWidth, image.naturalHeight);
                const context = canvas.getContext('2d');
                context.drawImage(image, 0, 0);
                const data = context.getImageData(0, 0, canvas.width, canvas.height).data;
                const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', data));
                return {
                    width: image.naturalWidth,
                    height: image.naturalHeight,
                    digest: Array.from(digest, b => b.toString(16).padStart(2, '0')).join(''),
                };
            }, new URL(icon.src, url).href);
            if (icon.sizes !== 'any')
                assert.equal(`${seen.width}x${seen.height}`, icon.sizes, icon.src);
            if (icon.sizes === '512x512') {
                const art = createHash('sha256')
                    .update(readFileSync(join(S.buildDir, 'tools/icon-512.rgba')))
                    .digest('hex');
                assert.equal(seen.digest, art, 'the 512 px icon is not the icon art');
            }
        }
        await H.assertNoProblems(page);
    });

    test("the portal's zip, unpacked and served from its root, plays its title", async t => {
        const folder = scratch(t);
        execFileSync('python3', [
            '-m',
            'zipfile',
            '-e',
            join(S.buildDir, 'phloxen-zorv-web.zip'),
            folder,
        ]);
        const server = await served(t, folder);
        const page = await openAt(t, server.address('/'));
        await H.runUntil(page, H.showsTitle, 'the title from the zip');
        await controlledBy(page);
        await H.assertNoProblems(page);
    });
}
