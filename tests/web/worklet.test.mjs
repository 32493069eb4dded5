// The page's audio processor against the desktop's audio thread, without a
// browser: the processor script and the synthesiser's module of the web
// build, fed as messages the changes of a scenario in which the game starts
// and restarts every effect, switches worlds, stops the music and rebuilds
// the noise table between render quanta, must make exactly the sound that
// the game's own synthesiser made from the same changes
// (zorv-web-reference).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { buildDir } from './support.mjs';
import { processorFrom } from './sound.mjs';

const folder = join(buildDir, 'tests/web/reference');
const raw = name => {
    const bytes = readFileSync(join(folder, name));
    return new Int16Array(bytes.buffer, bytes.byteOffset, bytes.length >> 1);
};
const quantum = 128;

// As the page sends them: one change a quantum here, each a part of one.
const acts = [
    value => ({ world: value }),
    value => ({ music: value }),
    (value, effect) => ({ effects: [effect, value, 0] }),
    (value, effect) => ({ effects: [effect, value, 1] }),
    value => ({ noise: raw(`scenario-noise-${value}.raw`) }),
];

test("the audio processor makes the synthesiser's sound from the page's changes, quantum for quantum", () => {
    const expected = raw('scenario.raw');
    const changes = JSON.parse(readFileSync(join(folder, 'scenario.json'), 'utf8'));
    const processor = processorFrom({ world: 0, music: 1, noise: raw('scenario-noise-1.raw') });
    for (let at = 0; at < expected.length; at += quantum) {
        const now = changes
            .filter(([q]) => q * quantum === at)
            .map(([, act, effect, value]) => acts[act](value, effect));
        const made = processor.quantum(now);
        const wrong = made.findIndex((s, i) => s !== expected[at + i]);
        assert.equal(
            wrong,
            -1,
            `sample ${at + wrong}: ${made[wrong]}, where the synthesiser made ` +
                `${expected[at + wrong]}`,
        );
    }
});
