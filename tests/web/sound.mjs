// The browser test's ears: a PulseAudio server with a null sink that stands
// in for the sound card, a recording of everything the browser plays into
// it, and the check that a recording is exactly what the page's own audio
// processor makes from what the page told it. Nothing in the page can be
// late for the recording: the sound server takes the samples as the
// browser's audio thread hands them over. Not part of the game.
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { runInNewContext } from 'node:vm';
import { buildDir, musicOf } from './support.mjs';

export const rate = 44100;
const sink = 'zorv';
const quantum = 128;

// ---- the sound card ----

async function waitFor(done, what, ms = 10000) {
    for (let waited = 0; waited < ms; waited += 20) {
        if (done()) return;
        await new Promise(resolve => setTimeout(resolve, 20));
    }
    throw new Error(`${what}: not within ${ms} ms`);
}

// A private sound server, in a folder of its own so that it meets no other
// on the machine. env is what a program needs to play into it.
export async function startSoundServer() {
    const home = mkdtempSync(join(tmpdir(), 'zorv-sound-'));
    const env = { ...process.env, HOME: home, XDG_RUNTIME_DIR: home,
                  PULSE_SERVER: `unix:${home}/pulse/native` };
    const server = spawn('pulseaudio', ['-n', '--daemonize=no', '--exit-idle-time=-1',
        '--log-target=stderr', '--log-level=error',
        `--load=module-null-sink sink_name=${sink} rate=${rate} channels=1 format=s16le norewinds=1`,
        '--load=module-native-protocol-unix'], { env, stdio: ['ignore', 'ignore', 'pipe'] });
    let log = '';
    server.stderr.on('data', d => { log += d; });
    let ended = false;
    server.on('exit', () => { ended = true; });
    await waitFor(() => ended || existsSync(`${home}/pulse/pid`), 'the sound server');
    if (ended) throw new Error(`the sound server did not start: ${log}`);
    return {
        env,
        async stop() {
            if (!ended) {
                server.kill('SIGTERM');
                await waitFor(() => ended, 'the sound server\'s end');
            }
            rmSync(home, { recursive: true, force: true });
        },
    };
}

// Records the sink from now on, as the game's signed 16-bit samples. The
// recording begins once the server sends its first block, so nothing played
// after listen returns is missed.
export async function listen(server) {
    const recorder = spawn('parec', [`--device=${sink}.monitor`, '--format=s16le', `--rate=${rate}`,
        '--channels=1', '--latency-msec=10'], { env: server.env, stdio: ['ignore', 'pipe', 'inherit'] });
    const chunks = [];
    let bytes = 0;
    recorder.stdout.on('data', chunk => { chunks.push(chunk); bytes += chunk.length; });
    let ended = false;
    recorder.on('exit', () => { ended = true; });
    await waitFor(() => bytes > 0 || ended, 'the recorder');
    return {
        samples() {
            const all = Buffer.concat(chunks);
            return new Int16Array(all.buffer, all.byteOffset, all.length >> 1);
        },
        async stop() {
            if (ended) return;
            recorder.kill('SIGTERM');
            await waitFor(() => ended, 'the recorder\'s end');
        },
    };
}

// The recording from its first sound on: the silence before the page's
// sound starts is the sink's, not the page's.
export function fromFirstSound(samples) {
    const first = samples.findIndex(s => s !== 0);
    return first < 0 ? new Int16Array(0) : samples.subarray(first);
}

// Real time for the sound, which the browser's audio thread plays: waits
// until the recording holds this much after its first sound.
export async function soundFor(recorder, samples, ms = 15000) {
    let heard = 0;
    for (let waited = 0; waited <= ms; waited += 50) {
        heard = fromFirstSound(recorder.samples()).length;
        if (heard >= samples) return;
        await new Promise(resolve => setTimeout(resolve, 50));
    }
    throw new Error(`only ${heard} samples of sound in ${ms} ms`);
}

// ---- what the page tells its audio processor ----

// The test's init script: keeps a copy of what the page starts its audio
// worklet with and of every change it sends it, in order. The page knows
// nothing of it.
export function watchSound() {
    const told = { start: null, changes: [] };
    window.zorvTestSound = told;
    const Node = window.AudioWorkletNode;
    if (!Node) return;
    const copy = change => ({ ...change, noise: change.noise && change.noise.slice(),
                              effects: change.effects && Array.from(change.effects) });
    // WebKit may drop a port's script object while nothing holds it and
    // make a fresh one, without the watcher, for the page's next message.
    const ports = [];
    told.ports = () => ports.length;
    window.AudioWorkletNode = class extends Node {
        constructor(context, name, options) {
            super(context, name, options);
            told.start = copy(options.processorOptions.start);
            const port = this.port;
            ports.push(port);
            const post = port.postMessage.bind(port);
            port.postMessage = (change, transfer) => {
                told.changes.push(copy(change));
                post(change, transfer);
            };
        }
    };
}

// What the page told its processor, brought over from the page.
export async function toldOf(page) {
    const told = await page.evaluate(() => {
        const t = window.zorvTestSound;
        const base64 = bytes => {
            if (bytes.toBase64) return bytes.toBase64();
            let text = '';
            for (let i = 0; i < bytes.length; i += 0x8000)
                text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
            return btoa(text);
        };
        const pack = c => c && { ...c, noise: c.noise && base64(new Uint8Array(c.noise.buffer)) };
        return { start: pack(t.start), changes: t.changes.map(pack) };
    });
    const unpack = c => {
        if (!c?.noise) return c;
        const bytes = Buffer.from(c.noise, 'base64');
        return { ...c, noise: new Int16Array(bytes.buffer, bytes.byteOffset, bytes.length >> 1) };
    };
    return { start: unpack(told.start), changes: told.changes.map(unpack) };
}

