// The page's audio output where the browser has AudioWorklet (web_audio_sound.cpp): each quantum
// is copied out of the ring of mixed frames the game's mixer thread keeps in the wasm memory, and
// that thread is woken through the read count, which it waits on as a futex. A ring short of a
// quantum plays silence for what it lacks and counts an underrun.
class PianoMixerOutput extends AudioWorkletProcessor {
    constructor(options) {
        super();
        const shared = options.processorOptions;
        this.samples = new Float32Array(shared.memory, shared.samples, 2 * shared.frames);
        this.counts = new Int32Array(shared.memory, shared.counts, 3);  // written, read, underruns
        this.mask = shared.frames - 1;
        this.quietFrames = shared.quietFrames;
        this.quiet = shared.quietFrames;
    }

    process(inputs, outputs) {
        const left = outputs[0][0];
        const right = outputs[0][1];
        const read = Atomics.load(this.counts, 1);
        const count = Math.min(left.length, (Atomics.load(this.counts, 0) - read) >>> 0);
        let loud = -1;
        for (let i = 0; i < count; ++i) {
            const at = ((read + i) & this.mask) * 2;
            left[i] = this.samples[at];
            right[i] = this.samples[at + 1];
            if (loud < 0 && (Math.abs(left[i]) > 1e-4 || Math.abs(right[i]) > 1e-4)) loud = i;
        }
        left.fill(0, count);
        right.fill(0, count);
        Atomics.store(this.counts, 1, (read + count) | 0);
        Atomics.notify(this.counts, 1, 1);
        if (count < left.length) Atomics.add(this.counts, 2, 1);
        // A sound after silence, for the page's latency figures: when it was handed to the output
        // and when its first frame is due there (this quantum plays as soon as it is handed over).
        if (loud >= 0 && this.quiet + loud >= this.quietFrames) {
            const now = Date.now();
            this.port.postMessage([now, now + 1000 * loud / sampleRate]);
        }
        this.quiet = loud >= 0 ? 0 : this.quiet + left.length;
        return true;
    }
}

registerProcessor("piano-mixer-output", PianoMixerOutput);
