// The CPU share of all the browser's processes while the page plays the flag part in its 640 x
// 480 canvas, and while it is paused there: headless Chromium (Debian's) with software
// compositing, the page on the loopback address, each share measured over 10 s of wall time as
// the processes' user and system time (from /proc) over that time, in % of one core.
// Usage: node bench/web/page_cpu.mjs [build/web]
import { readFileSync, readdirSync } from 'node:fs';

import { chromium } from '../../web/node_modules/playwright-core/index.mjs';
import { serve } from '../../web/tools/serve.mjs';

const dir = process.argv[2] ?? 'build/web';
const SPAN_MS = 10_000;
const TICKS = 100;  // clock ticks a second (USER_HZ)

// Every process under `pid` (its children, theirs and so on).
function descendants(pid) {
    const children = readdirSync(`/proc/${pid}/task`).flatMap((task) => {
        try {
            return readFileSync(`/proc/${pid}/task/${task}/children`, 'utf8').trim().split(/\s+/).filter(Boolean).map(Number);
        } catch {
            return [];
        }
    });
    return children.flatMap((child) => [child, ...descendants(child)]);
}
function cpuTicks() {
    let ticks = 0;
    for (const pid of descendants(process.pid)) {
        try {
            const fields = readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
            ticks += Number(fields[11]) + Number(fields[12]);  // utime, stime
        } catch {
            // ended meanwhile
        }
    }
    return ticks;
}
async function share(page) {
    const before = cpuTicks();
    const start = Date.now();
    await page.waitForTimeout(SPAN_MS);
    return ((cpuTicks() - before) / TICKS / ((Date.now() - start) / 1000)) * 100;
}

const { server, url } = await serve(dir, 0);
const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox', '--disable-gpu'] });
const page = await browser.newPage();
await page.goto(`${url}#t=FAHNE.EXE`);
await page.waitForFunction(() => window.zorven.first !== null && window.zorven.surveyed > 0, null, { timeout: 120_000 });
const playing = await share(page);
await page.keyboard.press('Control+KeyP');
await page.waitForFunction(() => window.zorven.held !== null);
const paused = await share(page);
console.log(`CPU of the browser's processes, the flag part in 640 x 480: playing ${playing.toFixed(1)} %, paused ${paused.toFixed(1)} % of a core`);
await browser.close();
server.close();