// ---- the page's own processor, run here ----

const workletSource = readFileSync(join(buildDir, 'site/synth-worklet.js'), 'utf8');
const synthModule = new WebAssembly.Module(readFileSync(join(buildDir, 'site/synth.wasm')));

// The page's processor script in a scope like the worklet's, with the
// page's module and starting values: what the browser's audio thread runs.
export function processorFrom(start) {
    let Processor = null;
    runInNewContext(workletSource, {
        AudioWorkletProcessor: class { constructor() { this.port = {}; } },
        registerProcessor: (name, processor) => { Processor = processor; },
        sampleRate: rate,
        WebAssembly,
    });
    const processor = new Processor({ processorOptions: { module: synthModule, rate, start } });
    const memory = new Uint8Array(processor.synth.memory.buffer);
    const out = new Float32Array(quantum);
    return {
        // The next quantum, after the changes, as 16-bit samples.
        quantum(changes) {
            for (const change of changes) processor.port.onmessage({ data: change });
            processor.process([], [[out]]);
            return Int16Array.from(out, v => Math.round(v * 32768));
        },
        save: () => memory.slice(),
        restore: saved => memory.set(saved),
    };
}

// At most this many changes reach the processor between two quanta; the page
// sends at most one change an animation frame.
const changesPerQuantum = 6;
// Ways of having applied the changes so far that all explain the recording.
const widestSearch = 16;

// Whether the recording is exactly the processor's output for the changes
// the page sent, applied in order, each at the start of some quantum, from
// the first sample heard on: one unbroken stretch of the synthesiser's
// output with no sample repeated, dropped or foreign. The browser may lose
// the first samples before its output starts, so where the recording begins
// on the sample clock is found from its first stretch, which the test makes
// before it changes anything. Returns { clock: the sample clock of the
// first sample heard, appliedAt: the sample clock of the quantum at which
// each change applied, for those applied by the end }, or { wrong: what
// does not match }.
export function explain(samples, told) {
    const heard = fromFirstSound(samples);
    if (heard.length < 4 * quantum) return { wrong: 'too little sound to check' };
    if (!told.start) return { wrong: 'the page started no audio worklet' };
    const clock = startOnClock(processorFrom(told.start), heard);
    if (clock < 0) return { wrong: 'the first sound heard is none of the processor\'s first second' };

    // Up to the quantum of the first sample heard, nothing has changed.
    const model = processorFrom(told.start);
    const first = clock - clock % quantum;
    for (let at = 0; at < first; at += quantum) model.quantum([]);
    let ways = [{ appliedAt: [], saved: model.save() }];
    const end = clock + heard.length;
    for (let at = first; at + quantum <= end; at += quantum) {
        const next = new Map();
        let closest = null;
        for (const way of ways) {
            const before = way.appliedAt.length;
            const most = Math.min(changesPerQuantum, told.changes.length - before);
            for (let k = 0; k <= most; k++) {
                const applied = before + k;
                if (next.has(applied)) continue;
                model.restore(way.saved);
                const made = model.quantum(told.changes.slice(before, applied));
                const wrong = wrongSamples(made, heard, at - clock);
                if (wrong.length === 0)
                    next.set(applied, { appliedAt: way.appliedAt.concat(Array(k).fill(at)), saved: model.save() });
                else if (!closest || wrong.length < closest.wrong.length) closest = { applied, wrong };
            }
        }
        if (next.size === 0) {
            const first = closest.wrong[0];
            return { wrong: `sample ${first.at} of the sound heard (clock ${first.at + clock}) is ` +
                `${first.heard}, where the processor makes ${first.made} after ${closest.applied} of ` +
                `${told.changes.length} changes; ${closest.wrong.length} of its quantum differ` };
        }
        ways = [...next].sort((a, b) => a[0] - b[0]).slice(0, widestSearch).map(([, way]) => way);
    }
    return { clock, appliedAt: ways.at(-1).appliedAt };
}

function wrongSamples(made, heard, from) {
    const wrong = [];
    for (let i = 0; i < made.length; i++) {
        const at = from + i;
        if (at >= 0 && at < heard.length && heard[at] !== made[i]) wrong.push({ at, heard: heard[at], made: made[i] });
    }
    return wrong;
}

// The sample clock of the first sample heard: the processor's first second,
// with nothing changed, searched for the recording's first stretch.
function startOnClock(processor, heard) {
    const made = new Int16Array(rate + 2 * quantum);
    for (let at = 0; at + quantum <= made.length; at += quantum) made.set(processor.quantum([]), at);
    const stretch = 4 * quantum;
    for (let clock = 0; clock + stretch <= made.length; clock++) {
        let same = true;
        for (let i = 0; i < stretch && same; i++) same = heard[i] === made[clock + i];
        if (same) return clock;
    }
    return -1;
}

// explain for a page of the test: what its recorder heard against what the
// page told its processor.
export async function explainPage(page) {
    return explain(page.recorder.samples(), await toldOf(page));
}

// The longest run of silence in the sound heard from a point on.
export function longestSilence(heard, from) {
    let longest = 0, run = 0;
    for (let i = from; i < heard.length; i++) {
        run = heard[i] === 0 ? run + 1 : 0;
        longest = Math.max(longest, run);
    }
    return longest;
}

// Whether the sound heard holds exactly the synthesiser's music of the world
// over [from, from + count) of the recording, given the sample clock of its
// first sample: for the checks that the music changed where it should.
export function playsMusic(heard, clock, from, count, world) {
    const music = musicOf(world);
    if (from + count > heard.length || clock + from + count > music.length) return false;
    for (let i = from; i < from + count; i++) if (heard[i] !== music[clock + i]) return false;
    return true;
}
