// The demo's page: each run in a fresh module instance behind a loading and a start screen, the canvas,
// keys, the music through Web Audio, and the query's test and timing runs (?t=SECONDS, ?silent, ?bench
// or ?bench=SECONDS). The browser decodes the music for playback on its own threads while the start
// screen waits; the module decodes it again, as it plays, for the spectrum only. ?bench&cold times the
// run without the warm-up the page does behind its start screen.
'use strict';

(function () {
  const MUSIC_FILE = 'Morv-Quintaleb.ogg';
  const WIDTH = 640;
  const HEIGHT = 400;
  const AUDIO_WAIT_MS = 1000; // how long a start waits for the audio context to run
  const LENGTH_SLACK_S = 0.05; // the browser's decoded music may end this far from the stream's length
  const ESCAPE = 27;
  const WARM_UP_FPS = 4; // the warm-up run's clock: every window runs some frames, the whole in a second or two
  const WARM_UP_WAIT_MS = 1500; // how long a start waits for an unfinished warm-up before giving it up

  const query = new URLSearchParams(location.search);
  const stopAt = query.has('t') ? Number(query.get('t')) : null;
  const bench = query.has('bench');
  const benchTo = bench && query.get('bench') ? Number(query.get('bench')) : 212.6;
  const silent = query.has('silent'); // every spectrum bin 0 and no sound
  const noSound = silent || stopAt !== null || bench; // the virtual-clock runs play none either
  const cold = query.has('cold'); // ?bench without the warm-up that the live page runs behind its start screen

  const canvas = document.getElementById('screen');
  const context2d = canvas.getContext('2d', { alpha: false });
  const note = document.getElementById('note');
  const table = document.getElementById('table');
  const progress = document.getElementById('progress');

  let compiled = null; // the WebAssembly module, compiled once
  let soundtrack = Promise.resolve(null); // the music file's bytes, or null when the page has none
  let expectMusic = false; // the run's music stream opened: its start waits for the decoded sound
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
    soundState: () => sound.state,
  };
  window.hovetraPage = page;

  function setState(next) {
    state = next;
    document.body.dataset.state = next;
    showProgress();
  }

  function showNote(text) {
    note.textContent = text;
  }

  // ---- progress ---------------------------------------------------------------------------------

  const loaded = { program: 0, music: 0 }; // fractions of the two downloads

  // One line over the picture while anything loads; empty (hidden) when nothing does.
  function showProgress() {
    let text = '';
    const percent = (fraction) => Math.floor(fraction * 100) + ' %';
    if (state === 'loading' && !compiled)
      text = `loading: program ${percent(loaded.program)}` + (noSound ? '' : `, music ${percent(loaded.music)}`);
    else if (state === 'loading') text = 'loading: building the tables';
    else if (sound.state === 'decoding' && state === 'starting') text = 'decoding the music: the demo starts when it is ready';
    else if (sound.state === 'decoding' && state === 'start') text = 'decoding the music';
    else if (state === 'starting' && warmUp && !warmUp.finished) text = 'compiling: the demo starts in a moment';
    progress.textContent = text;
  }

  // A file's download as a response whose body counts its bytes into `part` of the progress line.
  async function countedResponse(url, part, type) {
    const response = await fetch(url);
    if (!response.ok) throw new Error(url + ': ' + response.status);
    const total = Number(response.headers.get('Content-Length')) || 0;
    if (!response.body || !total || typeof TransformStream === 'undefined') return response;
    let size = 0;
    const counter = new TransformStream({
      transform(piece, controller) {
        size += piece.byteLength;
        loaded[part] = Math.min(size / total, 1);
        showProgress();
        controller.enqueue(piece);
      },
    });
    return new Response(response.body.pipeThrough(counter), { headers: { 'Content-Type': type } });
  }

  // The program is compiled as it downloads, where the browser can.
  async function compileProgram() {
    const response = countedResponse('hovetra.wasm', 'program', 'application/wasm');
    if (WebAssembly.compileStreaming) return WebAssembly.compileStreaming(response);
    return WebAssembly.compile(await (await response).arrayBuffer());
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

  // The picture is always the same bytes of the module's memory: one ImageData over them serves every
  // frame, made anew only for another module instance or a grown memory, so frames leave no garbage.
  let picture = null;

  function drawPixels(memory, address, width, height) {
    const data = picture && picture.data;
    if (!data || data.buffer !== memory || data.byteOffset !== address || picture.width !== width || picture.height !== height)
      picture = new ImageData(new Uint8ClampedArray(memory, address, width * height * 4), width, height);
    context2d.putImageData(picture, 0, 0);
  }

  // ---- music ------------------------------------------------------------------------------------

  const audio = {
    context: null,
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

  // The music decoded by the browser for playback: 'none' (no file, or no Web Audio to decode it),
  // 'decoding', 'ready' or 'failed'. Decoding needs no running context, so it starts with the download.
  const sound = { state: 'none', buffer: null, decoded: Promise.resolve() };

  // Channels and frames per second from the Vorbis identification header on the first page, so that the
  // browser decodes at the file's own rate; null when the bytes do not start so.
  function vorbisShape(bytes) {
    for (let i = 0; i + 16 <= Math.min(bytes.length, 512); ++i) {
      if (bytes[i] !== 1 || String.fromCharCode(...bytes.subarray(i + 1, i + 7)) !== 'vorbis') continue;
      const rate = (bytes[i + 12] | (bytes[i + 13] << 8) | (bytes[i + 14] << 16) | (bytes[i + 15] << 24)) >>> 0;
      return { channels: bytes[i + 11], rate };
    }
    return null;
  }

  function decodeSound(bytes) {
    const Offline = window.OfflineAudioContext || window.webkitOfflineAudioContext;
    const shape = vorbisShape(bytes);
    if (!Offline || !shape || !(window.AudioContext || window.webkitAudioContext)) return; // nothing could play it
    let context;
    try {
      context = new Offline(Math.max(1, shape.channels), 1, shape.rate);
    } catch (error) {
      return; // a rate this browser cannot hold: the demo runs silent
    }
    sound.state = 'decoding';
    showProgress();
    // decodeAudioData takes the bytes over: it gets a copy, and the module the original.
    sound.decoded = context.decodeAudioData(bytes.slice().buffer).then(
      (buffer) => {
        performance.mark('hovetra: music decoded');
        sound.buffer = buffer;
        sound.state = 'ready';
        showProgress();
      },
      (error) => {
        console.warn('the browser could not decode the music:', error);
        sound.state = 'failed';
        showProgress();
      }
    );
  }

  function audioStart(frames, channels, rate) {
    const context = audio.context;
    if (noSound || !context || context.state !== 'running') return false;
    const buffer = sound.buffer;
    if (!buffer || buffer.numberOfChannels !== channels || Math.abs(buffer.duration - frames / rate) > LENGTH_SLACK_S)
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

  // The title is set once the module's turn ends, to its last value: setting it costs the browser more
  // than the frame that changed it, and the frame rate in it changes nearly every frame.
  let pendingTitle = null;
  function setTitle(title) {
    if (pendingTitle === null)
      queueMicrotask(() => {
        document.title = pendingTitle;
        pendingTitle = null;
      });
    pendingTitle = title;
  }

  const hooks = {
    drawPixels,
    setTitle,
    clockMs: () => (audio.source ? audio.originMs + audioHeardSeconds() * 1000 : performance.now()),
    messageBox: (text, caption) => showNote(caption + ': ' + text),
    audioStart,
    audioHeardSeconds,
    audioStop,
    waitForStart: (musicOpened, resume) => {
      if (bench) {
        // Timed as a live run goes after its start screen: warmed up first, unless ?cold.
        (cold ? Promise.resolve() : startWarmUp()).then(resume);
        return;
      }
      expectMusic = musicOpened;
      resumeDemo = resume;
      setState('start');
      startWarmUp();
    },
    frameShown: (t, frame) => {
      page.shown = { t, frame };
      setState('shown');
    },
  };

  // What a warm-up instance sees of the page: nothing it does shows; `abandoned` leaves it asleep at its
  // next yield.
  const quietHooks = {
    drawPixels: () => {},
    setTitle: () => {},
    clockMs: () => performance.now(),
    messageBox: () => {},
    audioStart: () => false,
    audioHeardSeconds: () => 0,
    audioStop: () => {},
    waitForStart: () => {},
    frameShown: () => {},
    abandoned: false,
  };

  function newInstance(pageHooks = hooks) {
    return createHovetra({
      page: pageHooks,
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
    const failure = await runEntry(demo);
    audioStop();
    if (failure) {
      console.error('the demo stopped:', failure);
      showNote('The demo stopped: ' + failure);
    }
    return failure;
  }

  // The entry routine in `instance`, with the music file in its files; the error that stopped it, or null.
  async function runEntry(instance) {
    const music = await soundtrack;
    if (music) instance.FS.writeFile('/' + MUSIC_FILE, music);
    performance.mark('hovetra: entry routine');
    try {
      await instance.ccall('main', 'number', ['number', 'number'], [0, 0], { async: true });
    } catch (error) {
      if (!(error && error.name === 'ExitStatus')) return error;
    }
    return null;
  }

  // The browser first compiles the program quickly and compiles a function fully only once it has run
  // a while, which made the first frames of each window slow. So the whole timeline runs once, unseen,
  // in an instance of its own behind the start screen: instances of one module share its compiled code.
  // Once per page; a start meanwhile abandons it where it is.
  let warmUp = null;
  function startWarmUp() {
    if (warmUp) return warmUp.done;
    const spare = { hooks: { ...quietHooks }, done: null, finished: false };
    warmUp = spare;
    spare.done = (async () => {
      performance.mark('hovetra: warm-up');
      const instance = await newInstance(spare.hooks);
      instance._web_warm_up(WARM_UP_FPS);
      const failure = await runEntry(instance);
      if (failure) console.warn('the warm-up stopped:', failure);
      else performance.mark('hovetra: warmed up');
      spare.finished = true;
      showProgress();
    })();
    return spare.done;
  }

  function abandonWarmUp() {
    if (warmUp) warmUp.hooks.abandoned = true;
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
    // A warm-up nearly done is waited for, as it runs on the thread the frames need.
    const warmed = warmUp ? Promise.race([warmUp.done, new Promise((resolve) => setTimeout(resolve, WARM_UP_WAIT_MS))]) : null;
    if (!noSound) {
      openAudioContext(); // inside the gesture
      const running = audioRunning();
      if (expectMusic && audio.context) await sound.decoded; // the progress line says so meanwhile
      if (!(await running))
        showNote('Sound could not start in this browser: the demo runs silent, on the page clock.');
      else if (expectMusic && sound.state !== 'ready')
        showNote('This browser could not decode the music: the demo runs silent, on the page clock.');
    }
    await warmed;
    abandonWarmUp();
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

  // The program and the music download side by side; the music is handed to the browser's decoder
  // as soon as it is here, while the module builds its tables.
  async function load() {
    fitCanvas();
    showProgress();
    soundtrack = countedResponse(MUSIC_FILE, 'music', 'audio/ogg')
      .then((response) => response.arrayBuffer())
      .then(
        (buffer) => {
          performance.mark('hovetra: music downloaded');
          const bytes = new Uint8Array(buffer);
          if (!noSound) decodeSound(bytes);
          return bytes;
        },
        () => null
      );
    compiled = await compileProgram();
    performance.mark('hovetra: program compiled');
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
