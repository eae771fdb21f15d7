#!/usr/bin/env node
// Why a live run of the page misses animation frames: records a Chromium trace of the first --seconds of
// a live run (started once the music is decoded) and lists every task of the page's main thread that
// took longer than --over ms, with the CPU time the thread really spent in it. A long task with little
// CPU time is the thread waiting for a core (the machine's load); one with as much CPU time is the
// page's own work (garbage collection, decoding, a slow frame).
//
//   node bench/web_trace.mjs [--dir build-web] [--seconds 25] [--over 30]
//   node bench/web_trace.mjs --bench [SECONDS] [--dir build-web]
//
// With --bench it traces the page's timing run (?bench, to SECONDS or the end) instead: the page names
// every timed frame of 4 ms or more in the timeline, and each is listed with what the browser's
// WebAssembly engine did meanwhile on any thread (compiling, tiering up), summed by event and thread,
// and the length and CPU time of the main-thread task it fell in (a task short of CPU waited for a core).
//
// Uses puppeteer-core from tests/web (npm ci there first) and Debian's chromium (or CHROMIUM).
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { readFileSync, mkdtempSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { dirname, extname, join, normalize, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const require = createRequire(join(root, 'tests/web/package.json'));
const puppeteer = require('puppeteer-core');

const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.ogg': 'audio/ogg' };
const settings = { dir: join(root, 'build-web'), seconds: 25, over: 30, bench: null };
for (let i = 2; i < process.argv.length; i += 2) {
  const [name, value] = [process.argv[i], process.argv[i + 1]];
  if (name === '--bench') {
    const to = value !== undefined && !value.startsWith('--') ? value : '';
    settings.bench = to;
    if (!to) --i; // no time given: the next option follows at once
  } else if (name === '--dir') settings.dir = resolve(value);
  else if (name === '--seconds') settings.seconds = Number(value);
  else if (name === '--over') settings.over = Number(value);
  else throw new Error(`unknown option ${name}`);
}
const load = () => readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ');

const server = createServer(async (request, response) => {
  let path = decodeURIComponent(new URL(request.url, 'http://x').pathname);
  if (path.endsWith('/')) path += 'index.html';
  try {
    const body = await readFile(join(settings.dir, normalize(path).replace(/^(\.\.[/\\])+/, '')));
    response.writeHead(200, { 'Content-Type': TYPES[extname(path)] || 'application/octet-stream' });
    response.end(body);
  } catch {
    response.writeHead(404);
    response.end();
  }
});
await new Promise((done) => server.listen(0, '127.0.0.1', done));
const profile = mkdtempSync(join(tmpdir(), 'hovetra-trace-'));
const browser = await puppeteer.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  headless: true,
  userDataDir: profile,
  args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--autoplay-policy=no-user-gesture-required'],
});
// The bench run's slow frames, each with the engine's work that overlapped it.
async function traceBench(page) {
  const before = load();
  await page.tracing.start({ categories: ['blink.user_timing', 'devtools.timeline', 'v8.wasm', 'disabled-by-default-v8.wasm.detailed'] });
  await page.goto(`http://127.0.0.1:${server.address().port}/?bench` + (settings.bench ? `=${settings.bench}` : ''));
  await page.waitForFunction(() => document.body.dataset.state === 'ended', { timeout: 900000, polling: 200 });
  const events = JSON.parse(Buffer.from(await page.tracing.stop()).toString()).traceEvents;
  if (process.env.HOVETRA_TRACE_FILE) (await import('node:fs')).writeFileSync(process.env.HOVETRA_TRACE_FILE, JSON.stringify({ traceEvents: events }));
  const threads = {};
  for (const event of events) if (event.ph === 'M' && event.name === 'thread_name') threads[`${event.pid}:${event.tid}`] = event.args.name;
  // A measure is a pair of async events, begin and end, with one id.
  const begins = new Map();
  const spans = [];
  for (const event of events) {
    if (!event.name.startsWith('hovetra: slow frame')) continue;
    const key = `${event.name}|${event.id ?? event.id2?.local ?? ''}`;
    if (event.ph === 'b') begins.set(key, event.ts);
    else if (event.ph === 'e' && begins.has(key)) spans.push({ name: event.name.replace('hovetra: ', ''), from: begins.get(key), to: event.ts });
  }
  spans.sort((a, b) => a.from - b.from);
  const work = events.filter((event) => event.ph === 'X' && event.cat && event.cat.includes('wasm'));
  // The main thread's task around a frame, with the CPU time it had: a task with much less CPU time
  // than its length waited for a core meanwhile, which the frame's time then includes.
  const tasks = events.filter(
    (event) => event.ph === 'X' && event.name === 'FunctionCall' && threads[`${event.pid}:${event.tid}`] === 'CrRendererMain'
  );
  const around = (span) => tasks.find((task) => task.ts <= span.from && task.ts + task.dur >= span.to);
  console.log(`trace: ${settings.dir}, ?bench${settings.bench ? '=' + settings.bench : ''}: ${spans.length} slow frames`);
  for (const span of spans) {
    const sums = new Map();
    for (const event of work) {
      const end = event.ts + (event.dur || 0);
      const overlap = Math.min(end, span.to) - Math.max(event.ts, span.from);
      if (overlap <= 0) continue;
      const key = `${event.name} on ${threads[`${event.pid}:${event.tid}`] || event.tid}`;
      const sum = sums.get(key) || { ms: 0, count: 0 };
      sum.ms += overlap / 1000;
      sum.count += 1;
      sums.set(key, sum);
    }
    const listed = [...sums].sort((a, b) => b[1].ms - a[1].ms).slice(0, 6);
    const task = around(span);
    const cpu = task && task.tdur !== undefined ? `; its task ${(task.dur / 1000).toFixed(1)} ms with ${(task.tdur / 1000).toFixed(1)} ms of CPU` : '';
    console.log(`  ${span.name}${cpu}`);
    for (const [key, sum] of listed) console.log(`      ${sum.ms.toFixed(2).padStart(7)} ms  ${sum.count} x ${key}`);
  }
  console.log(`trace: (load ${before} -> ${load()})`);
}

