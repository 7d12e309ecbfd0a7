// Plays the game's web page in a real browser, as a phone would: a landscape
// touch screen. The page loads and reaches the main menu; touches reach the
// stage select, level 1 and its win by the recorded answer; a reload keeps
// the progress. Usage: node browser_test.mjs BUILD_WEB_DIR [SCREENSHOT_DIR]
import { createServer } from 'node:http';
import { readFile, mkdir } from 'node:fs/promises';
import { existsSync } from 'node:fs';
import { join, extname, resolve } from 'node:path';
import { execFileSync } from 'node:child_process';
import { chromium } from 'playwright-core';

const site = resolve(process.argv[2] ?? 'build/web');
const shots = resolve(process.argv[3] ?? join(site, 'screenshots'));
const resources = resolve(new URL('../../resources', import.meta.url).pathname);
const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.data': 'application/octet-stream' };

function fail(message) {
  console.error(`browser test: ${message}`);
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

const server = createServer(async (request, response) => {
  const path = join(site, decodeURIComponent(new URL(request.url, 'http://x').pathname));
  if (!path.startsWith(site) || !existsSync(path)) { response.writeHead(404).end(); return; }
  response.writeHead(200, { 'content-type': types[extname(path)] ?? 'application/octet-stream' });
  response.end(await readFile(path));
});
await new Promise((done) => server.listen(0, '127.0.0.1', done));
const url = `http://127.0.0.1:${server.address().port}/vimbrel.html?trace`;

const design = JSON.parse(await readFile(join(resources, 'levelDesignFile.json'), 'utf8'));
const answer = design.level1?.answer?.forecast;
if (!answer) fail('level 1 has no recorded answer');
const men = answer.map((index) => design.level1.manInt[index - 1]);

await mkdir(shots, { recursive: true });
const browser = await chromium.launch({
  executablePath: browserPath(),
  args: ['--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run',
         '--use-angle=swiftshader', '--enable-unsafe-swiftshader'],
});
const context = await browser.newContext({
  viewport: { width: 844, height: 390 }, deviceScaleFactor: 2, isMobile: true, hasTouch: true,
});
const page = await context.newPage();
page.on('pageerror', (error) => console.error('page error:', error.message));
page.on('console', (message) => { if (message.type() === 'error') console.error('page:', message.text()); });

const trace = async () => page.evaluate(() => {
  try { return FS.readFile('/trace.jsonl', { encoding: 'utf8' }); } catch { return ''; }
});
const events = async () => (await trace()).split('\n').filter(Boolean).map((line) => JSON.parse(line));
async function waitFor(what, test, seconds = 30) {
  const until = Date.now() + seconds * 1000;
  while (Date.now() < until) {
    const found = (await events()).find(test);
    if (found) return found;
    await page.waitForTimeout(100);
  }
  fail(`waited ${seconds} s for ${what}`);
}
// Content units (480 by 360, letterboxed into the canvas) to the page's pixels.
async function touch(x, y) {
  const box = await page.locator('canvas').boundingBox();
  const scale = Math.min(box.width / 480, box.height / 360);
  const left = box.x + (box.width - 480 * scale) / 2, top = box.y + (box.height - 360 * scale) / 2;
  await page.touchscreen.tap(left + x * scale, top + y * scale);
  await page.waitForTimeout(150);
}
const scene = (name) => (e) => e.type === 'scene' && e.name === name;

const started = Date.now();
await page.goto(url);
await waitFor('the main menu', scene('mainMenu'), 60);
const toMenu = Date.now() - started;
await page.waitForTimeout(500);
await page.screenshot({ path: join(shots, 'main-menu.png') });

await touch(240, 165);                      // play
await waitFor('the stage select', scene('stageSelect'));
await page.waitForTimeout(700);
await touch(120, 210);                      // stage 1
await waitFor('the stage 1 grid', scene('stages.stage1'));
await page.waitForTimeout(700);
await touch(90, 120);                       // level 1
await waitFor('level 1', scene('stages.level1'));
await page.waitForTimeout(500);
for (const man of men) await touch(man.xposition, man.yposition);
await page.screenshot({ path: join(shots, 'level1-chosen.png') });
await touch(420, 47);                       // start
const outcome = await waitFor('the outcome', (e) => e.type === 'outcome', 30);
await page.screenshot({ path: join(shots, 'level1-outcome.png') });
if (outcome.result !== 'COMPLETE') fail(`level 1 by its recorded answer gave ${outcome.result}`);

// Written through to the browser's storage, then read back after a reload.
await page.waitForFunction(() => (Module.vimbrelSaved ?? 0) > 0, null, { timeout: 10000 });
await page.waitForTimeout(1000);
await page.reload();
await waitFor('the main menu after the reload', scene('mainMenu'), 60);
const record = await page.evaluate(() => {
  const bytes = FS.readFile('/data/preferences.sqlite3');
  return new TextDecoder('latin1').decode(bytes);
});
const level1 = record.match(/"level1":\{[^}]*\}/);
if (!level1 || !/"correctSelected":1/.test(level1[0])) fail(`the progress did not survive the reload: ${level1?.[0]}`);

const sizes = {};
for (const file of ['vimbrel.wasm', 'vimbrel.data', 'vimbrel.js', 'vimbrel.html']) {
  sizes[file] = (await readFile(join(site, file))).length;
}
console.log(`browser test: passed; main menu ${toMenu} ms after the page was asked for; sizes ${JSON.stringify(sizes)}`);
console.log(`browser test: screenshots in ${shots}`);
await browser.close();
server.close();
