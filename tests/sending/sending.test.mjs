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
const program =
    process.env.ZORV_SENDING ?? join(root, 'build/web-tests/tests/sending/zorv-sending.cjs');
const recording = process.env.ZORV_SENDING_RECORDING ?? join(here, 'sending.rec');
const zorvSending = createRequire(import.meta.url)(program);

// The kinds of change that zorv-sending counts, in its order.
const kinds = [
    'a loud bang',
    'a quiet bang that takes',
    'a quiet bang refused while one sounds',
    'a rumble',
    'a chime',
    'a rebuilt noise table',
    'a world switch',
    'the music off or on',
];
const [loudBang, quietBangTaken, , rumble, chime, noiseTable, worldSwitch, musicToggle] =
    kinds.keys();
const effects = [
    { name: 'bang', startedBy: [loudBang, quietBangTaken] },
    { name: 'rumble', startedBy: [rumble] },
    { name: 'chime', startedBy: [chime] },
];
// The parts of the sound that a message tells of, each with the kinds of
// change in the game that make it new.
const parts = [
    ...effects,
    { name: 'world' },
    { name: 'music' },
    { name: 'noise table', startedBy: [noiseTable] },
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
        const changed = after.reduce(
            (found, v, i) => (v !== before[i] ? found.concat(i) : found),
            [],
        );
        assert.equal(
            changed.length,
            1,
            "a setter of the synthesiser's module changed other than one word",
        );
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
    return {
        envelopes: [bang, rumbling, chiming],
        world,
        music,
        noise: game.HEAP16.subarray(table, table + noiseEntries),
    };
}
function processorSide(processor) {
    const memory = processor.save().buffer;
    const words = new Int32Array(memory);
    return {
        envelopes: kept.envelopes.map(at => words[at]),
        world: words[kept.world],
        music: words[kept.music],
        noise: new Int16Array(memory, 2 * kept.noise, noiseEntries),
    };
}

// The switch key held latches the world it moved to, for the harsher music.
const switchLatch = 16;
const worldName = world =>
    world & switchLatch ? `${world & ~switchLatch} with the switch key held` : `${world}`;

const notReached = (frame, what) => `frame ${frame}: ${what} did not reach the worklet`;

// Which parts a message tells of.
function partsIn(change) {
    const told = new Set();
    const started = change.effects ?? [];
    for (let i = 0; i < started.length; i += 3) told.add(effects[started[i]].name);
    if (change.world !== undefined) told.add('world');
    if (change.music !== undefined) told.add('music');
    if (change.noise) told.add('noise table');
    return told;
}

// Which parts the game changed in a frame, from what it says it did and
// from its values before and after.
function partsChanged(happened, before, after) {
    const changed = new Set();
    for (const { name, startedBy } of parts)
        if (startedBy?.some(kind => happened & (1 << kind))) changed.add(name);
    if (after.world !== before.world) changed.add('world');
    if (after.music !== before.music) changed.add('music');
    return changed;
}

// What the processor was not told, from the first quantum at which its sound
// differs: each part where its values and the game's differ, named with the
// frame in which the game last changed it where no message told of it since.
function whatWasLost(game, processor, frames, sample, made, wanted) {
    const mine = gameSide(game),
        its = processorSide(processor);
    const values = (held, game) => ({
        same: held === game,
        held: `${held} where the game holds ${game}`,
    });
    const differing = effects.map(({ name }, e) => [
        name,
        values(its.envelopes[e], mine.envelopes[e]),
    ]);
    differing.push(
        ['world', values(its.world, mine.world)],
        ['music', values(its.music, mine.music)],
        [
            'noise table',
            {
                same: its.noise.every((v, i) => v === mine.noise[i]),
                held: "another table than the game's",
            },
        ],
    );
    const lost = [];
    for (const [name, { same, held }] of differing) {
        if (same) continue;
        const changed = frames.changed.get(name) ?? 0,
            told = frames.told.get(name) ?? 0;
        lost.push(
            told < changed
                ? notReached(changed, whatChanged(name, mine))
                : `frame ${told}: the worklet was told of the ${name}, yet holds ${held}`,
        );
    }
    if (lost.length === 0)
        lost.push(
            `sample ${sample}: the worklet made ${made}, the synthesiser ${wanted}, from the same values`,
        );
    return lost.join('; ');
}

