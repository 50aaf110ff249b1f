// The CPU share of all the browser's processes while the page plays the flag part in its 640 x
// 480 canvas, and while it is paused there: headless Chromium (Debian's) with software
// compositing, the page on the loopback address, each share measured over 10 s of wall time as
// the processes' user and system time (from /proc) over that time, in % of one core; then the
// same split by process (the browser, the page's renderer, the GPU process that composites in
// software, the utilities) and, within them, by thread (the renderer's main thread, its
// compositor, the parts' and the survey's workers).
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
// What a Chromium process is, from its command line (--type, a utility's sub-type): the browser
// has none.
function kindOf(pid) {
    const args = readFileSync(`/proc/${pid}/cmdline`, 'utf8').split(/[\0 ]/);
    const value = (name) => args.find((a) => a.startsWith(`--${name}=`))?.slice(name.length + 3);
    const type = value('type') ?? 'browser';
    const sub = value('utility-sub-type');
    return sub ? `${type} (${sub.replace(/\.mojom\..*$/, '').replace(/^.*\./, '')})` : type;
}
// Each thread's user and system ticks so far: "pid/tid" -> { process, thread, ticks }.
function threadTicks() {
    const ticks = new Map();
    for (const pid of descendants(process.pid)) {
        try {
            const process = `${kindOf(pid)} ${pid}`;
            for (const tid of readdirSync(`/proc/${pid}/task`)) {
                const stat = readFileSync(`/proc/${pid}/task/${tid}/stat`, 'utf8');
                const thread = Number(tid) === pid ? "main thread" : stat.slice(stat.indexOf("(") + 1, stat.lastIndexOf(")"));
                const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
                ticks.set(`${pid}/${tid}`, { process, thread, ticks: Number(fields[11]) + Number(fields[12]) });  // utime, stime
            }
        } catch {
            // ended meanwhile
        }
    }
    return ticks;
}
// The shares over SPAN_MS: the whole, and by process and by thread (largest first), in %.
async function share(page) {
    const before = threadTicks();
    const start = Date.now();
    await page.waitForTimeout(SPAN_MS);
    const after = threadTicks();
    const percent = (ticks) => (ticks / TICKS / ((Date.now() - start) / 1000)) * 100;
    let whole = 0;
    const byProcess = new Map();
    const byThread = new Map();
    for (const [id, { process, thread, ticks }] of after) {
        const spent = ticks - (before.get(id)?.ticks ?? 0);
        whole += spent;
        byProcess.set(process, (byProcess.get(process) ?? 0) + spent);
        byThread.set(`${process}: ${thread}`, (byThread.get(`${process}: ${thread}`) ?? 0) + spent);
    }
    const largest = (map) => [...map].filter(([, t]) => t > 0).sort((a, b) => b[1] - a[1]).map(([name, t]) => [name, percent(t)]);
    return { whole: percent(whole), processes: largest(byProcess), threads: largest(byThread) };
}
function report(what, { whole, processes, threads }) {
    console.log(`  ${what}: ${whole.toFixed(1)} %`);
    for (const [name, p] of processes) console.log(`    ${name}: ${p.toFixed(1)} %`);
    for (const [name, p] of threads.filter(([, p]) => p >= 0.1)) console.log(`      ${name}: ${p.toFixed(1)} %`);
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
console.log(`CPU of the browser's processes, the flag part in 640 x 480: playing ${playing.whole.toFixed(1)} %, paused ${paused.whole.toFixed(1)} % of a core`);
report('playing', playing);
report('paused', paused);
await browser.close();
server.close();
