#!/usr/bin/env node
// The page's figures in headless Chromium (Debian's chromium, puppeteer-core from tests/web):
//
//   node bench/web_page.mjs open  [--dir build-web] [--runs 5]     navigation -> start screen
//   node bench/web_page.mjs bench [--dir build-web] [--to 212.6] [--cold]  the ?bench table and its worst rows
//                                                                  (--cold: without the page's warm-up)
//   node bench/web_page.mjs live  [--dir build-web] [--seconds 215] animation-frame gaps of a live run
//   node bench/web_page.mjs idle  [--seconds 180]                  the same gaps on an empty page
//
// Each run opens the page in a fresh browser context (no cache shared between runs) from a loopback
// server of its own, cross-origin isolated for a finer clock. `open` reports the time from navigation to the first progress indication and to
// the start screen (the page's body data-state turning "start"). `live` clicks the start screen and
// records every animation frame until the demo leaves its running state or --seconds pass, then
// reports the gaps over 33 and 50 ms, the longest with the demo time it fell at, and the long tasks
// Chromium saw. `idle` counts the gaps of an empty page over the same time: what the machine's load
// alone costs, the baseline for `live`. `--display :N` shows the browser as a window on that X server
// instead of headless (bench/side_by_side.sh puts it beside the demo's own window). Every figure is printed with the machine's load average at its start and end, since
// a shared machine distorts timings. CHROMIUM names another browser binary.
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, extname, join, normalize, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const require = createRequire(join(root, 'tests/web/package.json'));
const puppeteer = require('puppeteer-core');

const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.ogg': 'audio/ogg' };

function options(argv) {
  const result = { mode: argv[0], dir: join(root, 'build-web'), runs: 5, to: null, seconds: 215, display: null, cold: false };
  for (let i = 1; i < argv.length; i += 2) {
    const [name, value] = [argv[i], argv[i + 1]];
    if (name === '--dir') result.dir = resolve(value);
    else if (name === '--runs') result.runs = Number(value);
    else if (name === '--to') result.to = Number(value);
    else if (name === '--seconds') result.seconds = Number(value);
    else if (name === '--display') result.display = value;
    else if (name === '--cold') {
      result.cold = true; // takes no value
      --i;
    }
    else throw new Error(`unknown option ${name}`);
  }
  if (!['open', 'bench', 'live', 'idle'].includes(result.mode)) throw new Error('mode: open, bench, live or idle');
  return result;
}

function load() {
  return readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ');
}

function serve(dir) {
  const server = createServer(async (request, response) => {
    let path = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    if (path === '/idle') {
      response.writeHead(200, { 'Content-Type': 'text/html' });
      response.end('<!DOCTYPE html><title>idle</title><body data-state="idle"></body>');
      return;
    }
    if (path.endsWith('/')) path += 'index.html';
    try {
      const body = await readFile(join(dir, normalize(path).replace(/^(\.\.[/\\])+/, '')));
      // Cross-origin isolation gives the page's clock 5 us steps instead of 100 us.
      response.writeHead(200, {
        'Content-Type': TYPES[extname(path)] || 'application/octet-stream',
        'Cross-Origin-Opener-Policy': 'same-origin',
        'Cross-Origin-Embedder-Policy': 'require-corp',
      });
      response.end(body);
    } catch {
      response.writeHead(404);
      response.end();
    }
  });
  return new Promise((done) => server.listen(0, '127.0.0.1', () => done(server)));
}

// Runs in the page before its own scripts: state changes, animation frames and long tasks, all on the
// page clock (performance.now(), 0 at navigation).
function instrument() {
  const record = { states: [], frames: [], longTasks: [], progressAt: null };
  window.hovetraBench = record;
  const watch = () => {
    const body = document.body;
    if (!body) return requestAnimationFrame(watch);
    const note = () => record.states.push({ state: body.dataset.state, at: performance.now() });
    note();
    new MutationObserver(note).observe(body, { attributes: true, attributeFilter: ['data-state'] });
    const progress = document.getElementById('progress');
    const seen = () => {
      if (record.progressAt === null && progress && progress.textContent.trim() !== '')
        record.progressAt = performance.now();
    };
    if (progress) {
      seen();
      new MutationObserver(seen).observe(progress, { childList: true, characterData: true, subtree: true });
    }
  };
  document.addEventListener('DOMContentLoaded', watch);
  const frame = (at) => {
    if (record.recordFrames) record.frames.push(at);
    requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
  try {
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) record.longTasks.push({ at: entry.startTime, ms: entry.duration });
    }).observe({ type: 'longtask', buffered: true });
  } catch {
    // no long-task timing in this browser
  }
}

