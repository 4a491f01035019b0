// The browser build in a real Chromium: the page served by the reference game
// server opens at the loading scene and goes into the level, a move is played
// with the mouse on the canvas, the browser's picture of the screen matches the
// software renderer's picture of the same state, progress survives a reload,
// and the console stays free of errors.
//
//   node tests/web/page_test.mjs SERVER_PROGRAM PAGE_DIR [SCREENSHOT_DIR]
// With SCREENSHOT_DIR the browser's picture of the level goes there as
// web-level.png, with a copy at half size (web-level-half.png).
// Chromium is found on PATH (or PEBBLIX_CHROMIUM names it).
import { spawn, execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, statSync, writeFileSync } from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';
import { PNG } from 'pngjs';

const [serverProgram, pageDir, screenshotDir] = process.argv.slice(2);
if (!serverProgram || !pageDir) {
  console.error('usage: node page_test.mjs SERVER_PROGRAM PAGE_DIR');
  process.exit(2);
}

// The phone-sized screen of the shipped design (1080 x 2338) at a third of its pixels per CSS pixel.
const VIEWPORT = { width: 360, height: 779 };
const SCALE = 3;
const failures = [];
const check = (ok, what) => {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
  if (!ok) failures.push(what);
};

function findChromium() {
  if (process.env.PEBBLIX_CHROMIUM) return process.env.PEBBLIX_CHROMIUM;
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      return execFileSync('which', [name]).toString().trim();
    } catch { /* next */ }
  }
  throw new Error('no chromium on PATH (set PEBBLIX_CHROMIUM)');
}

