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

// What a kept run holds of the sound: the processor's reports. A processor
// started from any of them, with the world, music and table then in force,
// goes on with exactly the samples of the one that never stopped.
test("a processor started from another's report of its sound goes on with the same samples", () => {
    const expected = raw('scenario.raw');
    const changes = JSON.parse(readFileSync(join(folder, 'scenario.json'), 'utf8'));
    const changesAt = at =>
        changes
            .filter(([q]) => q * quantum === at)
            .map(([, act, effect, value]) => acts[act](value, effect));
    const processor = processorFrom({ world: 0, music: 1, noise: raw('scenario-noise-1.raw') });
    const standing = { world: 0, music: 1, noise: raw('scenario-noise-1.raw') };
    const resumed = [];
    for (let at = 0; at < expected.length; at += quantum) {
        const now = changesAt(at);
        for (const { world, music, noise } of now)
            Object.assign(
                standing,
                world !== undefined && { world },
                music !== undefined && { music },
                noise && { noise },
            );
        for (const r of resumed) r.made.push(...r.processor.quantum(now));
        processor.quantum(now);
        if (processor.reports.length > resumed.length && resumed.length < 6) {
            const sound = processor.reports.at(-1).sound;
            resumed.push({
                from: at + quantum,
                made: [],
                processor: processorFrom({ ...standing, sound }),
            });
        }
    }
    assert.ok(resumed.length >= 3, `${resumed.length} reports`);
    for (const { from, made } of resumed) {
        const wrong = made.findIndex((s, i) => s !== expected[from + i]);
        assert.equal(wrong, -1, `resumed at sample ${from}: sample ${from + wrong} differs`);
    }
});
