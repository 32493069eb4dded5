// The browser test's ears: a PulseAudio server with a null sink that stands
// in for the sound card, a recording of everything the browser plays into
// it, and the check that a recording is exactly what the page's own audio
// processor makes from what the page told it. Nothing in the page can be
// late for the recording: the sound server takes the samples as the
// browser's audio thread hands them over. Not part of the game.
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { processorFrom, quantum, rate } from './processor.mjs';
import { musicOf } from './support.mjs';

export { processorFrom, quantum, rate };

const sink = 'zorv';
const playerLatencyMs = 250;
// The start of an engine's output, which the test waits out before it
// changes the sound: a second.
export const settling = rate;

// ---- the sound card ----

async function waitFor(done, what, ms = 10000) {
    for (let waited = 0; waited < ms; waited += 20) {
        if (done()) return;
        await new Promise(resolve => setTimeout(resolve, 20));
    }
    throw new Error(`${what}: not within ${ms} ms`);
}

// A private sound server, in a folder of its own so that it meets no other
// on the machine. env is what a program needs to play into it: for the
// checks, with a buffer on the sound card ample for a loaded machine, so
// that a browser's audio thread held up a moment never leaves the card
// without samples (what the page makes stays the same; only when it is
// heard moves); with ample false, the browser's own, as a player has it.
export async function startSoundServer({ ample = true } = {}) {
    const home = mkdtempSync(join(tmpdir(), 'zorv-sound-'));
    const env = {
        ...process.env,
        HOME: home,
        XDG_RUNTIME_DIR: home,
        PULSE_SERVER: `unix:${home}/pulse/native`,
    };
    // No rewinds: after an underrun, a rewound stretch would already be in
    // the monitor, and the gap would show as music skipped forward.
    const server = spawn(
        'pulseaudio',
        [
            '-n',
            '--daemonize=no',
            '--exit-idle-time=-1',
            '--log-target=stderr',
            '--log-level=error',
            `--load=module-null-sink sink_name=${sink} rate=${rate} channels=1 format=s16le norewinds=1`,
            '--load=module-native-protocol-unix',
        ],
        { env, stdio: ['ignore', 'ignore', 'pipe'] },
    );
    let log = '';
    server.stderr.on('data', d => {
        log += d;
    });
    let ended = false;
    server.on('exit', () => {
        ended = true;
    });
    await waitFor(() => ended || existsSync(`${home}/pulse/pid`), 'the sound server');
    if (ended) throw new Error(`the sound server did not start: ${log}`);
    return {
        env: ample ? { ...env, PULSE_LATENCY_MSEC: String(playerLatencyMs) } : env,
        recorderEnv: env,
        async stop() {
            if (!ended) {
                server.kill('SIGTERM');
                await waitFor(() => ended, "the sound server's end");
            }
            rmSync(home, { recursive: true, force: true });
        },
    };
}

