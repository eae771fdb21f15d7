// The demo's page in headless Chromium: start screen, a live run with its music, Escape, the progress
// line and a start screen that does not wait for the music's decoding, the notes for a missing
// soundtrack and for a browser without Web Audio, and single frames against hovetra-render's PNGs.
// Environment: HOVETRA_WEB_DIR (the built page), HOVETRA_REF_DIR (PNGs of hovetra-render --silent
// --png-at 40,120, in music/ of --png-at 40 with the music, and bench.txt, its --bench --to 22 table),
// CHROMIUM (the browser binary).
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { extname, join, normalize } from 'node:path';
import puppeteer from 'puppeteer-core';

const WEB_DIR = process.env.HOVETRA_WEB_DIR;
const REF_DIR = process.env.HOVETRA_REF_DIR;
const CHROMIUM = process.env.CHROMIUM || '/usr/bin/chromium';
const MUSIC_FILE = 'Morv-Quintaleb.ogg';
const STARTUP_TITLE = 'by Quellbranox ! fullscreen = Alt + Entrer'; // as document.title gives it, spaces collapsed

const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.png': 'image/png' };

// The page at /, the same page without its soundtrack at /no-music/, the reference PNGs at /ref/.
function serve() {
  const server = createServer(async (request, response) => {
    let path = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    let root = WEB_DIR;
    if (path.startsWith('/ref/')) {
      root = REF_DIR;
      path = path.slice(4);
    } else if (path.startsWith('/no-music/')) {
      path = path.slice(9);
      if (path === '/' + MUSIC_FILE) path = '/missing';
    }
    if (path.endsWith('/')) path += 'index.html';
    try {
      const body = await readFile(join(root, normalize(path).replace(/^(\.\.[/\\])+/, '')));
      response.writeHead(200, { 'Content-Type': TYPES[extname(path)] || 'application/octet-stream' });
      response.end(body);
    } catch {
      response.writeHead(404);
      response.end();
    }
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

let server;
let base;
let browser;
let launchFailure = null;

before(async () => {
  server = await serve();
  base = `http://127.0.0.1:${server.address().port}`;
  try {
    browser = await puppeteer.launch({
      executablePath: CHROMIUM,
      headless: true,
      args: ['--no-sandbox', '--autoplay-policy=no-user-gesture-required'],
    });
  } catch (error) {
    launchFailure = error.message.split('\n')[0];
  }
});

after(async () => {
  if (browser) await browser.close();
  server.close();
});

// A fresh page whose console errors, page errors and failed requests are collected.
async function openPage(t, path, prepare, navigation) {
  if (launchFailure) {
    t.skip(`Chromium cannot start: ${launchFailure}`);
    return null;
  }
  const page = await browser.newPage();
  await page.setViewport({ width: 1300, height: 820 });
  page.errors = [];
  page.on('console', (message) => {
    if (message.type() === 'error') page.errors.push(`console: ${message.text()}`);
  });
  page.on('pageerror', (error) => page.errors.push(`page: ${error.message}`));
  if (prepare) await prepare(page);
  await page.goto(base + path, navigation);
  return page;
}

function pageState(page) {
  return page.evaluate(() => window.hovetraPage && window.hovetraPage.state);
}

async function waitForState(page, states, timeout) {
  await page.waitForFunction((wanted) => window.hovetraPage && wanted.includes(window.hovetraPage.state), { timeout, polling: 100 }, states);
}

// The canvas's 640 x 400 pixels as RGBA bytes.
function canvasPixels(page) {
  return page.evaluate(() => {
    const canvas = document.getElementById('screen');
    return Array.from(canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data);
  });
}

function colourCount(rgba) {
  const colours = new Set();
  for (let i = 0; i < rgba.length; i += 4) colours.add((rgba[i] << 16) | (rgba[i + 1] << 8) | rgba[i + 2]);
  return colours.size;
}

describe('live page', () => {
  test('start screen, a run with music within 3 s of a click, and Escape back to the start screen', async (t) => {
    const page = await openPage(t, '/');
    if (!page) return;
    await waitForState(page, ['start'], 60000);
    // The start screen comes before the browser has decoded the music, and a start waits for it (the
    // next test); this one times a start with the music ready.
    await page.waitForFunction(() => window.hovetraPage.soundState() === 'ready', { timeout: 60000, polling: 100 });
    assert.equal(await page.title(), STARTUP_TITLE, "the demo's start-up title, kept until the first frame");
    const startScreen = await canvasPixels(page);
    assert.ok(colourCount(startScreen) >= 3, 'the start screen shows its text');

    await page.mouse.click(650, 410);
    const clicked = Date.now();
    await page.waitForFunction(
      () => {
        const canvas = document.getElementById('screen');
        const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
        const colours = new Set();
        for (let i = 0; i < data.length; i += 4) colours.add((data[i] << 16) | (data[i + 1] << 8) | data[i + 2]);
        return colours.size >= 8 && /^FPS=\d{4}$/.test(document.title);
      },
      { timeout: 3000, polling: 100 }
    );
    const seconds = (Date.now() - clicked) / 1000;
    assert.equal(await pageState(page), 'running');
    assert.equal(await page.evaluate(() => window.hovetraPage.audioState()), 'running');
    assert.ok(await page.evaluate(() => window.hovetraPage.audioPlaying()), 'the music plays through Web Audio');
    const firstTitle = await page.title();
    await new Promise((resolve) => setTimeout(resolve, 500));
    assert.match(await page.title(), /^FPS=\d{4}$/);
    assert.notDeepEqual(await canvasPixels(page), startScreen, 'the picture moves');
    t.diagnostic(`first frames after ${seconds.toFixed(2)} s; titles ${firstTitle}, ${await page.title()}`);

    await page.keyboard.press('Escape');
    await waitForState(page, ['loading', 'start'], 60000); // the next run's start-up may hold the page a while
    assert.equal(await page.evaluate(() => window.hovetraPage.audioPlaying()), false, 'the music stopped');
    await waitForState(page, ['start'], 60000);
    assert.equal(await page.title(), STARTUP_TITLE);
    assert.deepEqual(await canvasPixels(page), startScreen, 'the start screen again');
    await page.mouse.click(650, 410);
    await page.waitForFunction(() => /^FPS=\d{4}$/.test(document.title), { timeout: 3000, polling: 100 });
    assert.ok(await page.evaluate(() => window.hovetraPage.audioPlaying()), 'a second run plays its music too');
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test('a progress line before the program is here; the start screen before the music is decoded', async (t) => {
    let releaseProgram;
    const programHeld = new Promise((resolve) => {
      releaseProgram = resolve;
    });
    const page = await openPage(t, '/', async (p) => {
      // The program's download waits until the test lets it go.
      await p.setRequestInterception(true);
      p.on('request', async (request) => {
        if (request.url().endsWith('/hovetra.wasm')) await programHeld;
        request.continue();
      });
      // So does the browser's decoding of the music.
      await p.evaluateOnNewDocument(() => {
        const decode = BaseAudioContext.prototype.decodeAudioData;
        let release;
        const held = new Promise((resolve) => {
          release = resolve;
        });
        window.releaseMusic = () => release();
        window.musicDecodes = 0;
        BaseAudioContext.prototype.decodeAudioData = function (data) {
          ++window.musicDecodes;
          return held.then(() => decode.call(this, data));
        };
      });
    }, { waitUntil: 'domcontentloaded' });
    if (!page) return;
    const progress = () => page.$eval('#progress', (line) => (line.checkVisibility() ? line.textContent : ''));
    await page.waitForFunction(() => /^loading: program \d+ %/.test(document.getElementById('progress').textContent), { timeout: 10000, polling: 50 });
    assert.equal(await pageState(page), 'loading');
    releaseProgram();

    await waitForState(page, ['start'], 60000);
    assert.equal(await page.evaluate(() => window.musicDecodes), 1, 'the browser decodes the music');
    assert.equal(await page.evaluate(() => window.hovetraPage.soundState()), 'decoding');
    assert.equal(await progress(), 'decoding the music');
    await page.mouse.click(650, 410);
    await new Promise((resolve) => setTimeout(resolve, 500));
    assert.equal(await pageState(page), 'starting', 'a start waits for the music');
    assert.equal(await progress(), 'decoding the music: the demo starts when it is ready');
    assert.equal(await page.title(), STARTUP_TITLE, 'no frame yet');

    await page.evaluate(() => window.releaseMusic());
    await page.waitForFunction(() => /^FPS=\d{4}$/.test(document.title), { timeout: 10000, polling: 100 });
    assert.equal(await page.evaluate(() => window.hovetraPage.soundState()), 'ready');
    assert.ok(await page.evaluate(() => window.hovetraPage.audioPlaying()), 'the music plays');
    assert.equal(await progress(), '', 'the progress line is gone');
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test('a missing soundtrack shows the message as a note and the demo runs silent', async (t) => {
    const page = await openPage(t, '/no-music/');
    if (!page) return;
    await waitForState(page, ['start'], 60000);
    await page.keyboard.press('Space');
    await page.waitForFunction(() => /^FPS=\d{4}$/.test(document.title), { timeout: 3000, polling: 100 });
    assert.equal(await page.$eval('#note', (note) => note.textContent), "Incorrect fmod.DLL: Impossible d'ouvrir la musique");
    assert.equal(await page.evaluate(() => window.hovetraPage.audioPlaying()), false);
    await page.close(); // the 404 of the soundtrack is the point here, so console errors are not checked
  });

  test('without Web Audio the page says so and the demo runs on the page clock', async (t) => {
    const page = await openPage(t, '/', (p) =>
      p.evaluateOnNewDocument(() => {
        delete window.AudioContext;
        delete window.webkitAudioContext;
      })
    );
    if (!page) return;
    await waitForState(page, ['start'], 60000);
    await page.mouse.click(650, 410);
    await page.waitForFunction(() => /^FPS=\d{4}$/.test(document.title), { timeout: 3000, polling: 100 });
    assert.match(await page.$eval('#note', (note) => note.textContent), /^Sound could not start/);
    assert.equal(await page.evaluate(() => window.hovetraPage.audioState()), 'none');
    assert.deepEqual(page.errors, []);
    await page.close();
  });
});

// Silent frames, and frames with the music's spectrum, so that the decoder and the spectrum analysis in
// WebAssembly are held to the native ones too; those at 10, 28, 70 and 112 s are the triangle renderer's
// busiest windows (rose surface, banner drum, pillar field, spiked model), whose vector lanes must give the
// same pixels in the browser's SIMD as in SSE2.
const FRAMES = [
  { seconds: 40, query: '&silent', refs: '/ref/' },
  { seconds: 120, query: '&silent', refs: '/ref/' },
  ...[10, 28, 40, 70, 112].map((seconds) => ({ seconds, query: '', refs: '/ref/music/' })),
];

describe('single frames on the virtual clock', () => {
  for (const { seconds, query, refs } of FRAMES) {
    test(`?t=${seconds}${query} equals hovetra-render's PNG pixel for pixel`, async (t) => {
      const page = await openPage(t, `/?t=${seconds}${query}`);
      if (!page) return;
      await waitForState(page, ['shown', 'ended'], 120000);
      const shown = await page.evaluate(() => window.hovetraPage.shown);
      assert.ok(shown, 'a frame was shown');
      assert.equal(shown.frame, seconds * 30, 'the first frame at or after that time, as the render tool picks');
      const reference = `${refs}frame-${String(shown.frame).padStart(5, '0')}.png`;
      const result = await page.evaluate(async (url) => {
        const image = new Image();
        image.src = url;
        await image.decode();
        const scratch = document.createElement('canvas');
        scratch.width = image.width;
        scratch.height = image.height;
        const context = scratch.getContext('2d');
        context.drawImage(image, 0, 0);
        const want = context.getImageData(0, 0, image.width, image.height).data;
        const canvas = document.getElementById('screen');
        const got = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
        let differing = 0;
        let first = null;
        for (let i = 0; i < got.length; i += 4)
          if (got[i] !== want[i] || got[i + 1] !== want[i + 1] || got[i + 2] !== want[i + 2]) {
            if (first === null) first = { x: (i / 4) % canvas.width, y: Math.floor(i / 4 / canvas.width) };
            ++differing;
          }
        return { width: image.width, height: image.height, differing, first };
      }, reference);
      assert.deepEqual([result.width, result.height], [640, 400]);
      assert.equal(result.differing, 0, `pixels differ, the first at ${JSON.stringify(result.first)}`);
      assert.match(await page.title(), /^FPS=\d{4}$/);
      assert.deepEqual(page.errors, []);
      await page.close();
    });
  }
});

// Rows of a timing table: label and frame count. The header says how many timing columns follow the
// frame count (the native table has more than the page's); lines after the rows (a summary) are left out.
function tableFrames(text) {
  const lines = text.trim().split('\n');
  const timings = lines[0].trim().split(/\s+/).length - 2;
  const row = new RegExp(`^(.*?)\\s+(\\d+)${'\\s+[\\d.]+'.repeat(timings)}\\s*$`);
  const rows = lines
    .slice(1)
    .map((line) => line.match(row))
    .filter((match) => match)
    .map(([, label, frames]) => [label, Number(frames)]);
  assert.ok(rows.length > 0, `no rows read from the table:\n${text}`);
  return rows;
}

describe('timing table', () => {
  test("?bench=22 times the same frames of the same windows as hovetra-render's --bench", async (t) => {
    const page = await openPage(t, '/?bench=22');
    if (!page) return;
    const printed = [];
    page.on('console', (message) => printed.push(message.text()));
    await waitForState(page, ['ended'], 120000);
    const table = await page.evaluate(() => window.hovetraPage.benchTable);
    assert.match(table.split('\n')[0], /^window\s+frames\s+median_ms\s+min_ms\s+max_ms\s+max_at_s\s+draw_median_ms$/);
    const native = await readFile(join(REF_DIR, 'bench.txt'), 'utf8');
    assert.deepEqual(tableFrames(table), tableFrames(native));
    assert.ok(printed.includes(table), 'the table is printed to the console');
    assert.equal(await page.$eval('#table', (pre) => pre.textContent), table);
    const marks = await page.evaluate(() => performance.getEntriesByType('mark').map((mark) => mark.name));
    const warmed = marks.indexOf('hovetra: warmed up');
    assert.ok(warmed >= 0, 'the unseen warm-up ran to its end');
    assert.equal(marks.filter((name) => name === 'hovetra: entry routine').length, 2, 'in an instance of its own');
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test('?bench=22&cold times the same frames without the warm-up', async (t) => {
    const page = await openPage(t, '/?bench=22&cold');
    if (!page) return;
    await waitForState(page, ['ended'], 120000);
    const table = await page.evaluate(() => window.hovetraPage.benchTable);
    const native = await readFile(join(REF_DIR, 'bench.txt'), 'utf8');
    assert.deepEqual(tableFrames(table), tableFrames(native));
    assert.deepEqual(await page.evaluate(() => performance.getEntriesByName('hovetra: warm-up').length), 0);
    assert.deepEqual(page.errors, []);
    await page.close();
  });
});
