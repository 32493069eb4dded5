// The site's service worker: keeps one build of the site in a cache named
// after its content, answers the page's requests for those files from it so
// that the game starts with no network, and hands over to a new build as
// soon as that one is wholly stored. Whatever it cannot answer from a
// complete cache goes to the network unchanged. The build writes the list
// of files and the digest in.
'use strict';

// One string, so that the template is JavaScript as it stands: the build
// writes in the names and the quotes between them.
const files = ['@ZORV_WORKER_FILES@'];
// The scope and the digest in the name: two copies of the game in two
// folders of one origin keep apart, and each build is a cache of its own.
const ourCaches = `phloxen-zorv ${self.registration.scope} `;
const cacheName = `${ourCaches}@ZORV_WORKER_DIGEST@`;
const urls = files
    .map(file => new URL(file, self.location).href)
    .filter(url => url.startsWith(self.registration.scope));
const pageUrl = new URL('index.html', self.location).href;

// All or nothing: a build that cannot be stored whole leaves no cache, and
// the worker is not installed.
async function storeBuild() {
    const cache = await caches.open(cacheName);
    try {
        // From the server itself, past the browser's HTTP cache, so that a
        // new build never stores a file of the old one.
        await cache.addAll(urls.map(url => new Request(url, { cache: 'no-cache' })));
    } catch (error) {
        await caches.delete(cacheName);
        throw error;
    }
}

self.addEventListener('install', event => {
    event.waitUntil(storeBuild().then(() => self.skipWaiting()));
});

self.addEventListener('activate', event => {
    event.waitUntil(
        (async () => {
            for (const name of await caches.keys())
                if (name.startsWith(ourCaches) && name !== cacheName) await caches.delete(name);
            await self.clients.claim();
        })(),
    );
});

// The cached URL that answers the request, or null for one that is not ours.
function storedUrlOf(request) {
    if (request.method !== 'GET') return null;
    const url = new URL(request.url);
    url.hash = '';
    const href = url.href === self.registration.scope ? pageUrl : url.href;
    return urls.includes(href) ? href : null;
}

// The cache only while it holds the whole build: one that the browser has
// emptied, or that lost a file, is not mixed with the network's files.
async function completeCache() {
    if (!(await caches.has(cacheName))) return null;
    const cache = await caches.open(cacheName);
    const held = new Set((await cache.keys()).map(request => request.url));
    return urls.every(url => held.has(url)) ? cache : null;
}

async function answer(stored, request) {
    try {
        const cache = await completeCache();
        const response = cache && (await cache.match(stored));
        if (response) return response;
    } catch {
        // The network below.
    }
    return fetch(request);
}

self.addEventListener('fetch', event => {
    const stored = storedUrlOf(event.request);
    if (stored !== null) event.respondWith(answer(stored, event.request));
});
