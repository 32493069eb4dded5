// The sound's check itself, without a browser: a recording made from the
// page's own processor, then spoilt as an engine's sink or a faulty page
// would spoil it, against what the check must say of it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { buildDir } from './support.mjs';
import { explain, processorFrom, quantum, rate } from './sound.mjs';

const noise = (() => {
    const bytes = readFileSync(join(buildDir, 'tests/web/reference/scenario-noise-1.raw'));
    return new Int16Array(bytes.buffer, bytes.byteOffset, bytes.length >> 1);
})();
const start = { world: 0, music: 1, noise };
const told = { start, changes: [] };

// Three seconds of the title's music as heard, after a moment of the sink's
// silence.
function recording() {
    const processor = processorFrom(start);
    const samples = [];
    for (let at = 0; at < 3 * rate; at += quantum) samples.push(...processor.quantum([]));
    return Int16Array.from([0, 0, 0, ...samples]);
}

const at = 2 * rate + 7 * quantum + 3; // from the first sound
const silenced = (from, length) => heard => heard.fill(0, 3 + from, 3 + from + length);

const letIn = (from, length) => heard =>
    Int16Array.from([
        ...heard.subarray(0, 3 + from),
        ...new Int16Array(length),
        ...heard.subarray(3 + from),
    ]);

test("the sound's check allows, where asked, only the silence of late quanta or a silence let in, and tells it", () => {
    // What spoils the recording; whether the strict check passes it, the one
    // that allows a silence let in (every engine's), and the one that also
    // allows late quanta (WebKit's); the silences those two tell.
    const cases = [
        ['nothing', heard => heard, true, true, true, []],
        [
            'a quantum silenced',
            silenced(at - 3, quantum),
            false,
            false,
            true,
            [{ at: at - 3, length: quantum }],
        ],
        [
            'part of a quantum silenced',
            silenced(at + 100, 63),
            false,
            false,
            true,
            [{ at: at + 100, length: 63 }],
        ],
        [
            '100 ms silenced mid-quantum',
            silenced(at, 4410),
            false,
            false,
            true,
            [{ at, length: 4410 }],
        ],
        ['more than 100 ms silenced', silenced(at, 4411), false, false, false],
        [
            'a quantum of silence let in',
            letIn(at, quantum),
            false,
            true,
            true,
            [{ at, length: quantum, letIn: true }],
        ],
        [
            '100 ms of silence let in mid-quantum',
            letIn(at + 50, 4410),
            false,
            true,
            true,
            [{ at: at + 50, length: 4410, letIn: true }],
        ],
        ['more than 100 ms of silence let in', letIn(at, 4411), false, false, false],
        [
            'a silence let in, with a sample lost after it',
            heard => {
                const spoilt = letIn(at, quantum)(heard);
                return Int16Array.from([
                    ...spoilt.subarray(0, 3 + at + quantum + 10),
                    ...spoilt.subarray(3 + at + quantum + 11),
                ]);
            },
            false,
            false,
            false,
        ],
        [
            'one sample changed',
            heard => {
                heard[3 + at] ^= 1;
                return heard;
            },
            false,
            false,
            false,
        ],
    ];
    const modes = [{}, { letIn: true }, { letIn: true, lateQuanta: true }];
    for (const [what, spoil, ...rest] of cases) {
        const heard = spoil(recording());
        const late = rest[3];
        modes.forEach((mode, i) => {
            const result = explain(heard, told, mode);
            assert.equal(
                result.wrong === undefined,
                rest[i],
                `${what}, ${JSON.stringify(mode)}: ${result.wrong}`,
            );
            if (rest[i] && i > 0)
                assert.deepEqual(result.late, late, `${what}, ${JSON.stringify(mode)}`);
        });
    }
});

test("a change that silences the sound is told as applied where it was, with no silence of the sink's", () => {
    // The music off at a quantum two seconds in: a way that applies it a
    // little later, the sink silent meanwhile, explains the recording too.
    const processor = processorFrom(start);
    const off = Math.ceil((2 * rate) / quantum) + 7;
    const samples = [];
    for (let q = 0; q * quantum < 3 * rate; q++)
        samples.push(...processor.quantum(q === off ? [{ music: 0 }] : []));
    const heard = Int16Array.from([0, 0, 0, ...samples]);
    const result = explain(
        heard,
        { start, changes: [{ music: 0 }] },
        { letIn: true, lateQuanta: true },
    );
    assert.equal(result.wrong, undefined, result.wrong);
    assert.deepEqual(result.late, []);
    assert.deepEqual(result.appliedAt, [off * quantum]);
});
