// The page's own audio processor, run under node: the site's worklet script
// and synthesiser module, from the build that ZORV_WEB_BUILD names (the web
// build by default). Apart from the sound card's helpers, so that checks
// without a browser import it alone. Not part of the game.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { runInNewContext } from 'node:vm';

export const rate = 44100;
export const quantum = 128;

const root = new URL('../..', import.meta.url).pathname;
const site = join(process.env.ZORV_WEB_BUILD ?? join(root, 'build/web'), 'site');
const workletSource = readFileSync(join(site, 'synth-worklet.js'), 'utf8');
const synthModule = new WebAssembly.Module(readFileSync(join(site, 'synth.wasm')));

// The page's processor script in a scope like the worklet's, with the
// page's module and starting values: what the browser's audio thread runs.
export function processorFrom(start) {
    let Processor = null;
    const reports = [];
    runInNewContext(workletSource, {
        AudioWorkletProcessor: class {
            constructor() {
                this.port = { postMessage: m => reports.push(m) };
            }
        },
        registerProcessor: (name, processor) => {
            Processor = processor;
        },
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
        // The synthesiser's module as the processor holds it.
        synth: processor.synth,
        // What the processor reported back to the page so far.
        reports,
        save: () => memory.slice(),
        restore: saved => memory.set(saved),
    };
}
