// What the page sends its audio worklet, against what the game plays: the
// game's core plays a recording (zorv-sending) with the page's own news for
// the worklet beside it, and every message that the page posts to the
// worklet's port feeds the page's own processor at the start of the next
// render quantum, as the browser applies it. Quantum for quantum, the
// processor must make exactly the samples that the desktop's synthesiser
// makes from the game's own values in the same program. The recording must
// go on reaching every kind of change to the sound, and a change lost from
// the messages must fail the check with what was lost.
//
// Run by CTest in the web-tests build, which names the program, the
// recording and the build whose site holds the processor.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { processorFrom, quantum, rate } from '../web/processor.mjs';

const here = new URL('.', import.meta.url).pathname;
const root = join(here, '../..');
const program = process.env.ZORV_SENDING ?? join(root, 'build/web-tests/tests/sending/zorv-sending.cjs');
const recording = process.env.ZORV_SENDING_RECORDING ?? join(here, 'sending.rec');
const zorvSending = createRequire(import.meta.url)(program);

// The kinds of change that zorv-sending counts, in its order.
const kinds = ['a loud bang', 'a quiet bang that takes', 'a quiet bang refused while one sounds',
    'a rumble', 'a chime', 'a rebuilt noise table', 'a world switch', 'the music off or on'];
const [loudBang, quietBangTaken, , rumble, chime, noiseTable, worldSwitch, musicToggle] =
    kinds.keys();
const effects = [
    { name: 'bang', startedBy: [loudBang, quietBangTaken] },
    { name: 'rumble', startedBy: [rumble] },
    { name: 'chime', startedBy: [chime] },
];
const noiseEntries = 65536;

// Where the processor's module keeps what the synthesiser reads, found on a
// processor of its own: the one word that each setter changes.
function whereModuleKeeps() {
    const probe = processorFrom({ world: 0, music: 0, noise: new Int16Array(noiseEntries) });
    const marker = 0x5a5a5;
    const changedBy = set => {
        const before = new Int32Array(probe.save().buffer);
        set();
        const after = new Int32Array(probe.save().buffer);
        const changed = after.reduce((found, v, i) => v !== before[i] ? found.concat(i) : found, []);
        assert.equal(changed.length, 1, 'a setter of the synthesiser\'s module changed other than one word');
        return changed[0];
    };
    return {
        envelopes: effects.map((_, e) => changedBy(() => probe.synth.storeEnvelope(e, marker))),
        world: changedBy(() => probe.synth.setWorld(marker)),
        music: changedBy(() => probe.synth.setMusic(marker)),
        noise: probe.synth.noiseTableEntries() >> 1,
    };
}
const kept = whereModuleKeeps();

// The game's side of the sound as it stands, and the processor's.
function gameSide(game) {
    const at = game._gameSound() >> 2;
    const [bang, rumbling, chiming, world, music] = game.HEAP32.subarray(at, at + 5);
    const table = game._gameNoiseTable() >> 1;
    return { envelopes: [bang, rumbling, chiming], world, music,
             noise: game.HEAP16.subarray(table, table + noiseEntries) };
}
function processorSide(processor) {
    const memory = processor.save().buffer;
    const words = new Int32Array(memory);
    return { envelopes: kept.envelopes.map(at => words[at]), world: words[kept.world],
             music: words[kept.music],
             noise: new Int16Array(memory, 2 * kept.noise, noiseEntries) };
}

// The switch key held latches the world it moved to, for the harsher music.
const switchLatch = 16;
const worldName = world => world & switchLatch
    ? `${world & ~switchLatch} with the switch key held` : `${world}`;

// What the processor was not told, from the first quantum at which its sound
// differs: its values against the game's, each named with the frame in which
// the game last changed it.
function whatWasLost(game, processor, lastFrame, sample, made, wanted) {
    const mine = gameSide(game), its = processorSide(processor);
    const lost = [];
    effects.forEach(({ name, startedBy }, e) => {
        if (its.envelopes[e] === mine.envelopes[e]) return;
        const frame = Math.max(...startedBy.map(kind => lastFrame.kinds[kind]));
        lost.push(its.envelopes[e] < mine.envelopes[e]
            ? `frame ${frame}: the ${name}'s start did not reach the worklet`
            : `the worklet's ${name} is at ${its.envelopes[e]}, the game's at ${mine.envelopes[e]}`);
    });
    if (its.world !== mine.world)
        lost.push(`frame ${lastFrame.world}: the shown world, ${worldName(mine.world)}, did not reach the worklet`);
    if (its.music !== mine.music)
        lost.push(`frame ${lastFrame.music}: the music's ${mine.music ? 'start' : 'stop'} did not reach the worklet`);
    if (its.noise.some((v, i) => v !== mine.noise[i]))
        lost.push(`frame ${lastFrame.kinds[noiseTable]}: the rebuilt noise table did not reach the worklet`);
    if (lost.length === 0)
        lost.push(`sample ${sample}: the worklet made ${made}, the synthesiser ${wanted}, from the same values`);
    return lost.join('; ');
}