// With a display, a browser window on that X server, as a person would see the page; else headless.
async function launch(display) {
  const profile = mkdtempSync(join(tmpdir(), 'hovetra-bench-'));
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: !display,
    env: display ? { ...process.env, DISPLAY: display } : process.env,
    userDataDir: profile,
    args: [
      '--no-sandbox',
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      '--autoplay-policy=no-user-gesture-required',
    ],
  });
  return { browser, profile };
}

async function openPage(browser, url) {
  const context = await browser.createBrowserContext(); // nothing cached from an earlier run
  const page = await context.newPage();
  await page.setViewport({ width: 1300, height: 820 });
  page.on('pageerror', (error) => console.error('page error:', error.message));
  await page.evaluateOnNewDocument(instrument);
  await page.goto(url);
  return { context, page };
}

const stateTime = (page, state) =>
  page.evaluate((wanted) => {
    const hit = window.hovetraBench.states.find((entry) => entry.state === wanted);
    return hit ? hit.at : null;
  }, state);

async function waitForState(page, state, timeout) {
  await page.waitForFunction((wanted) => document.body && document.body.dataset.state === wanted, { timeout, polling: 50 }, state);
}

async function measureOpen(browser, base, runs) {
  const starts = [];
  for (let run = 0; run < runs; ++run) {
    const before = load();
    const { context, page } = await openPage(browser, base + '/');
    await waitForState(page, 'start', 60000);
    const start = await stateTime(page, 'start');
    const progress = await page.evaluate(() => window.hovetraBench.progressAt);
    // A page that decodes the music apart from the start-up: until it is done, for its mark below.
    await page
      .waitForFunction(() => !window.hovetraPage.soundState || window.hovetraPage.soundState() !== 'decoding', { timeout: 30000, polling: 50 })
      .catch(() => {});
    // When the first text was painted and each download ended, on the same clock.
    const steps = await page.evaluate(() => {
      const paint = performance.getEntriesByName('first-contentful-paint')[0];
      const files = performance
        .getEntriesByType('resource')
        .filter((entry) => /\.(wasm|ogg|js)$/.test(entry.name))
        .map((entry) => `${entry.name.split('/').pop()} ${entry.responseEnd.toFixed(0)}`);
      const marks = performance.getEntriesByType('mark').map((mark) => `${mark.name.replace('hovetra: ', '')} ${mark.startTime.toFixed(0)}`);
      return `first paint ${paint ? paint.startTime.toFixed(0) : '-'}, loaded: ${files.join(', ')}` + (marks.length ? `; ${marks.join(', ')}` : '');
    });
    starts.push(start);
    console.log(
      `open run ${run + 1}: start screen at ${start.toFixed(0)} ms, progress line in the page at ` +
        `${progress === null ? 'never' : progress.toFixed(0) + ' ms'}; ${steps} (load ${before} -> ${load()})`
    );
    await context.close();
  }
  starts.sort((a, b) => a - b);
  console.log(`open: median ${starts[Math.floor(starts.length / 2)].toFixed(0)} ms, min ${starts[0].toFixed(0)}, max ${starts[starts.length - 1].toFixed(0)} over ${runs} runs`);
}

async function measureBench(browser, base, to, cold) {
  const before = load();
  const { context, page } = await openPage(browser, base + (to === null ? '/?bench' : `/?bench=${to}`) + (cold ? '&cold' : ''));
  await waitForState(page, 'ended', 900000);
  const table = await page.evaluate(() => window.hovetraPage.benchTable);
  console.log(table.trimEnd());
  const rows = table
    .trim()
    .split('\n')
    .slice(1)
    .map((line) => line.match(/^(.*?)\s+(\d+)\s+([\d.]+)\s+([\d.]+)\s+([\d.]+)\s+([\d.]+)\s+([\d.]+)\s*$/))
    .filter((match) => match)
    .map(([, label, , median, , max, at]) => ({ label, median: Number(median), max: Number(max), at: Number(at) }));
  const worst = (key) => rows.reduce((a, b) => (b[key] > a[key] ? b : a));
  const median = worst('median');
  const max = worst('max');
  console.log(
    `bench: worst median ${median.median.toFixed(3)} ms (${median.label.trim()}), worst max ` +
      `${max.max.toFixed(3)} ms (${max.label.trim()} at ${max.at.toFixed(3)} s) (load ${before} -> ${load()})`
  );
  await context.close();
}

