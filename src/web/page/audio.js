// The page's sound, for audio.cpp and worklet_news.cpp: an emscripten
// library, merged into the page's module, whose functions the C++ calls as
// declared in page.hpp.
/* global _zorvFillAudio, _zorvWorkletStarts, _zorvWorkletStops, _zorvWorkletReports */
mergeInto(LibraryManager.library, {
    // One mono output at the game's rate. A browser that refuses that rate
    // gets the context's own, and the samples are then stretched to it by
    // repeating or dropping, as a sound card's converter would. Sound starts
    // with the first key press or click, before the game sees that key.
    //
    // The sound is made on the browser's audio thread where the context has
    // an audio worklet (secure contexts: https, and http from the machine
    // itself). Elsewhere, and wherever the worklet fails, a ScriptProcessor
    // of bufferLength samples makes it on the page's thread.
    //
    // A context that has not started running patience ms after the gesture
    // that made it (no working sound device, a browser that holds it back)
    // gets a line on the page, and the game plays on silent; the next key or
    // click tries again with a fresh context.
    startAudioOnGesture: function (rate, bufferLength, startUpFrames, patience) {
        var page = Module.zorvPage || (Module.zorvPage = {});
        var gestures = ['keydown', 'mousedown', 'pointerup', 'touchend'];
        function say(line) {
            document.getElementById('status').textContent = line;
        }
        function refused() {
            say('This browser refused to play sound: the game plays silent.');
        }
        function stalled() {
            say('The sound has not started: the game plays silent. A key tries again.');
        }
        function listen(on) {
            gestures.forEach(function (g) {
                if (on) window.addEventListener(g, start, true);
                else window.removeEventListener(g, start, true);
            });
        }
        // The worklet's script and module are fetched with the page, not at
        // the first key, so that they are of the page's own build even when
        // a newer one has been deployed meanwhile.
        function fetched(file, as) {
            return fetch(file).then(function (r) {
                return r.ok ? r[as]() : Promise.reject(r.status);
            });
        }
        if (window.isSecureContext && window.AudioWorkletNode) {
            page.workletParts = Promise.all([
                fetched('synth.wasm', 'arrayBuffer').then(function (b) {
                    return WebAssembly.compile(b);
                }),
                fetched('synth-worklet.js', 'text'),
            ]);
            page.workletParts.catch(function () {});
        }
        function playOnScriptProcessor(context) {
            var node = context.createScriptProcessor(bufferLength, 0, 1);
            var step = rate / context.sampleRate;
            var position = 0;
            node.onaudioprocess = function (event) {
                var out = event.outputBuffer.getChannelData(0);
                if (step == 1) {
                    var at = _zorvFillAudio(out.length) >> 2;
                    out.set(HEAPF32.subarray(at, at + out.length));
                    return;
                }
                var wanted = Math.floor(position + out.length * step) - Math.floor(position);
                var from = _zorvFillAudio(Math.min(wanted, bufferLength)) >> 2;
                var base = Math.floor(position);
                for (var i = 0; i < out.length; i++) {
                    var source = Math.min(Math.floor(position + i * step) - base, wanted - 1);
                    out[i] = HEAPF32[from + source];
                }
                position += out.length * step;
            };
            node.connect(context.destination);
            page.audioNode = node;
        }
        function playOnWorklet(context, module) {
            var at = _zorvWorkletStarts() >> 2;
            var table = HEAP32[at + 2] >> 1;
            var start = {
                world: HEAP32[at],
                music: HEAP32[at + 1],
                noise: HEAP16.slice(table, table + 65536),
            };
            // A restored run's sound goes on from its clock and envelopes.
            if (HEAP32[at + 3]) start.sound = Array.from(HEAP32.subarray(at + 4, at + 8));
            var node = new AudioWorkletNode(context, 'zorv-synthesiser', {
                numberOfInputs: 0,
                numberOfOutputs: 1,
                outputChannelCount: [1],
                processorOptions: { module: module, rate: rate, start: start },
            });
            // Where the sound has got to, for a run kept meanwhile.
            node.port.onmessage = function (e) {
                var r = e.data;
                if (page.worklet != node || !r.sound) return;
                _zorvWorkletReports(r.change, r.sound[0], r.sound[1], r.sound[2], r.sound[3]);
            };
            // A processor that throws gives way to the page's own.
            node.onprocessorerror = function () {
                if (page.worklet != node) return;
                node.disconnect();
                fallBack(context);
            };
            node.connect(context.destination);
            page.worklet = node;
        }
        // A fresh context may drop a moment of its first output while the
        // sound card starts, and music playing then would jump. The worklet
        // and the page's own buffers alike join once the context's own clock
        // has run past that moment.
        function afterStartUp(context, then) {
            var wait = context.createBufferSource();
            wait.buffer = context.createBuffer(1, startUpFrames, context.sampleRate);
            wait.onended = then;
            wait.connect(context.destination);
            wait.start();
        }
        function fallBack(context) {
            if (page.audio != context) return;
            page.worklet = null;
            _zorvWorkletStops();
            try {
                afterStartUp(context, function () {
                    if (page.audio == context) playOnScriptProcessor(context);
                });
            } catch (e) {
                refused();
            }
        }
        // The script as fetched with the page; resolves to the compiled
        // module.
        function addWorklet(worklet, parts) {
            var script = URL.createObjectURL(new Blob([parts[1]], { type: 'text/javascript' }));
            return worklet.addModule(script).then(function () {
                URL.revokeObjectURL(script);
                return parts[0];
            });
        }
        // The sound joins the context once it runs.
        function play(context) {
            page.audio = context;
            var worklet = page.workletParts && context.audioWorklet;
            var loaded = worklet
                ? page.workletParts.then(function (parts) {
                      return addWorklet(worklet, parts);
                  })
                : Promise.reject();
            loaded.catch(function () {});
            context
                .resume()
                .then(function () {
                    return loaded.then(function (module) {
                        return new Promise(function (done) {
                            afterStartUp(context, done);
                        }).then(function () {
                            if (page.audio == context) playOnWorklet(context, module);
                        });
                    });
                })
                .catch(function () {
                    fallBack(context);
                })
                .then(function () {
                    if (page.audio != context) return;
                    listen(false);
                    say('');
                }, refused);
            setTimeout(function () {
                if (page.audio != context || context.state == 'running') return;
                stalled();
                listen(true);
            }, patience);
        }
        function start() {
            listen(false);
            var old = page.audio;
            if (old) {
                if (old.state == 'running') return;
                page.audio = page.worklet = null;
                old.close().catch(function () {});
            }
            var Context = window.AudioContext || window.webkitAudioContext;
            if (!Context) {
                refused();
                return;
            }
            var context;
            try {
                context = new Context({ sampleRate: rate });
            } catch (e) {
                try {
                    context = new Context();
                } catch (e2) {
                    refused();
                    return;
                }
            }
            try {
                play(context);
            } catch (e) {
                refused();
            }
        }
        listen(true);
    },

    stopPageAudio: function () {
        var page = Module.zorvPage || {};
        var context = page.audio;
        page.audio = page.worklet = null;
        if (page.audioNode) page.audioNode.disconnect();
        page.audioNode = null;
        if (context) context.close().catch(function () {});
    },

    // What changed since the last animation frame, for the worklet: the
    // shown world and the music where not -1, the noise table of 65,536
    // entries at noise where not 0, and effectCount triples of (effect,
    // start, ifSilent) at effects. A message posted while the context
    // closes is lost with it.
    postToWorklet: function (number, world, music, noise, effects, effectCount) {
        var node = (Module.zorvPage || {}).worklet;
        if (!node) return;
        var change = { change: number };
        if (world >= 0) change.world = world;
        if (music >= 0) change.music = music;
        if (noise) change.noise = HEAP16.slice(noise >> 1, (noise >> 1) + 65536);
        if (effectCount) {
            change.effects = HEAP32.slice(effects >> 2, (effects >> 2) + 3 * effectCount);
        }
        try {
            node.port.postMessage(change, change.noise ? [change.noise.buffer] : []);
        } catch (e) {
            // Lost with the closing context.
        }
    },
});
