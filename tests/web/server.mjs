// The test's server: the game's files as the game's own server gives them,
// with the test's scripts at the top of every page's head, the page's
// scripts running after them; and answers of the test's own for the
// faults it puts the page through. None of the drivers gives every engine
// init scripts and request routing, so the server does both. Not part of
// the game.
import { createServer } from 'node:http';
import * as S from './support.mjs';

// Serves folder (the whole build by default, so that the page is reached
// from a subfolder as a player's server may put it). Every page gets
// scripts; /site/?init=N gets the scripts given to pageWith instead.
export async function serveWithScripts({ folder = S.buildDir, scripts = [] } = {}) {
    const game = await S.serve(folder);
    const pages = new Map();
    const answers = new Map();
    let next = 1;
    const server = createServer(async (request, response) => {
        const url = new URL(request.url, 'http://x');
        const fixed = answers.get(url.pathname);
        if (fixed) {
            response.writeHead(fixed.status, fixed.type ? { 'content-type': fixed.type } : {});
            response.end(fixed.body ?? '');
            return;
        }
        // A page that outlives its case may still ask once the game's
        // server has stopped: the connection then ends, as the server's own
        // would.
        const got = await fetch(S.addressOf(game, url.pathname), {
            headers: { 'if-none-match': request.headers['if-none-match'] ?? '' },
        }).catch(() => null);
        if (!got) {
            response.destroy();
            return;
        }
        const headers = Object.fromEntries(got.headers);
        delete headers['content-length'];
        delete headers['content-encoding'];
        let body = Buffer.from(await got.arrayBuffer());
        const init = pages.get(url.searchParams.get('init')) ?? scripts;
        if (init.length && got.status === 200 && /text\/html/.test(headers['content-type'] ?? '')) {
            body = Buffer.from(body.toString('utf8').replace('<head>', `<head>\n${tagsOf(init)}`));
            delete headers.etag;
        }
        response.writeHead(got.status, headers);
        response.end(body);
    });
    await new Promise(resolve => server.listen(0, '127.0.0.1', resolve));
    const port = () => server.address().port;
    return {
        // The address of path on this server, by the host given.
        address: (path = '/site/', host = '127.0.0.1') => `http://${host}:${port()}${path}`,
        // The address of the page with these scripts instead.
        pageWith(list) {
            const key = String(next++);
            pages.set(key, list);
            return `http://127.0.0.1:${port()}/site/?init=${key}`;
        },
        // The test's own answer for path, until the returned function is
        // called: { status, type, body }.
        answer(path, reply) {
            answers.set(path, reply);
            return () => answers.delete(path);
        },
        // Every path asked for, in order, from now on.
        logRequests: () => S.logRequests(server),
        close() {
            S.stopServer(server);
            S.stopServer(game);
        },
    };
}

// Each script is [function, argument] or [source text], called with its
// argument.
function tagsOf(list) {
    return list
        .map(([f, arg]) => `<script>(${f})(${JSON.stringify(arg ?? null)});</script>`)
        .join('\n');
}
