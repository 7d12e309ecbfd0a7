// Plays the game's web page in a real browser, as a phone would: a landscape
// touch screen of device scale 3, the page served by the game's own server
// (web/serve.py: precompressed files, cache headers). Checks, in order:
//   - game time follows the wall clock (within 5 %) with the frame cap lifted
//     and with the browser calling the game 30 times a second;
//   - the page loads and reaches the main menu, its files come compressed;
//   - a second tab says the game is open elsewhere and starts nothing;
//   - touches reach the stage select and level 1, a touch 18 px beside the
//     answer's man chooses him, and level 1 is won by its recorded answer;
//   - the second tab takes the game over ("Play here"): the first stops and
//     writes nothing more, the second starts with level 1 won, and a reload
//     keeps it;
//   - offline, a reload still opens the game (the service worker) and level 1
//     is won again;
//   - without Web Locks the tabs ask each other, and a second tab still
//     waits and takes over.
// Usage: node browser_test.mjs BUILD_WEB_DIR [SCREENSHOT_DIR]
import { execFileSync } from 'node:child_process';
import { readFile, mkdir } from 'node:fs/promises';
import { join, resolve } from 'node:path';
import { chromium } from 'playwright-core';
import { startServer } from './serve_page.mjs';

const site = resolve(process.argv[2] ?? 'build/web');
const shots = resolve(process.argv[3] ?? join(site, 'screenshots'));
const here = new URL('.', import.meta.url).pathname;
const resources = resolve(here, '../../resources');
const phone = { viewport: { width: 844, height: 390 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
const chromiumArgs = ['--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run',
                      '--use-angle=swiftshader', '--enable-unsafe-swiftshader'];

let server;
function fail(message) {
  console.error(`browser test: ${message}`);
  server?.kill();
  process.exit(1);
}

// The browser: a setting, else chromium on PATH.
function browserPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ['chromium', 'chromium-browser']) {
    try { return execFileSync('which', [name]).toString().trim(); } catch { /* next */ }
  }
  fail('no chromium on PATH (apt-get install chromium), and CHROMIUM is not set');
}

const design = JSON.parse(await readFile(join(resources, 'levelDesignFile.json'), 'utf8'));
const answer = design.level1?.answer?.forecast;
if (!answer) fail('level 1 has no recorded answer');
const men = answer.map((index) => design.level1.manInt[index - 1]);
const allMen = design.level1.manInt.slice(0, design.level1.manCount);

server = await startServer(site);
const base = `http://127.0.0.1:${server.port}`;
await mkdir(shots, { recursive: true });

// A tab and what it is asked. The trace is the game's own (vimbrel.html?trace).
function tab(page, name) {
  page.on('pageerror', (error) => console.error(`${name}: page error:`, error.message));
  page.on('console', (message) => { if (message.type() === 'error') console.error(`${name}:`, message.text()); });
  const events = async () => (await page.evaluate(() => {
    try { return FS.readFile('/trace.jsonl', { encoding: 'utf8' }); } catch { return ''; }
  })).split('\n').filter(Boolean).map((line) => JSON.parse(line));
  return {
    page,
    events,
    async waitFor(what, test, seconds = 30) {
      const until = Date.now() + seconds * 1000;
      while (Date.now() < until) {
        const found = (await events()).find(test);
        if (found) return found;
        await page.waitForTimeout(100);
      }
      fail(`${name}: waited ${seconds} s for ${what}`);
    },
    // Content units (480 by 360, letterboxed into the canvas) to the page's
    // pixels, then `dx` CSS pixels more to the right.
    async touch(x, y, dx = 0) {
      const box = await page.locator('canvas').boundingBox();
      const scale = Math.min(box.width / 480, box.height / 360);
      const left = box.x + (box.width - 480 * scale) / 2, top = box.y + (box.height - 360 * scale) / 2;
      await page.touchscreen.tap(left + x * scale + dx, top + y * scale);
      await page.waitForTimeout(150);
    },
    async record() {
      return page.evaluate(() => new TextDecoder('latin1').decode(FS.readFile('/data/preferences.sqlite3')));
    },
    saves: () => page.evaluate(() => Module.vimbrelSaved ?? 0),
    owner: () => page.evaluate(() => Module.vimbrelOwner?.state()),
    notice: () => page.evaluate(() => {
      const n = document.getElementById('notice');
      return getComputedStyle(n).display === 'none' ? '' : n.textContent;
    }),
  };
}
const scene = (name) => (e) => e.type === 'scene' && e.name === name;
const level1Won = (record) => /"correctSelected":1/.test(record.match(/"level1":\{[^}]*\}/)?.[0] ?? '');

