// The page's figures: its total download (plain and gzip -9); the time from the page's load on
// the loopback address to its first retrace handed over, best and worst of five loads in
// headless Chromium (Debian's), and to the first retrace shown with a link near the show's end;
// and the seeks of the paused bar, clicked at 20 places in a shuffled order (back and forward),
// from the click to the retrace held, and what the page then holds for checkpoints.
// Usage: node bench/web/page_figures.mjs [build/web]
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';

import { chromium } from '../../web/node_modules/playwright-core/index.mjs';
import { serve } from '../../web/tools/serve.mjs';

const dir = process.argv[2] ?? 'build/web';
const LOADS = 5;

function files(folder) {
    return readdirSync(folder).flatMap((name) => {
        const path = join(folder, name);
        return statSync(path).isDirectory() ? files(path) : [path];
    });
}

let plain = 0;
let packed = 0;
for (const file of files(dir)) {
    const bytes = readFileSync(file);
    plain += bytes.length;
    packed += gzipSync(bytes, { level: 9 }).length;
}
console.log(`download: ${plain} bytes plain, ${packed} bytes gzip -9 (${files(dir).length} files)`);

const { server, url } = await serve(dir, 0);
const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox'] });
const times = [];
for (let i = 0; i < LOADS; ++i) {
    const page = await browser.newPage();
    const start = Date.now();
    await page.goto(url);
    await page.waitForFunction(() => window.zorven.retrace >= 0, null, { polling: 'raf' });
    times.push(Date.now() - start);
    await page.close();
}
times.sort((a, b) => a - b);
console.log(`load to first retrace: best ${times[0]} ms, worst ${times[times.length - 1]} ms over ${LOADS} loads`);

const NEAR_END = 13500;
const late = [];
for (let i = 0; i < LOADS; ++i) {
    const page = await browser.newPage();
    const start = Date.now();
    await page.goto(`${url}#t=r${NEAR_END}`);
    await page.waitForFunction(() => window.zorven.first !== null, null, { polling: 'raf' });
    late.push(Date.now() - start);
    await page.close();
}
late.sort((a, b) => a - b);
console.log(`load to first retrace shown with #t=r${NEAR_END}: best ${late[0]} ms, worst ${late[late.length - 1]} ms over ${LOADS} loads`);

const page = await browser.newPage();
await page.goto(url);
await page.waitForFunction(() => window.zorven.surveyed > 0 && window.zorven.retrace >= 0, null, { timeout: 120_000 });
// The show's table takes what the survey told as the next retraces go by: the bar is then the
// whole show's.
const told = await page.evaluate(() => window.zorven.retrace);
await page.waitForFunction((r) => window.zorven.retrace >= r + 2, told);
await page.keyboard.press('Control+KeyP');
await page.waitForFunction(() => window.zorven.held !== null);
const length = await page.evaluate(() => window.zorven.surveyed);
const box = await page.locator('#bar').boundingBox();
// 20 places, each at the middle of a twentieth of the bar, in an order that goes back and forth.
const order = [13, 2, 17, 8, 0, 19, 5, 11, 15, 1, 9, 18, 4, 12, 7, 16, 3, 10, 14, 6];
const seeks = [];
for (const k of order) {
    const x = ((k + 0.5) * box.width) / 20;
    const target = Math.floor((x / box.width) * length);
    const start = Date.now();
    await page.mouse.click(box.x + x, box.y + box.height / 2);
    await page.waitForFunction((r) => Math.abs((window.zorven.held?.retrace ?? -1e9) - r) <= 1, target, { polling: 'raf', timeout: 60_000 }).catch(async (error) => {
        throw new Error(`the seek to retrace ${target} (place ${k}): ${JSON.stringify(await page.evaluate(() => [window.zorven.held, window.zorven.retrace]))}`, { cause: error });
    });
    seeks.push({ ms: Date.now() - start, target });
}
seeks.sort((a, b) => b.ms - a.ms);
const mean = seeks.reduce((n, s) => n + s.ms, 0) / seeks.length;
console.log(`bar seeks over ${seeks.length} places: worst ${seeks[0].ms} ms (to retrace ${seeks[0].target}), mean ${mean.toFixed(0)} ms`);
console.log(`seeks, slowest first: ${seeks.map((s) => `r${s.target} ${s.ms} ms`).join(', ')}`);
const held = await page.evaluate(() => window.zorven.checkpointsHeld?.() ?? null);
if (held) console.log(`checkpoints held: ${held.count} (${(held.bytes / 2 ** 20).toFixed(1)} MiB)`);
await page.close();
await browser.close();
server.close();