function whatChanged(name, game) {
    if (name === 'world') return `the shown world, ${worldName(game.world)},`;
    if (name === 'music') return `the music's ${game.music ? 'start' : 'stop'}`;
    if (name === 'noise table') return 'the rebuilt noise table';
    return `the ${name}'s start`;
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
    const processor = processorFrom({
        world: game.HEAP32[at],
        music: game.HEAP32[at + 1],
        noise: game.HEAP16.slice(table, table + noiseEntries),
    });
    // The frame in which the game last changed each part, and in which a
    // message last told the worklet of it.
    const frames = { changed: new Map(), told: new Map() };
    const frameMs = game._frameMilliseconds();
    let shown = gameSide(game);
    let clock = 0;
    for (let frame = 1; game._playFrame(); frame++) {
        const now = gameSide(game);
        const happened = game._kindsOfLastFrame();
        for (const part of partsChanged(happened, shown, now)) frames.changed.set(part, frame);
        shown = now;
        let told = posted.splice(0).map(change => alter(change, frame, happened));
        for (const part of told.flatMap(change => [...partsIn(change)]))
            frames.told.set(part, frame);
        // Up to the next frame's moment on the sound's own clock.
        const due = Math.floor((frame * frameMs * rate) / 1000);
        for (; clock < due; clock += quantum) {
            const made = processor.quantum(told);
            told = [];
            const s = game._synthesiseQuantum() >> 1;
            const wanted = game.HEAP16.subarray(s, s + quantum);
            const wrong = made.findIndex((v, i) => v !== wanted[i]);
            if (wrong >= 0)
                throw new Error(
                    whatWasLost(game, processor, frames, clock + wrong, made[wrong], wanted[wrong]),
                );
        }
    }
    const counts = game._kindsSoFar() >> 2;
    return Array.from(game.HEAP32.subarray(counts, counts + kinds.length));
}

test("the worklet makes the desktop's sound from what the page sends while the game plays", async () => {
    const happened = await play();
    kinds.forEach((kind, k) => assert.ok(happened[k] > 0, `the recording no longer makes ${kind}`));
});

// Each takes one part out of the first message that the game's change of
// that kind went into (lose), and says what the check must then name as
// lost (names). A quiet bang that the worklet refuses changes nothing, lost
// or not.
const withoutEffect = effect => change => ({
    ...change,
    effects: (change.effects ?? []).filter((_, i, all) => all[i - (i % 3)] !== effect),
});
const sabotages = [
    { kind: loudBang, lose: withoutEffect(0), names: () => "the bang's start" },
    { kind: quietBangTaken, lose: withoutEffect(0), names: () => "the bang's start" },
    { kind: rumble, lose: withoutEffect(1), names: () => "the rumble's start" },
    { kind: chime, lose: withoutEffect(2), names: () => "the chime's start" },
    {
        kind: noiseTable,
        lose: ({ noise, ...rest }) => rest,
        names: () => 'the rebuilt noise table',
    },
    {
        kind: worldSwitch,
        lose: ({ world, ...rest }) => rest,
        names: change => `the shown world, ${worldName(change.world)},`,
    },
    {
        kind: musicToggle,
        lose: ({ music, ...rest }) => rest,
        names: change => `the music's ${change.music ? 'start' : 'stop'}`,
    },
];

test('a change lost on its way to the worklet fails the check, which names it', async t => {
    for (const { kind, lose, names } of sabotages) {
        await t.test(`without ${kinds[kind]}`, async () => {
            let lost = null;
            const failure = await play((change, frame, happened) => {
                if (lost || !(happened & (1 << kind))) return change;
                lost = { frame, change };
                return lose(change);
            }).then(
                () => null,
                error => error.message,
            );
            assert.ok(lost, failure ?? `the recording no longer makes ${kinds[kind]}`);
            assert.equal(failure, notReached(lost.frame, names(lost.change)));
        });
    }
});