// Game time against wall time, in a page that shows the main menu.
async function speed(page) {
  await page.waitForFunction(() => { try { return Module._vimbrel_game_frames() > 130; } catch { return false; } },
                             null, { timeout: 60000, polling: 100 });
  return page.evaluate(async () => {
    const f0 = Module._vimbrel_game_frames(), c0 = Module._vimbrel_browser_calls(), t0 = performance.now();
    await new Promise((done) => setTimeout(done, 3000));
    const frames = Module._vimbrel_game_frames() - f0, wall = performance.now() - t0;
    return { ratio: (frames * 1000 / 60) / wall, callRate: (Module._vimbrel_browser_calls() - c0) * 1000 / wall };
  });
}

// 1. Speed, in a browser of its own: the frame cap lifted (chromium's flags,
// and the page's frames from a timer about 240 times a second, since headless
// chromium keeps its refresh at 60), then the game called 30 times a second.
{
  const browser = await chromium.launch({
    executablePath: browserPath(), args: [...chromiumArgs, '--disable-frame-rate-limit', '--disable-gpu-vsync'],
  });
  for (const [what, query] of [['the frame cap lifted', '?fps=240'], ['30 frames a second', '?fps=30']]) {
    const page = await (await browser.newContext(phone)).newPage();
    await page.goto(`${base}/vimbrel.html${query}`);
    const { ratio, callRate } = await speed(page);
    await page.close();
    console.log(`browser test: ${what}: the game called ${callRate.toFixed(1)} times a second, ` +
                `game time ${ratio.toFixed(3)}x the wall clock`);
    if (Math.abs(ratio - 1) > 0.05) fail(`with ${what} game time ran ${ratio.toFixed(3)}x the wall clock`);
  }
  await browser.close();
}

const browser = await chromium.launch({ executablePath: browserPath(), args: chromiumArgs });
const context = await browser.newContext(phone);
const url = `${base}/vimbrel.html?trace`;

// 2. The first tab loads the page; its files come compressed.
const encodings = {};
const a = tab(await context.newPage(), 'tab A');
a.page.on('response', async (response) => {
  const file = new URL(response.url()).pathname.slice(1);
  encodings[file] = (await response.allHeaders())['content-encoding'] ?? 'none';
});
const started = Date.now();
await a.page.goto(url);
await a.waitFor('the main menu', scene('mainMenu'), 60);
const toMenu = Date.now() - started;
for (const file of ['vimbrel.wasm', 'vimbrel.data', 'vimbrel.js']) {
  if (encodings[file] !== 'gzip' && encodings[file] !== 'br') fail(`${file} came with encoding ${encodings[file]}`);
}
await a.page.waitForTimeout(500);
await a.page.screenshot({ path: join(shots, 'main-menu.png') });

// 3. A second tab, opened now, waits and writes nothing.
const b = tab(await context.newPage(), 'tab B');
await b.page.goto(url);
await b.page.waitForFunction(() => Module.vimbrelOwner?.state() === 'waiting', null, { timeout: 30000, polling: 100 });
if (!/open in another tab/.test(await b.notice())) fail(`tab B says "${await b.notice()}"`);
await b.page.screenshot({ path: join(shots, 'second-tab.png') });

// 4. Tab A plays level 1; the answer's man is chosen by a touch 18 px beside him.
await a.page.bringToFront();
await a.touch(240, 165);                      // play
await a.waitFor('the stage select', scene('stageSelect'));
await a.page.waitForTimeout(700);
await a.touch(120, 210);                      // stage 1
await a.waitFor('the stage 1 grid', scene('stages.stage1'));
await a.page.waitForTimeout(700);
await a.touch(90, 120);                       // level 1
await a.waitFor('level 1', scene('stages.level1'));
await a.page.waitForTimeout(500);
async function chooseAndStart(t, beside) {
  for (const man of men) {
    // Beside his drawing (29 units wide), on the side away from the other men.
    const others = allMen.filter((m) => m !== man).map((m) => m.xposition - man.xposition);
    const side = others.some((d) => d > 0 && d < 90) ? -1 : 1;
    if (beside) await t.touch(man.xposition + side * 14.5, man.yposition, side * 18);
    else await t.touch(man.xposition, man.yposition);
  }
  await t.page.screenshot({ path: join(shots, beside ? 'level1-chosen-beside.png' : 'level1-chosen.png') });
  await t.touch(420, 47);                     // start
  const outcome = await t.waitFor('the outcome', (e) => e.type === 'outcome', 30);
  if (outcome.result !== 'COMPLETE') fail(`level 1 by its recorded answer gave ${outcome.result}`);
}
await chooseAndStart(a, true);
await a.page.waitForTimeout(1500);
await a.page.screenshot({ path: join(shots, 'level1-outcome.png') });
await a.page.waitForFunction(() => (Module.vimbrelSaved ?? 0) > 0, null, { timeout: 10000, polling: 100 });
if (await b.owner() !== 'waiting') fail('tab B started while tab A owned the data');

