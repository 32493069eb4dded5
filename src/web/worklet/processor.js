// The game's sound on the browser's audio thread: the synthesiser's own
// module (synth.wasm, compiled by the page and handed over at the start)
// makes every render quantum here, so nothing the page's thread does can
// hold it up. The page sends what the synthesiser reads from the game as it
// changes; each change is applied whole at the start of the next quantum, in
// the order sent.
//
// A change: { world, music, noise, effects }, each part there only when it
// changed. noise is a new table of 65,536 entries; effects holds triples
// (effect, start, ifSilent), effect 0 explosion, 1 rumble, 2 chime.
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
        this.port.onmessage = event => this.changes.push(event.data);
    }

    apply(change) {
        const synth = this.synth;
        if (change.world !== undefined) synth.setWorld(change.world);
        if (change.music !== undefined) synth.setMusic(change.music);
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

    process(inputs, outputs) {
        for (const change of this.changes) this.apply(change);
        this.changes.length = 0;
        const out = outputs[0][0];
        if (this.step === 1) {
            const at = this.synth.render(out.length) >> 2;
            for (let i = 0; i < out.length; i++) out[i] = this.floats[at + i];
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
        return true;
    }
}

registerProcessor('zorv-synthesiser', ZorvSynthesiser);
