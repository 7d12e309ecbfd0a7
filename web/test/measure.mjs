// Measures the page as a phone's browser meets it, for one or more builds in
// one run: the bytes on the wire until the main menu and the time to it on an
// emulated 4G and 3G line (chromium's network emulation, an empty cache),
// and, with --draw, the refreshes a second while level 1 plays at several
// drawing resolutions (vimbrel.html?pixels=N) at device scale 3.
// Usage: node measure.mjs [--draw] NAME=BUILD_DIR [NAME=BUILD_DIR ...]
import { execFileSync } from 'node:child_process';
import { chromium } from 'playwright-core';
import { startServer } from './serve_page.mjs';

const lines = {
  // 9 Mbit/s down, 170 ms; DevTools' "Fast 3G": 1.44 Mbit/s down, 562.5 ms.
  '4G': { latency: 170, downloadThroughput: 9e6 / 8, uploadThroughput: 1.5e6 / 8 },
  '3G': { latency: 562.5, downloadThroughput: 1.6e6 / 8 * 0.9, uploadThroughput: 0.75e6 / 8 * 0.9 },
};
const phone = { viewport: { width: 844, height: 390 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
const args = process.argv.slice(2);
const draw = args.includes('--draw');
const builds = args.filter((a) => a.includes('=')).map((a) => a.split('='));
const executablePath = process.env.CHROMIUM ?? execFileSync('which', ['chromium']).toString().trim();
const browser = await chromium.launch({
  executablePath,
  args: ['--disable-background-networking', '--disable-component-update', '--no-first-run',
         '--use-angle=swiftshader', '--enable-unsafe-swiftshader'],
});

async function mainMenuSeen(page, seconds) {
  const until = Date.now() + seconds * 1000;
  while (Date.now() < until) {
    const trace = await page.evaluate(() => {
      try { return FS.readFile('/trace.jsonl', { encoding: 'utf8' }); } catch { return ''; }
    }).catch(() => '');
    if (trace.includes('"name":"mainMenu"')) return true;
    await page.waitForTimeout(50);
  }
  return false;
}

async function firstLoad(base, line) {
  const context = await browser.newContext(phone);
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  await cdp.send('Network.enable');
  await cdp.send('Network.setCacheDisabled', { cacheDisabled: false });
  await cdp.send('Network.emulateNetworkConditions', { offline: false, ...lines[line] });
  let bytes = 0;
  cdp.on('Network.loadingFinished', (e) => { bytes += e.encodedDataLength; });
  const started = Date.now();
  await page.goto(`${base}/vimbrel.html?trace`);
  const seen = await mainMenuSeen(page, 180);
  const ms = Date.now() - started;
  await context.close();
  return seen ? { bytes, ms } : { bytes, ms: NaN };
}

// Refreshes a second while level 1 plays (everything drawn every frame).
async function drawRate(base, pixels) {
  const context = await browser.newContext(phone);
  const page = await context.newPage();
  await page.goto(`${base}/vimbrel.html?trace&no-offline${pixels ? `&pixels=${pixels}` : ''}`);
  await mainMenuSeen(page, 60);
  const touch = async (x, y) => {
    const box = await page.locator('canvas').boundingBox();
    const s = Math.min(box.width / 480, box.height / 360);
    await page.touchscreen.tap(box.x + (box.width - 480 * s) / 2 + x * s, box.y + (box.height - 360 * s) / 2 + y * s);
    await page.waitForTimeout(900);
  };
  await page.waitForTimeout(500);
  await touch(240, 165);
  await touch(120, 210);
  await touch(90, 120);
  await touch(240, 309.5);
  const canvas = await page.evaluate(() => `${Module.canvas.width}x${Module.canvas.height}`);
  await touch(420, 47);
  const rate = await page.evaluate(async () => {
    let n = 0;
    const count = () => { n++; requestAnimationFrame(count); };
    requestAnimationFrame(count);
    const t0 = performance.now();
    await new Promise((done) => setTimeout(done, 2000));
    return n * 1000 / (performance.now() - t0);
  });
  await context.close();
  return { canvas, rate };
}

for (const [name, dir] of builds) {
  const server = await startServer(dir);
  const base = `http://127.0.0.1:${server.port}`;
  for (const line of Object.keys(lines)) {
    const { bytes, ms } = await firstLoad(base, line);
    console.log(`${name}\t${line}\t${(bytes / 1e6).toFixed(2)} MB on the wire\t${(ms / 1000).toFixed(1)} s to the main menu`);
  }
  if (draw) {
    for (const pixels of name === 'before' ? [null] : [1, 1.5, 2, 3]) {
      const { canvas, rate } = await drawRate(base, pixels);
      console.log(`${name}\tpixels ${pixels ?? 'device'}\tcanvas ${canvas}\t${rate.toFixed(1)} refreshes a second in level 1`);
    }
  }
  server.kill();
}
await browser.close();