// 5. Tab B takes over: A writes nothing more, B starts with level 1 won.
await b.page.bringToFront();
await b.page.click('#notice-button');
await b.waitFor('the main menu in tab B', scene('mainMenu'), 60);
if (!level1Won(await b.record())) fail('tab B did not start with the progress tab A saved');
if (!/played in another tab/.test(await a.notice())) fail(`tab A says "${await a.notice()}" after the hand-over`);
// B has nothing to write until it plays (its start leaves data that is
// already current as it is); A must stay silent meanwhile.
const savesOfA = await a.saves();
await b.page.waitForTimeout(1500);
if (await a.saves() !== savesOfA) fail('tab A wrote after it handed the data over');
await a.page.screenshot({ path: join(shots, 'first-tab-handed-over.png') });
await a.page.close();
await b.page.reload();
await b.waitFor('the main menu after the reload', scene('mainMenu'), 60);
if (!level1Won(await b.record())) fail('the progress did not survive the reload');

// 6. Offline: the service worker opens the game, and level 1 is played again.
await b.page.waitForFunction(async () => {
  const ready = await navigator.serviceWorker.ready;
  const names = await caches.keys();
  return ready.active && navigator.serviceWorker.controller && names.some((n) => n.startsWith('vimbrel-'));
}, null, { timeout: 60000, polling: 500 });
await context.setOffline(true);
await b.page.reload();
await b.waitFor('the main menu offline', scene('mainMenu'), 60);
await b.touch(240, 165);
await b.waitFor('the stage select offline', scene('stageSelect'));
await b.page.waitForTimeout(700);
await b.touch(120, 210);
await b.waitFor('the stage 1 grid offline', scene('stages.stage1'));
await b.page.waitForTimeout(700);
await b.touch(90, 120);
await b.waitFor('level 1 offline', scene('stages.level1'));
await b.page.waitForTimeout(500);
await chooseAndStart(b, false);
await b.page.waitForTimeout(1500);
await b.page.screenshot({ path: join(shots, 'level1-offline-outcome.png') });
// The tab that took over writes what it plays, offline too.
await b.page.waitForFunction(() => (Module.vimbrelSaved ?? 0) > 0, null, { timeout: 10000, polling: 100 });
await context.setOffline(false);

// 7. A page without Web Locks (served over plain http on a network): the
// tabs ask each other, and a second tab still waits and takes over.
{
  const plain = await browser.newContext(phone);
  await plain.addInitScript(() => { delete Navigator.prototype.locks; });
  const c = tab(await plain.newPage(), 'tab C');
  await c.page.goto(url);
  await c.waitFor('the main menu without locks', scene('mainMenu'), 60);
  const d = tab(await plain.newPage(), 'tab D');
  await d.page.goto(url);
  await d.page.waitForFunction(() => Module.vimbrelOwner?.state() === 'waiting', null, { timeout: 30000, polling: 100 });
  await d.page.click('#notice-button');
  await d.waitFor('the main menu in tab D', scene('mainMenu'), 60);
  if (await c.owner() !== 'released') fail(`without locks tab C is "${await c.owner()}" after the hand-over`);
  await plain.close();
}

// 8. A browser whose language is German: the game speaks German, and so do
// the page's own notices.
{
  const german = await browser.newContext({ ...phone, locale: 'de-DE' });
  const g = tab(await german.newPage(), 'tab G');
  await g.page.goto(url);
  const chosen = await g.waitFor('the language', (e) => e.type === 'language', 60);
  if (chosen.code !== 'de') fail(`a German browser's game speaks "${chosen.code}"`);
  if (await g.page.evaluate(() => document.documentElement.lang) !== 'de') fail('the page is not marked German');
  await g.waitFor('the main menu in German', scene('mainMenu'), 60);
  await g.page.waitForTimeout(500);
  await g.page.screenshot({ path: join(shots, 'main-menu-de.png') });
  await german.close();
}

const sizes = {};
for (const file of ['vimbrel.wasm', 'vimbrel.data', 'vimbrel.js', 'vimbrel.html']) {
  sizes[file] = (await readFile(join(site, file))).length;
}
console.log(`browser test: passed; main menu ${toMenu} ms after the page was asked for; sizes ${JSON.stringify(sizes)}`);
console.log(`browser test: screenshots in ${shots}`);
await browser.close();
server.kill();