// Plays the recording, each message the page posts passed through alter on
// its way to the worklet. Returns how often each kind of change happened;
// throws at the first quantum whose sound differs.
async function play(alter = change => change) {
    const posted = [];
    const port = { postMessage: change => posted.push(structuredClone(change)) };
    const game = await zorvSending({ arguments: [recording], zorvPage: { worklet: { port } } });
    // As the page starts its worklet.
    const at = game._zorvWorkletStarts() >> 2;
    const table = game.HEAP32[at + 2] >> 1;
    const processor = processorFrom({ world: game.HEAP32[at], music: game.HEAP32[at + 1],
                                      noise: game.HEAP16.slice(table, table + noiseEntries) });
    const lastFrame = { kinds: kinds.map(() => 0), world: 0, music: 0 };
    const frameMs = game._frameMilliseconds();
    let shown = gameSide(game);
    let clock = 0;
    for (let frame = 1; game._playFrame(); frame++) {
        const now = gameSide(game);
        if (now.world !== shown.world) lastFrame.world = frame;
        if (now.music !== shown.music) lastFrame.music = frame;
        shown = now;
        const happened = game._kindsOfLastFrame();
        kinds.forEach((_, k) => { if (happened & (1 << k)) lastFrame.kinds[k] = frame; });
        let told = posted.splice(0).map(change => alter(change, frame, happened));
        // Up to the next frame's moment on the sound's own clock.
        const due = Math.floor((frame * frameMs * rate) / 1000);
        for (; clock < due; clock += quantum) {
            const made = processor.quantum(told);
            told = [];
            const s = game._synthesiseQuantum() >> 1;
            const wanted = game.HEAP16.subarray(s, s + quantum);
            const wrong = made.findIndex((v, i) => v !== wanted[i]);
            if (wrong >= 0)
                throw new Error(whatWasLost(game, processor, lastFrame, clock + wrong, made[wrong],
                                            wanted[wrong]));
        }
    }
    const counts = game._kindsSoFar() >> 2;
    return Array.from(game.HEAP32.subarray(counts, counts + kinds.length));
}

test('the worklet makes the desktop\'s sound from what the page sends while the game plays', async () => {
    const happened = await play();
    kinds.forEach((kind, k) => assert.ok(happened[k] > 0, `the recording no longer makes ${kind}`));
});

// Each takes one part out of the first message that the game's change of
// that kind went into, and names what the check must then report.
const withoutEffect = effect => change => ({
    ...change,
    effects: change.effects.filter((_, i, all) => all[i - (i % 3)] !== effect),
});
const sabotages = [
    { kind: loudBang, lose: withoutEffect(0), says: f => `frame ${f}: the bang's start did not reach the worklet` },
    { kind: quietBangTaken, lose: withoutEffect(0), says: f => `frame ${f}: the bang's start did not reach the worklet` },
    { kind: rumble, lose: withoutEffect(1), says: f => `frame ${f}: the rumble's start did not reach the worklet` },
    { kind: chime, lose: withoutEffect(2), says: f => `frame ${f}: the chime's start did not reach the worklet` },
    { kind: noiseTable, lose: ({ noise, ...rest }) => rest,
      says: f => `frame ${f}: the rebuilt noise table did not reach the worklet` },
    { kind: worldSwitch, lose: ({ world, ...rest }) => rest,
      says: (f, change) => `frame ${f}: the shown world, ${worldName(change.world)}, did not reach the worklet` },
    { kind: musicToggle, lose: ({ music, ...rest }) => rest,
      says: (f, change) => `frame ${f}: the music's ${change.music ? 'start' : 'stop'} did not reach the worklet` },
];

test('a change lost on its way to the worklet fails the check, which names it', async t => {
    for (const { kind, lose, says } of sabotages) {
        await t.test(`without ${kinds[kind]}`, async () => {
            let lost = null;
            const failure = await play((change, frame, happened) => {
                if (lost || !(happened & (1 << kind))) return change;
                lost = { frame, change };
                return lose(change);
            }).then(() => null, error => error.message);
            assert.ok(lost, `the recording no longer makes ${kinds[kind]}`);
            assert.equal(failure, says(lost.frame, lost.change));
        });
    }
});