function freePort() {
  return new Promise((resolve, reject) => {
    const probe = net.createServer();
    probe.once('error', reject);
    probe.listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

async function startServer(dataDir) {
  const port = await freePort();
  const child = spawn(serverProgram,
    ['--listen', `127.0.0.1:${port}`, '--db', `sqlite:${path.join(dataDir, 'pebblix.db')}`, '--web', pageDir],
    { stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  child.stdout.on('data', (d) => { output += d; });
  child.stderr.on('data', (d) => { output += d; });
  const url = `https://127.0.0.1:${port}/`;
  for (let i = 0; i < 200; ++i) {
    if (child.exitCode !== null) throw new Error(`the server ended: ${output}`);
    const up = await new Promise((resolve) => {
      const socket = net.connect(port, '127.0.0.1', () => { socket.end(); resolve(true); });
      socket.on('error', () => resolve(false));
    });
    if (up) return { child, url };
    await new Promise((r) => setTimeout(r, 50));
  }
  child.kill();
  throw new Error(`the server did not listen: ${output}`);
}

const state = (page) => page.evaluate(() => JSON.parse(UTF8ToString(Module._pebblix_page_state())));

async function waitFor(page, what, predicate, seconds) {
  const deadline = Date.now() + seconds * 1000;
  let last = null;
  while (Date.now() < deadline) {
    try {
      last = await state(page);
      if (predicate(last)) return last;
    } catch { /* the module is not there yet */ }
    await page.waitForTimeout(100);
  }
  const shown = last ? { ...last, cells: undefined, buttons: (last.buttons || []).map((b) => b.name) } : null;
  throw new Error(`timed out waiting for ${what}; last state ${JSON.stringify(shown)}`);
}

// A swap of two neighbouring cells that lines up three of a kind.
function findSwap(s) {
  const { width, height, cells } = s;
  const keys = cells.map((c) => c.key);
  const lines = (k, a, b) => {
    const swapped = keys.slice();
    [swapped[a], swapped[b]] = [swapped[b], swapped[a]];
    const at = (r, c) => (r < 0 || c < 0 || r >= height || c >= width ? -1 : swapped[r * width + c]);
    for (const cell of [a, b]) {
      const r = Math.floor(cell / width), c = cell % width, key = swapped[cell];
      if (key < 0) continue;
      for (const [dr, dc] of [[0, 1], [1, 0]]) {
        let run = 1;
        for (let s2 = 1; at(r + dr * s2, c + dc * s2) === key; ++s2) ++run;
        for (let s2 = 1; at(r - dr * s2, c - dc * s2) === key; ++s2) ++run;
        if (run >= 3) return true;
      }
    }
    return false;
  };
  for (let row = height - 1; row >= 0; --row) {
    for (let col = 0; col < width; ++col) {
      const a = row * width + col;
      if (!cells[a].enabled || keys[a] < 0) continue;
      if (cells[a].right && keys[a + 1] >= 0 && lines(0, a, a + 1)) return [a, a + 1];
      if (cells[a].down && keys[a - width] >= 0 && lines(0, a, a - width)) return [a, a - width];
    }
  }
  return null;
}

async function click(page, [x, y]) {
  const box = await page.locator('#canvas').boundingBox();
  await page.mouse.click(box.x + x, box.y + y);
}

// Closes the dialogs a level opens on its way (a first red envelope at a
// hand-over, ...) with the mouse, and returns the state once the board waits
// for a move with no dialog open.
async function awaitBoard(page, what, seconds) {
  const deadline = Date.now() + seconds * 1000;
  for (;;) {
    const left = Math.max(1, (deadline - Date.now()) / 1000);
    const s = await waitFor(page, what,
      (x) => x.scene === 'GameScene' && (x.ready || x.levelEnded || x.dialogs || x.introduction), left);
    if (s.introduction && !s.dialogs) {
      // The overlay of the level's new kinds goes with a touch outside its box.
      console.log('     touching the introduction away');
      await click(page, [4, VIEWPORT.height - 4]);
      await page.waitForTimeout(400);
      continue;
    }
    if (s.levelEnded || (s.ready && !s.dialogs)) return s;
    if (!s.dialogs) {
      await page.waitForTimeout(200);  // a video plays, or the board settles
      continue;
    }
    const buttons = s.buttons || [];
    const button = buttons.find((b) => /close|cancel|back|giveup/i.test(b.name)) || buttons[0];
    if (!button) {
      if (Date.now() > deadline) throw new Error(`${what}: a dialog without a button to press`);
      await page.waitForTimeout(200);
      continue;
    }
    console.log(`     pressing ${button.name} of a dialog`);
    await click(page, button.at);
    // Its answer (a video plays, the dialog goes or another comes) before anything else is touched.
    const before = JSON.stringify(buttons.map((b) => b.name));
    await waitFor(page, 'the dialog to answer',
      (x) => !x.dialogs || JSON.stringify((x.buttons || []).map((b) => b.name)) !== before, 15).catch(() => {});
  }
}

async function dragCells(page, s, [a, b]) {
  const box = await page.locator('#canvas').boundingBox();
  const [x1, y1] = s.cells[a].at, [x2, y2] = s.cells[b].at;
  await page.mouse.move(box.x + x1, box.y + y1);
  await page.mouse.down();
  for (let i = 1; i <= 6; ++i) await page.mouse.move(box.x + x1 + ((x2 - x1) * i) / 6, box.y + y1 + ((y2 - y1) * i) / 6);
  await page.mouse.up();
}

// The picture at half its size, each pixel the mean of a 2 x 2 block.
function halfSize(png) {
  const source = PNG.sync.read(png);
  const width = Math.floor(source.width / 2), height = Math.floor(source.height / 2);
  const out = new PNG({ width, height });
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      for (let ch = 0; ch < 4; ++ch) {
        let sum = 0;
        for (const [dx, dy] of [[0, 0], [1, 0], [0, 1], [1, 1]])
          sum += source.data[((2 * y + dy) * source.width + 2 * x + dx) * 4 + ch];
        out.data[(y * width + x) * 4 + ch] = Math.round(sum / 4);
      }
    }
  }
  return PNG.sync.write(out);
}

function comparePictures(browserPng, softwarePng) {
  const a = PNG.sync.read(browserPng), b = PNG.sync.read(softwarePng);
  if (a.width !== b.width || a.height !== b.height)
    return { sizes: `${a.width}x${a.height} against ${b.width}x${b.height}`, mean: Infinity, farShare: 1 };
  let total = 0, far = 0;
  const pixels = a.width * a.height;
  for (let i = 0; i < pixels; ++i) {
    let worst = 0;
    for (let ch = 0; ch < 3; ++ch) {
      const d = Math.abs(a.data[i * 4 + ch] - b.data[i * 4 + ch]);
      total += d;
      worst = Math.max(worst, d);
    }
    if (worst > 64) ++far;
  }
  return { sizes: `${a.width}x${a.height}`, mean: total / (pixels * 3), farShare: far / pixels };
}

const dataDir = mkdtempSync(path.join(os.tmpdir(), 'pebblix-web-'));
const profileDir = mkdtempSync(path.join(os.tmpdir(), 'pebblix-chromium-'));
let server = null, browser = null, page = null;
try {
  server = await startServer(dataDir);
  const wasm = statSync(path.join(pageDir, 'game.wasm')).size, data = statSync(path.join(pageDir, 'game.data')).size;
  console.log(`page: game.wasm ${(wasm / 1048576).toFixed(2)} MB, game.data ${(data / 1048576).toFixed(2)} MB`);

  browser = await chromium.launchPersistentContext(profileDir, {
    executablePath: findChromium(),
    headless: true,
    viewport: VIEWPORT,
    deviceScaleFactor: SCALE,
    ignoreHTTPSErrors: true,
    args: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist',
           '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run'],
  });
  page = browser.pages()[0] ?? await browser.newPage();
  const consoleErrors = [];
  page.on('console', (m) => { if (m.type() === 'error') consoleErrors.push(m.text()); });
  page.on('pageerror', (e) => consoleErrors.push(String(e)));

  const started = Date.now();
  await page.goto(server.url);
  const first = await waitFor(page, 'the loading scene', (s) => s.scene === 'LoadingScene' || s.scene === 'GameScene', 60);
  check(first.scene === 'LoadingScene' || first.scene === 'GameScene', `the page starts (${first.scene})`);
  let s = await waitFor(page, 'the level', (x) => x.scene === 'GameScene' && (x.ready || x.dialogs || x.introduction), 120);
  console.log(`start: the first frame of the level ${((Date.now() - started) / 1000).toFixed(2)} s after the page was asked for`);
  check(s.nowLevel === 0, `the level is the player's first (nowLevel ${s.nowLevel})`);
  s = await awaitBoard(page, 'the board', 60);

  // The browser's picture and the software renderer's, of one state.
  await page.evaluate(() => Module._pebblix_freeze(1));
  await page.waitForTimeout(200);
  const shot = await page.locator('#canvas').screenshot();
  const software = Buffer.from(await page.evaluate(() => {
    const file = UTF8ToString(Module._pebblix_software_frame());
    return file ? Array.from(FS.readFile(file)) : [];
  }));
  await page.evaluate(() => Module._pebblix_freeze(0));
  if (screenshotDir) {
    mkdirSync(screenshotDir, { recursive: true });
    writeFileSync(path.join(screenshotDir, 'web-level.png'), shot);
    writeFileSync(path.join(screenshotDir, 'web-level-half.png'), halfSize(shot));
  }
  const diff = comparePictures(shot, software);
  console.log(`pictures ${diff.sizes}: mean difference ${diff.mean.toFixed(3)} of 255 a channel, ` +
              `${(100 * diff.farShare).toFixed(3)} % of pixels more than 64 apart`);
  check(diff.mean < 4 && diff.farShare < 0.02, 'the WebGL picture matches the software renderer\'s');

  // Moves by mouse until the level is passed: the player's progress then lies in the store.
  let played = 0;
  for (let move = 0; move < 60 && s.nowLevel === 0; ++move) {
    const swap = findSwap(s);
    if (!swap) break;
    const steps = s.steps;
    await dragCells(page, s, swap);
    s = await waitFor(page, 'a move to end',
      (x) => x.scene !== 'GameScene' || x.nowLevel !== 0 || x.levelEnded || (x.steps !== steps && (x.ready || x.dialogs)), 60);
    if (s.steps !== steps || s.nowLevel !== 0) ++played;
    if (s.scene === 'GameScene' && s.dialogs && !s.levelEnded) s = await awaitBoard(page, 'the board after a move', 60);
    if (s.scene !== 'GameScene' || (s.levelEnded && s.nowLevel === 0)) break;
  }
  check(played > 0, `moves played with the mouse: ${played}`);
  // The pass is stored once the level's end has played out.
  if (s.levelEnded && s.nowLevel === 0 && s.realized >= s.required)
    s = await waitFor(page, 'the pass to be stored', (x) => x.nowLevel === 1, 60);
  check(s.nowLevel === 1, `level 1 is passed (nowLevel ${s.nowLevel}, targets ${s.realized}/${s.required})`);
  // The store writes within a frame or two of the pass; then its save to the browser's storage ends.
  await page.waitForTimeout(1000);
  await page.waitForFunction(() => Module._pebblix_pending_saves() === 0, null, { timeout: 10000 });

  const probe = async () => page.evaluate(() => new Promise((resolve) => {
    const local = (() => { try { const st = FS.stat('/persist/VeskoGameBase.plist'); return st.size + '@' + st.mtime.getTime(); } catch (e) { return 'none'; } })();
    const req = indexedDB.open('EM_FS_/persist');
    req.onsuccess = () => {
      const db = req.result;
      const tx = db.transaction(['FILE_DATA'], 'readonly');
      const get = tx.objectStore('FILE_DATA').get('/persist/VeskoGameBase.plist');
      get.onsuccess = () => { const v = get.result; resolve({ local, remote: v ? (v.contents ? v.contents.length : -1) + '@' + v.timestamp.getTime() : 'none', pending: Module._pebblix_pending_saves() }); db.close(); };
      get.onerror = () => resolve({ local, remote: 'error' });
    };
    req.onerror = () => resolve({ local, remote: 'open error' });
  }));
  console.log('before reload', JSON.stringify(await probe()));
  await page.waitForTimeout(2000);
  console.log('2 s later', JSON.stringify(await probe()));
  await page.reload();
  const again = await waitFor(page, 'the level after the reload',
    (x) => x.scene === 'GameScene' && (x.ready || x.dialogs || x.introduction), 120);
  console.log('after reload', JSON.stringify(await probe()));
  check(again.nowLevel === 1, `after the reload the game goes on from the second level (nowLevel ${again.nowLevel})`);

  check(consoleErrors.length === 0, `no errors on the console${consoleErrors.length ? ': ' + consoleErrors.join(' | ') : ''}`);
} catch (error) {
  check(false, String(error && error.stack || error));
  if (page) {
    const picture = path.join(os.tmpdir(), `pebblix-web-failure-${process.pid}.png`);
    await page.screenshot({ path: picture }).then(() => console.log(`the page at the failure: ${picture}`), () => {});
  }
} finally {
  if (browser) await browser.close();
  if (server) server.child.kill();
  rmSync(dataDir, { recursive: true, force: true });
  rmSync(profileDir, { recursive: true, force: true });
}
console.log(`${failures.length === 0 ? 'passed' : 'failed'}: ${failures.length} failed`);
process.exit(failures.length === 0 ? 0 : 1);