// Records the sink from now on, as the game's signed 16-bit samples. The
// recording begins once the server sends its first block, so nothing played
// after listen returns is missed.
export async function listen(server) {
    const recorder = spawn(
        'parec',
        [
            `--device=${sink}.monitor`,
            '--format=s16le',
            `--rate=${rate}`,
            '--channels=1',
            '--latency-msec=10',
        ],
        { env: server.recorderEnv, stdio: ['ignore', 'pipe', 'inherit'] },
    );
    const chunks = [];
    let bytes = 0;
    recorder.stdout.on('data', chunk => {
        chunks.push(chunk);
        bytes += chunk.length;
    });
    let ended = false;
    recorder.on('exit', () => {
        ended = true;
    });
    await waitFor(() => bytes > 0 || ended, 'the recorder');
    return {
        samples() {
            const all = Buffer.concat(chunks);
            return new Int16Array(all.buffer, all.byteOffset, all.length >> 1);
        },
        async stop() {
            if (ended) return;
            recorder.kill('SIGTERM');
            await waitFor(() => ended, "the recorder's end");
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
    const copy = change => ({
        ...change,
        noise: change.noise && change.noise.slice(),
        effects: change.effects && Array.from(change.effects),
    });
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

// The longest silence at a time that the sound server may let into the
// sound, after which the sound goes on from the very sample where it
// stopped: on a loaded virtual machine its host now and then stops a core
// for a while, and the server, or the engine's audio thread, on it stands
// still and then runs dry. A desktop test here saw a core stand still for
// 105 ms.
const longestLetInSilence = Math.round(0.1 * rate);
// The longest silence at a time that an engine's sink may play for quanta
// that reach it late. The same stall of the engine's audio thread that
// makes a server run dry elsewhere makes such a sink drop the quanta it
// held up, so it has the same bound: beside two busy processes WebKit once
// played 3,235 samples of silence for quanta late in a row.
const longestLateSilence = longestLetInSilence;
// At most this many changes reach the processor between two quanta; the page
// sends at most one change an animation frame.
const changesPerQuantum = 6;
// Ways of having applied the changes so far that all explain the recording.
const widestSearch = 16;

// Whether the recording is exactly the processor's output for the changes
// the page sent, applied in order, each at the start of some quantum, from
// the first sample heard on: one unbroken stretch of the synthesiser's
// output with no sample repeated, dropped or foreign, from the end of the
// engine's start on. An engine loses samples of its output's first moments,
// and on a loaded machine WebKit drops and repeats stretches of its first
// second, so that second is the engine's: the test changes nothing in the
// sound before it has been heard, and where the recording is on the sample
// clock is found from the stretch a second in. With lateQuanta, the engine's
// sink is known to play silence in place of quanta that reach it late: a
// stretch of at most longestLateSilence heard as silence, where the
// processor made sound and after which the sound goes on exactly as made,
// is then the sink's, and listed. With letIn, a silence of at most
// longestLetInSilence let into the sound, after which it goes on from the
// very sample where it stopped, is the machine's, and listed too. Returns
// { clock: the sample clock of the first sample heard, as the recording
// from a second in lines up with it, appliedAt: the sample clock of the
// quantum at which each change applied, for those applied by the end, late:
// the silences the sink played, each { at, length } in samples heard from
// the first sound, and { at, length, letIn: true } for those let in,
// heard: the recording explained, from its first sound on }, or
// { wrong: what does not match }.
export function explain(samples, told, { lateQuanta = false, letIn = false } = {}) {
    const all = fromFirstSound(samples);
    if (all.length < settling + 4 * quantum) return { wrong: 'too little sound to check' };
    if (!told.start) return { wrong: 'the page started no audio worklet' };
    const heard = all.subarray(settling);
    const clock = startOnClock(processorFrom(told.start), heard);
    if (clock < 0)
        return {
            wrong: "the sound heard a second in is none of the processor's first two seconds",
        };

    // Up to the quantum of the first sample heard, nothing has changed.
    const model = processorFrom(told.start);
    const first = clock - (clock % quantum);
    for (let at = 0; at < first; at += quantum) model.quantum([]);
    // Each way also keeps how much silence was let in before it (shift):
    // the quantum at sample clock `at` is heard from at - clock + shift on.
    let ways = [{ appliedAt: [], late: [], shift: 0, saved: model.save() }];
    const end = clock + heard.length;
    for (let at = first; at + quantum <= end; at += quantum) {
        const exact = new Map();
        const lateHere = new Map(); // ways that explain it with a silence
        let closest = null;
        for (const way of ways) {
            const before = way.appliedAt.length;
            const most = Math.min(changesPerQuantum, told.changes.length - before);
            const from = at - clock + way.shift;
            for (let k = 0; k <= most; k++) {
                const applied = before + k;
                const key = wayKey(applied, way.shift);
                const known = exact.get(key);
                if (known && silenceIn(known) <= silenceIn(way)) continue;
                model.restore(way.saved);
                const made = model.quantum(told.changes.slice(before, applied));
                const wrong = wrongSamples(made, heard, from);
                const appliedAt = way.appliedAt.concat(Array(k).fill(at));
                if (wrong.length === 0) {
                    exact.set(key, {
                        appliedAt,
                        late: way.late,
                        shift: way.shift,
                        saved: model.save(),
                    });
                    continue;
                }
                const gap = letIn && letInSilence(way.late, made, heard, from, wrong[0].at);
                if (gap)
                    keepQuieter(lateHere, wayKey(applied, way.shift + gap.length), {
                        appliedAt,
                        late: gap.late,
                        shift: way.shift + gap.length,
                        saved: model.save(),
                    });
                const late = lateQuanta && lateSilence(way.late, wrong, heard);
                if (late)
                    keepQuieter(lateHere, key, {
                        appliedAt,
                        late,
                        shift: way.shift,
                        saved: model.save(),
                    });
                else if (!gap && (!closest || wrong.length < closest.wrong.length))
                    closest = { applied, wrong };
            }
        }
        // A silence let in and a quantum silenced in place look alike where
        // the sound repeats, until it changes: both stay, and where one key
        // is both, the way with the least silence.
        const next = exact;
        for (const [key, way] of lateHere) keepQuieter(next, key, way);
        if (next.size === 0) {
            const first = closest.wrong[0];
            const silence = silenceFrom(heard, first.at);
            return {
                wrong:
                    `sample ${first.at} of the sound heard (clock ${first.at + clock}) is ` +
                    `${first.heard}, where the processor makes ${first.made} after ${closest.applied} of ` +
                    `${told.changes.length} changes; ${closest.wrong.length} of its quantum differ` +
                    (silence > 0
                        ? `; the sound heard is silent for ${silence} samples from there`
                        : ''),
            };
        }
        ways = [...next]
            .sort((a, b) => a[0] - b[0])
            .slice(0, widestSearch)
            .map(([, way]) => way);
    }
    // Of the ways that applied the most, the one with the least let in,
    // then the least silence of any kind.
    const most = ways.at(-1).appliedAt.length;
    const way = ways
        .filter(w => w.appliedAt.length === most)
        .reduce((a, b) =>
            b.shift < a.shift || (b.shift === a.shift && silenceIn(b) < silenceIn(a)) ? b : a,
        );
    return {
        clock: clock - settling,
        appliedAt: way.appliedAt,
        late: way.late.map(l => ({ ...l, at: l.at + settling })),
        heard: all,
    };
}

// A way's key among those that explain a quantum: the changes it applied,
// then the silence let in before it.
const wayKey = (applied, shift) => applied * 2 ** 24 + shift;

// All the silence a way has found, of both kinds. Where a change silences
// the sound, a way that applies it a little later, with the sink's silence
// meanwhile, explains the recording too: of two ways alike, the one with
// less silence is kept, so that no silence is told that was the page's.
const silenceIn = way => way.late.reduce((sum, l) => sum + l.length, 0);

function keepQuieter(ways, key, way) {
    const known = ways.get(key);
    if (!known || silenceIn(way) < silenceIn(known)) ways.set(key, way);
}

// The silences a way has found, with the silence let into the sound heard
// from `wrongAt` on as one more, where the quantum made (heard from `from`
// on) goes on after it exactly; false where it does not, or the silence is
// longer than the server lets in.
function letInSilence(late, made, heard, from, wrongAt) {
    const length = silenceFrom(heard, wrongAt);
    if (length === 0 || length > longestLetInSilence) return false;
    for (let i = wrongAt - from; i < made.length; i++) {
        const at = from + length + i;
        if (at < heard.length && heard[at] !== made[i]) return false;
    }
    return { late: late.concat({ at: wrongAt, length, letIn: true }), length };
}

// The silences a way has found the sink to play, with the wrong samples of
// this quantum as one more, or one longer, where they are all silence in
// one stretch; false where they are not, or the stretch outgrows what the
// sink drops for quanta that come late.
function lateSilence(late, wrong, heard) {
    const from = wrong[0].at,
        to = wrong.at(-1).at + 1;
    for (let i = from; i < to; i++) if (heard[i] !== 0) return false;
    const last = late.at(-1);
    if (last && last.at + last.length === from) {
        if (to - last.at > longestLateSilence) return false;
        return late.slice(0, -1).concat({ at: last.at, length: to - last.at });
    }
    return to - from <= longestLateSilence && late.concat({ at: from, length: to - from });
}

// The silence in the sound heard from a sample on.
function silenceFrom(heard, from) {
    let to = from;
    while (to < heard.length && heard[to] === 0) to++;
    return to - from;
}

// The silence let into the sound heard from `from` on for it to go on as
// made: where the heard falls silent while the made does not, and then
// goes on with the very sample made next, as where a page's thread was late
// with a buffer of its own sound and the browser played silence meanwhile.
// -1 where the two differ otherwise.
export function pauseIn(made, heard, from) {
    let pause = 0;
    for (let i = 0; i < made.length; i++) {
        const at = from + pause + i;
        if (at < 0) continue;
        if (at >= heard.length) break;
        if (heard[at] === made[i]) continue;
        if (heard[at] !== 0) return -1;
        let silence = 0;
        while (at + silence < heard.length && heard[at + silence] === 0) silence++;
        if (at + silence < heard.length && heard[at + silence] !== made[i]) return -1;
        pause += silence;
    }
    return pause;
}

function wrongSamples(made, heard, from) {
    const wrong = [];
    for (let i = 0; i < made.length; i++) {
        const at = from + i;
        if (at >= 0 && at < heard.length && heard[at] !== made[i])
            wrong.push({ at, heard: heard[at], made: made[i] });
    }
    return wrong;
}

// The sample clock of the first sample heard a second in: the processor's
// first two seconds, with nothing changed, searched for it.
function startOnClock(processor, heard) {
    const made = new Int16Array(2 * settling + 2 * quantum);
    for (let at = 0; at + quantum <= made.length; at += quantum)
        made.set(processor.quantum([]), at);
    return foundNearSettling(made, heard);
}

// Where in the sound made from clock 0 the first stretch heard a second in
// stands, nearest a second in, or -1: the music repeats itself further
// apart than an engine's start loses.
export function foundNearSettling(made, heard) {
    const stretch = 4 * quantum;
    const matches = clock => {
        if (clock < 0 || clock + stretch > made.length) return false;
        for (let i = 0; i < stretch; i++) if (heard[i] !== made[clock + i]) return false;
        return true;
    };
    for (let away = 0; away <= settling; away++) {
        if (matches(settling + away)) return settling + away;
        if (matches(settling - away)) return settling - away;
    }
    return -1;
}

// explain for a page of the test: what its recorder heard against what the
// page told its processor. The recording goes on growing meanwhile; the
// result's heard is the part explained.
export async function explainPage(page) {
    return explain(page.recorder.samples(), await toldOf(page), {
        lateQuanta: page.sinkPlaysLateQuantaSilent,
        letIn: true,
    });
}

// The longest run of silence in the sound heard from a point on.
export function longestSilence(heard, from) {
    let longest = 0,
        run = 0;
    for (let i = from; i < heard.length; i++) {
        run = heard[i] === 0 ? run + 1 : 0;
        longest = Math.max(longest, run);
    }
    return longest;
}

// Whether the sound heard holds exactly the synthesiser's music of the world
// over [from, from + count) of the recording, given the sample clock of its
// first sample: for the checks that the music changed where it should.
export function playsMusic(heard, clock, from, count, world, late = []) {
    const music = musicOf(world);
    const silentBySink = i => late.some(l => i >= l.at && i < l.at + l.length);
    // Where a silence was let in, the sound after it is that much later.
    const letInBefore = i =>
        late.reduce((sum, l) => sum + (l.letIn && l.at + l.length <= i ? l.length : 0), 0);
    if (from + count > heard.length || clock + from + count - letInBefore(from) > music.length)
        return false;
    for (let i = from; i < from + count; i++)
        if (!silentBySink(i) && heard[i] !== music[clock + i - letInBefore(i)]) return false;
    return true;
}
