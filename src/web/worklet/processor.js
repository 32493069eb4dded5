// The game's sound on the browser's audio thread: the synthesiser's own
// module (synth.wasm, compiled by the page and handed over at the start)
// makes every render quantum here, so nothing the page's thread does can
// hold it up. The page sends what the synthesiser reads from the game as it
// changes; each change is applied whole at the start of the next quantum, in
// the order sent.
//
// A change: { change, world, music, noise, effects, sound }, each part there
// only when it changed. change numbers it; noise is a new table of 65,536
// entries; effects holds triples (effect, start, ifSilent), effect 0
// explosion, 1 rumble, 2 chime; sound, in the start of a restored run, the
// sample clock and the three envelopes to go on from.
//
// Every so often the processor reports back where the sound has got to
// ({ change, sound }: the last change applied, the clock and envelopes), so
// that the page can keep a run with its sound as it plays.
const reportFrames = 4096;

class ZorvSynthesiser extends AudioWorkletProcessor {
    constructor(options) {
        super();
        const { module, rate, start } = options.processorOptions;
        this.synth = new WebAssembly.Instance(module, {}).exports;
        if (this.synth._initialize) this.synth._initialize();
        // The module's memory never grows, so one view serves for good.
        this.floats = new Float32Array(this.synth.memory.buffer);
        this.changes = [start];
        // Where the browser plays at another rate than the game's, samples
        // are repeated or dropped, as a sound card's converter would.
        this.step = rate / sampleRate;
        this.position = 0;
        this.change = 0;
        this.sinceReport = 0;
        this.port.onmessage = event => this.changes.push(event.data);
    }

    apply(change) {
        const synth = this.synth;
        if (change.world !== undefined) synth.setWorld(change.world);
        if (change.music !== undefined) synth.setMusic(change.music);
        if (change.change !== undefined) this.change = change.change;
        if (change.sound) {
            synth.setClock(change.sound[0]);
            for (let e = 0; e < 3; e++) synth.storeEnvelope(e, change.sound[e + 1]);
        }
        if (change.noise) {
            const entries = synth.noiseTableEntries() >> 1;
            new Int16Array(synth.memory.buffer).set(change.noise, entries);
        }
        const effects = change.effects ?? [];
        for (let i = 0; i + 2 < effects.length; i += 3) {
            if (effects[i + 2]) synth.startEnvelopeIfSilent(effects[i], effects[i + 1]);
            else synth.storeEnvelope(effects[i], effects[i + 1]);
        }
    }

    // About ten times a second: each message is work for the audio thread,
    // which must never be late, and a kept run's sound a tenth of a second
    // behind is nothing beside the silence until the next gesture.
    report(frames) {
        this.sinceReport += frames;
        if (this.sinceReport < reportFrames) return;
        this.sinceReport = 0;
        const at = this.synth.soundState() >> 2;
        const sound = Array.from(new Int32Array(this.synth.memory.buffer, at * 4, 4));
        this.port.postMessage({ change: this.change, sound });
    }

    process(inputs, outputs) {
        for (const change of this.changes) this.apply(change);
        this.changes.length = 0;
        const out = outputs[0][0];
        if (this.step === 1) {
            const at = this.synth.render(out.length) >> 2;
            for (let i = 0; i < out.length; i++) out[i] = this.floats[at + i];
            this.report(out.length);
            return true;
        }
        const base = Math.floor(this.position);
        const wanted = Math.floor(this.position + out.length * this.step) - base;
        const at = this.synth.render(wanted) >> 2;
        for (let i = 0; i < out.length; i++)
            out[i] =
                this.floats[
                    at + Math.min(Math.floor(this.position + i * this.step) - base, wanted - 1)
                ];
        this.position += out.length * this.step;
        this.report(wanted);
        return true;
    }
}

registerProcessor('zorv-synthesiser', ZorvSynthesiser);
