// A static file server for the web page, on 127.0.0.1 only: the play
// command serves build/web/site/ with it, and the browser test the whole
// build folder (so the page is reached from a subfolder).
//
//     node scripts/serve-web.mjs FOLDER [FIRST-PORT]
//
// Takes the first free port from FIRST-PORT on and prints the address.
import { createHash } from 'node:crypto';
import { createServer } from 'node:http';
import { readFile, stat } from 'node:fs/promises';
import { extname, join, normalize, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';

const types = {
    '.html': 'text/html; charset=utf-8',
    '.js': 'text/javascript',
    '.wasm': 'application/wasm',
    '.svg': 'image/svg+xml',
    '.png': 'image/png',
    '.webmanifest': 'application/manifest+json',
};

async function answer(folder, request, response) {
    const path = normalize(decodeURIComponent(new URL(request.url, 'http://localhost').pathname));
    let file = join(folder, path);
    try {
        if ((await stat(file)).isDirectory()) file = join(file, 'index.html');
        const body = await readFile(file);
        // A tag of the content, and the browser asks again each time: a new
        // build is seen at once, and the service worker's check of a file
        // that has not changed costs no download.
        const tag = `"${createHash('sha256').update(body).digest('base64url')}"`;
        const headers = { etag: tag, 'cache-control': 'no-cache' };
        if (request.headers['if-none-match'] === tag) {
            response.writeHead(304, headers);
            response.end();
            return;
        }
        headers['content-type'] = types[extname(file)] ?? 'application/octet-stream';
        response.writeHead(200, headers);
        response.end(body);
    } catch {
        response.writeHead(404);
        response.end();
    }
}

// Listens on the port, or on the next one up while ports are taken; port 0
// takes whatever port the system gives.
export function serveFolder(folder, port = 0) {
    const root = resolve(folder);
    const server = createServer((request, response) => answer(root, request, response));
    return new Promise((done, fail) => {
        server.on('error', error => {
            if (error.code !== 'EADDRINUSE' || port === 0 || port >= 65535) return fail(error);
            server.listen(++port, '127.0.0.1');
        });
        server.on('listening', () => done(server));
        server.listen(port, '127.0.0.1');
    });
}

if (import.meta.url === pathToFileURL(process.argv[1]).href) {
    const [folder, first = '8000'] = process.argv.slice(2);
    if (!folder) {
        console.error('usage: node scripts/serve-web.mjs FOLDER [FIRST-PORT]');
        process.exit(2);
    }
    const server = await serveFolder(folder, Number(first));
    console.log(
        `Phloxen Zorv is served at http://127.0.0.1:${server.address().port}/ (Ctrl+C stops it)`,
    );
}