function reportGaps(label, frames, longTasks, from, until, before) {
  const gaps = [];
  for (let i = 1; i < frames.length; ++i) gaps.push({ ms: frames[i] - frames[i - 1], at: (frames[i - 1] - from) / 1000 });
  const over = (limit) => gaps.filter((gap) => gap.ms > limit).length;
  const longest = [...gaps].sort((a, b) => b.ms - a.ms).slice(0, 5);
  const sorted = gaps.map((gap) => gap.ms).sort((a, b) => a - b);
  const pct = (p) => (sorted.length ? sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))] : NaN);
  console.log(
    `${label}: intervals median ${pct(50).toFixed(1)} ms  p95 ${pct(95).toFixed(1)} ms  p99 ${pct(99).toFixed(1)} ms  ` +
      `max ${(sorted.length ? sorted[sorted.length - 1] : NaN).toFixed(1)} ms`
  );
  console.log(
    `${label}: ${frames.length} animation frames in ${((until - from) / 1000).toFixed(1)} s; gaps > 33 ms: ${over(33)}, ` +
      `> 50 ms: ${over(50)}, > 100 ms: ${over(100)}; longest ` +
      longest.map((gap) => `${gap.ms.toFixed(0)} ms at ${gap.at.toFixed(1)} s`).join(', ') +
      ` (load ${before} -> ${load()})`
  );
  const tasks = [...longTasks].sort((a, b) => b.ms - a.ms);
  console.log(
    `${label}: ${tasks.length} long tasks (> 50 ms)` +
      (tasks.length ? '; longest ' + tasks.slice(0, 5).map((task) => `${task.ms.toFixed(0)} ms at ${((task.at - from) / 1000).toFixed(1)} s`).join(', ') : '')
  );
}

async function measureIdle(browser, base, seconds) {
  const before = load();
  const { context, page } = await openPage(browser, base + '/idle');
  const from = await page.evaluate(() => {
    window.hovetraBench.recordFrames = true;
    return performance.now();
  });
  await new Promise((done) => setTimeout(done, seconds * 1000));
  const record = await page.evaluate(() => {
    window.hovetraBench.recordFrames = false;
    return { frames: window.hovetraBench.frames, longTasks: window.hovetraBench.longTasks, until: performance.now() };
  });
  reportGaps('idle', record.frames, record.longTasks.filter((task) => task.at >= from), from, record.until, before);
  await context.close();
}

async function measureLive(browser, base, seconds) {
  const before = load();
  const { context, page } = await openPage(browser, base + '/');
  await waitForState(page, 'start', 60000);
  await page.evaluate(() => {
    window.hovetraBench.recordFrames = true;
  });
  await page.mouse.click(650, 410);
  await waitForState(page, 'running', 30000);
  const startedAt = await stateTime(page, 'running');
  // Polled from here: one wait in the page longer than the browser protocol's 180 s limit ends early.
  const deadline = Date.now() + seconds * 1000;
  while (Date.now() < deadline && (await page.evaluate(() => document.body.dataset.state === 'running')))
    await new Promise((done) => setTimeout(done, Math.min(1000, deadline - Date.now())));
  const record = await page.evaluate((from) => {
    const bench = window.hovetraBench;
    bench.recordFrames = false;
    const ended = bench.states.find((entry) => entry.at > from && entry.state !== 'running');
    const until = ended ? ended.at : performance.now();
    return { frames: bench.frames.filter((at) => at >= from && at <= until), longTasks: bench.longTasks.filter((task) => task.at >= from && task.at <= until), until };
  }, startedAt);
  reportGaps('live', record.frames, record.longTasks, startedAt, record.until, before);
  await context.close();
}

const settings = options(process.argv.slice(2));
const server = await serve(settings.dir);
const base = `http://127.0.0.1:${server.address().port}`;
const { browser, profile } = await launch(settings.display);
try {
  console.log(`${settings.mode}: ${settings.dir} (load ${load()})`);
  if (settings.mode === 'open') await measureOpen(browser, base, settings.runs);
  else if (settings.mode === 'bench') await measureBench(browser, base, settings.to, settings.cold);
  else if (settings.mode === 'live') await measureLive(browser, base, settings.seconds);
  else await measureIdle(browser, base, settings.seconds);
} finally {
  await browser.close();
  server.close();
  rmSync(profile, { recursive: true, force: true });
}
