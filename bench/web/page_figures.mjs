// The page's figures: its total download (plain and gzip -9), and the time from the page's load
// on the loopback address to its first retrace handed over, best and worst of five loads in
// headless Chromium (Debian's). Usage: node bench/web/page_figures.mjs [build/web]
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
await browser.close();
server.close();
times.sort((a, b) => a - b);
console.log(`load to first retrace: best ${times[0]} ms, worst ${times[times.length - 1]} ms over ${LOADS} loads`);