try {
  const page = await browser.newPage();
  await page.setViewport({ width: 1300, height: 820 });
  if (settings.bench !== null) {
    await traceBench(page);
    process.exit(0);
  }
  await page.goto(`http://127.0.0.1:${server.address().port}/`);
  await page.waitForFunction(
    () => document.body.dataset.state === 'start' && (!window.hovetraPage.soundState || window.hovetraPage.soundState() !== 'decoding'),
    { timeout: 60000, polling: 100 }
  );
  const before = load();
  // Few categories: a whole run's trace of the busier ones outgrows node's heap.
  await page.tracing.start({ categories: ['devtools.timeline', 'v8.wasm'] });
  await page.mouse.click(650, 410);
  await new Promise((done) => setTimeout(done, settings.seconds * 1000));
  const events = JSON.parse(Buffer.from(await page.tracing.stop()).toString()).traceEvents;
  const threads = {};
  for (const event of events) if (event.ph === 'M' && event.name === 'thread_name') threads[`${event.pid}:${event.tid}`] = event.args.name;
  // Top-level tasks only: the animation-frame callbacks, other script calls and garbage collections.
  const kinds = new Set(['FireAnimationFrame', 'FunctionCall', 'MinorGC', 'MajorGC', 'V8.GC_MC_BACKGROUND_MARKING']);
  const long = events
    .filter((event) => event.ph === 'X' && kinds.has(event.name) && threads[`${event.pid}:${event.tid}`] === 'CrRendererMain' && event.dur > settings.over * 1000)
    .sort((a, b) => a.ts - b.ts);
  const first = events.filter((event) => event.ph === 'X' && event.name === 'FireAnimationFrame').reduce((t, event) => Math.min(t, event.ts), Infinity);
  console.log(`trace: ${settings.dir}, first ${settings.seconds} s of a live run; main-thread tasks over ${settings.over} ms:`);
  for (const event of long)
    console.log(
      `  ${((event.ts - first) / 1e6).toFixed(2).padStart(7)} s  ${event.name.padEnd(18)} ${(event.dur / 1000).toFixed(1).padStart(6)} ms, ` +
        `CPU ${event.tdur !== undefined ? (event.tdur / 1000).toFixed(1) : '-'} ms`
    );
  console.log(`trace: ${long.length} tasks (load ${before} -> ${load()})`);
} finally {
  await browser.close();
  server.close();
  rmSync(profile, { recursive: true, force: true });
}
