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

test('the sound\'s check allows, where asked, only the silence of late quanta, and tells it', () => {
    // What spoils the recording; whether the strict check passes it, and the
    // one that allows late quanta; the silences that one tells.
    const cases = [
        ['nothing', heard => heard, true, true, []],
        ['a quantum silenced', silenced(at - 3, quantum), false, true, [{ at: at - 3, length: quantum }]],
        ['part of a quantum silenced', silenced(at + 100, 63), false, true, [{ at: at + 100, length: 63 }]],
        ['four quanta silenced', silenced(at, 4 * quantum), false, true, [{ at, length: 4 * quantum }]],
        ['more than four quanta silenced', silenced(at, 4 * quantum + 1), false, false],
        ['a quantum of silence let in', heard => Int16Array.from([...heard.subarray(0, 3 + at),
            ...new Int16Array(quantum), ...heard.subarray(3 + at)]), false, false],
        ['one sample changed', heard => { heard[3 + at] ^= 1; return heard; }, false, false],
    ];
    for (const [what, spoil, strict, lenient, late] of cases) {
        const heard = spoil(recording());
        for (const [lateQuanta, passes] of [[false, strict], [true, lenient]]) {
            const result = explain(heard, told, { lateQuanta });
            assert.equal(result.wrong === undefined, passes, `${what}, late quanta ${lateQuanta}: ${result.wrong}`);
            if (passes && lateQuanta) assert.deepEqual(result.late, late, what);
        }
    }
});
