// The demo's page: each run in a fresh module instance behind a loading and a start screen, the canvas,
// keys, the music through Web Audio, and the query's test and timing runs (?t=SECONDS, ?silent, ?bench
// or ?bench=SECONDS).
'use strict';

(function () {
  const MUSIC_FILE = 'Morv-Quintaleb.ogg';
  const WIDTH = 640;
  const HEIGHT = 400;
  const AUDIO_WAIT_MS = 1000; // how long a start waits for the audio context to run
  const ESCAPE = 27;

  const query = new URLSearchParams(location.search);
  const stopAt = query.has('t') ? Number(query.get('t')) : null;
  const bench = query.has('bench');
  const benchTo = bench && query.get('bench') ? Number(query.get('bench')) : 212.6;
  const silent = query.has('silent'); // every spectrum bin 0 and no sound
  const noSound = silent || stopAt !== null || bench; // the virtual-clock runs play none either

  const canvas = document.getElementById('screen');
  const context2d = canvas.getContext('2d', { alpha: false });
  const note = document.getElementById('note');
  const table = document.getElementById('table');

  let compiled = null; // the WebAssembly module, compiled once
  let music = null; // the soundtrack's bytes, or null when the page has none
  let demo = null; // the module instance of the next or current run
  let state = 'loading';
  let resumeDemo = null; // carries the waiting demo on from its start screen

  // What the tests read.
  const page = {
    get state() {
      return state;
    },
    shown: null, // {t, frame} of the frame shown by ?t
    benchTable: null,
    audioState: () => (audio.context ? audio.context.state : 'none'),
    audioPlaying: () => audio.source !== null,
  };
  window.hovetraPage = page;

  function setState(next) {
    state = next;
    document.body.dataset.state = next;
  }

  function showNote(text) {
    note.textContent = text;
  }

  // ---- picture ----------------------------------------------------------------------------------

  // The largest whole multiple of 640 x 400 device pixels that fits the window, centred by the page's
  // layout; a window smaller than the picture gets it shrunk to fit.
  function fitCanvas() {
    const ratio = window.devicePixelRatio || 1;
    const across = (window.innerWidth * ratio) / WIDTH;
    const down = (window.innerHeight * ratio) / HEIGHT;
    const fit = Math.min(across, down);
    const scale = fit >= 1 ? Math.floor(fit) : fit;
    canvas.style.width = (WIDTH * scale) / ratio + 'px';
    canvas.style.height = (HEIGHT * scale) / ratio + 'px';
  }

  function drawPixels(rgba, width, height) {
    const pixels = new Uint8ClampedArray(rgba.buffer, rgba.byteOffset, width * height * 4);
    context2d.putImageData(new ImageData(pixels, width, height), 0, 0);
  }

  // ---- music ------------------------------------------------------------------------------------

  const audio = {
    context: null,
    buffer: null, // the music, ready before the start
    source: null,
    startAt: 0, // context time when the sound's first frame was due
    originMs: 0, // page clock when it was started: the clock while it plays counts from here
    heard: 0, // seconds heard so far, never going back
  };

  // Called inside the user's gesture, which browsers require before they play sound.
  function openAudioContext() {
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return;
    try {
      if (!audio.context) audio.context = new Context();
      audio.context.resume().catch(() => {});
    } catch (error) {
      audio.context = null;
    }
  }

  async function audioRunning() {
    if (!audio.context) return false;
    if (audio.context.state !== 'running') {
      const wait = new Promise((resolve) => setTimeout(resolve, AUDIO_WAIT_MS));
      await Promise.race([audio.context.resume().catch(() => {}), wait]);
    }
    return audio.context.state === 'running';
  }

  // The decoded sound as a Web Audio buffer, made while the start screen waits (no context needed).
  function prepareSound(samples, frames, channels, rate) {
    audio.buffer = null;
    if (noSound || !samples || typeof AudioBuffer === 'undefined') return;
    try {
      audio.buffer = new AudioBuffer({ numberOfChannels: channels, length: frames, sampleRate: rate });
    } catch (error) {
      return; // a format this browser cannot hold: the demo runs silent
    }
    for (let c = 0; c < channels; ++c) {
      const out = audio.buffer.getChannelData(c);
      for (let i = 0, j = c; i < frames; ++i, j += channels) out[i] = samples[j] / 32768;
    }
  }

  function audioStart(samples, frames, channels, rate) {
    const context = audio.context;
    if (noSound || !context || context.state !== 'running') return false;
    const buffer = audio.buffer;
    if (!buffer || buffer.length !== frames || buffer.numberOfChannels !== channels || buffer.sampleRate !== rate)
      return false;
    const source = context.createBufferSource();
    source.buffer = buffer;
    source.connect(context.destination);
    audio.startAt = context.currentTime;
    source.start(audio.startAt);
    audio.source = source;
    audio.originMs = performance.now();
    audio.heard = 0;
    return true;
  }

  // The output timestamp says which context time the speakers play at which page time; between two
  // updates it is carried forward on the page clock.
  function audioHeardSeconds() {
    const context = audio.context;
    if (!audio.source || !context) return 0;
    let now;
    const stamp = context.getOutputTimestamp ? context.getOutputTimestamp() : null;
    if (stamp && stamp.performanceTime > 0) {
      now = stamp.contextTime + (performance.now() - stamp.performanceTime) / 1000;
    } else {
      now = context.currentTime - (context.baseLatency || 0) - (context.outputLatency || 0);
    }
    audio.heard = Math.max(audio.heard, now - audio.startAt);
    return audio.heard;
  }

  function audioStop() {
    if (!audio.source) return;
    try {
      audio.source.stop();
    } catch (error) {
      // never started: nothing to stop
    }
    audio.source.disconnect();
    audio.source = null;
  }

  // ---- the module -------------------------------------------------------------------------------

  const hooks = {
    drawPixels,
    setTitle: (title) => {
      document.title = title;
    },
    clockMs: () => (audio.source ? audio.originMs + audioHeardSeconds() * 1000 : performance.now()),
    messageBox: (text, caption) => showNote(caption + ': ' + text),
    audioStart,
    audioHeardSeconds,
    audioStop,
    waitForStart: (samples, frames, channels, rate, resume) => {
      prepareSound(samples, frames, channels, rate);
      resumeDemo = resume;
      setState('start');
    },
    frameShown: (t, frame) => {
      page.shown = { t, frame };
      setState('shown');
    },
  };

  function newInstance() {
    return createHovetra({
      page: hooks,
      noInitialRun: true,
      instantiateWasm(imports, receive) {
        WebAssembly.instantiate(compiled, imports).then((instance) => receive(instance, compiled));
        return {};
      },
      print: (text) => console.log(text),
      printErr: (text) => console.warn(text),
    });
  }

  function nextFrame() {
    return new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
  }

  // One run of the demo's entry routine; the error that stopped it, or null. Escape ends it through
  // exit(0), which the module reports as an ExitStatus; the page then stops the sound, as the end of a
  // process would.
  async function runDemo() {
    if (music) demo.FS.writeFile('/' + MUSIC_FILE, music);
    let failure = null;
    try {
      await demo.ccall('main', 'number', ['number', 'number'], [0, 0], { async: true });
    } catch (error) {
      if (!(error && error.name === 'ExitStatus')) failure = error;
    }
    audioStop();
    if (failure) {
      console.error('the demo stopped:', failure);
      showNote('The demo stopped: ' + failure);
    }
    return failure;
  }

  // Live runs, each in a fresh instance: the entry routine builds its tables and decodes the music
  // behind the loading screen, then waits on the start screen (waitForStart) for a key or click.
  async function runLive() {
    for (;;) {
      demo = await newInstance();
      setState('loading');
      demo._web_show_loading_screen();
      if (silent) demo._web_silence();
      showNote('');
      await nextFrame(); // the loading screen is seen before the start-up holds the page
      if (await runDemo()) return;
    }
  }

  // The user's gesture, which lets the page start the sound: then the demo goes on.
  async function start() {
    if (state !== 'start') return;
    setState('starting');
    if (!noSound) {
      openAudioContext(); // inside the gesture
      if (!(await audioRunning()))
        showNote('Sound could not start in this browser: the demo runs silent, on the page clock.');
    }
    const resume = resumeDemo;
    resumeDemo = null;
    setState('running');
    resume();
  }

  async function runTestFrame() {
    demo._web_stop_at(stopAt);
    if (silent) demo._web_silence();
    setState('running');
    await runDemo();
    if (state !== 'shown') setState('ended'); // the demo ended before that time
  }

  async function runBench() {
    demo._web_bench_until(benchTo);
    setState('running');
    await runDemo();
    page.benchTable = demo.UTF8ToString(demo._web_bench_table());
    console.log(page.benchTable);
    table.textContent = page.benchTable;
    setState('ended');
  }

  function keyCode(event) {
    if (event.key === 'Escape') return ESCAPE;
    return event.key.length === 1 ? event.key.charCodeAt(0) & 255 : 0;
  }

  window.addEventListener('keydown', (event) => {
    if (event.key === 'Enter' && event.altKey) {
      // The demo's start-up title offers Alt + Enter for the full screen: here it is the page's.
      if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
      else document.documentElement.requestFullscreen().catch(() => {});
      return;
    }
    if (state === 'start') {
      const modifierOnly = ['Shift', 'Control', 'Alt', 'Meta'].includes(event.key);
      if (event.key !== 'Escape' && !modifierOnly && !event.ctrlKey && !event.metaKey && !event.altKey) start();
      return;
    }
    if (state !== 'running') return;
    const code = keyCode(event);
    if (code) demo._web_push_key(code);
    if (code === ESCAPE) event.preventDefault();
  });
  window.addEventListener('click', () => start());
  window.addEventListener('resize', fitCanvas);

  async function load() {
    fitCanvas();
    const [wasm, sound] = await Promise.all([
      fetch('hovetra.wasm').then((response) => {
        if (!response.ok) throw new Error('hovetra.wasm: ' + response.status);
        return response.arrayBuffer();
      }),
      fetch(MUSIC_FILE).then(
        (response) => (response.ok ? response.arrayBuffer() : null),
        () => null
      ),
    ]);
    compiled = await WebAssembly.compile(wasm);
    music = sound ? new Uint8Array(sound) : null;
    if (stopAt !== null) {
      demo = await newInstance();
      await runTestFrame();
    } else if (bench) {
      demo = await newInstance();
      await runBench();
    } else {
      await runLive();
    }
  }

  load().catch((error) => {
    console.error('the page could not load the demo:', error);
    showNote('The demo could not load: ' + error.message);
  });
})();
