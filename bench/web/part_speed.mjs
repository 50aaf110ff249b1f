// How fast each part of the web container computes under Node, unseen (as a link near the show's
// end computes what comes before it) and seen (every retrace handed over to a frame callback that
// takes nothing), beside the native headless run of the same part (ZORVEN.EXE --headless --only).
// Usage: node bench/web/part_speed.mjs [build/web] [build] [RUNS] [--chromium]
//
// Every run compiles the images afresh (V8's cache of compiled modules is off), as a page that
// loads does: a part's code starts in the baseline compiler's form, and a function is replaced
// by its optimized form only when it is called again.
//
// A part's unseen row is the time spent inside its instance (its start and its runs), from a show
// of that part alone started at its closing screen; the seen row the same with every retrace of
// the part handed over. The native row is the whole process of --only NAME less the launcher's
// own start and closing screen (--only of the launcher's entry), median of RUNS.
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { performance } from 'node:perf_hooks';
import v8 from 'node:v8';

import { checkPartImage } from '../../web/js/door.mjs';
import * as show from '../../web/js/show.mjs';
import { timePart } from './part_timing.mjs';

// Each show compiles its images afresh, as a page does when it loads: no code of a run before.
v8.setFlagsFromString('--no-wasm-native-module-cache-enabled');

const args = process.argv.slice(2).filter((arg) => arg !== '--chromium');
const webDir = args[0] ?? 'build/web';
const linuxDir = args[1] ?? 'build';
const runs = Number(args[2] ?? 5);
const inChromium = process.argv.includes('--chromium');

const container = new Uint8Array(readFileSync(join(webDir, 'ZORVEN.EXE')));
const directory = show.readDirectory(container);
const entryBytes = (entry) => container.subarray(entry.offset, entry.offset + entry.size);
const parts = directory.filter((entry, i) => i > 0 && checkPartImage(entryBytes(entry)).why === undefined);
const median = (values) => {
    const sorted = [...values].sort((a, b) => a - b);
    const mid = sorted.length >> 1;
    return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};

function nativeMs(...args) {
    const t0 = performance.now();
    const run = spawnSync('./ZORVEN.EXE', ['--headless', ...args], { cwd: linuxDir, stdio: 'ignore' });
    if (run.status !== 0) throw new Error(`${linuxDir}/ZORVEN.EXE ${args.join(' ')}: exit ${run.status}`);
    return performance.now() - t0;
}

// The same unseen run in headless Chromium (Debian's), in a worker as the page runs its parts,
// each in a page of its own; V8's cache of compiled modules is off there too. The worker and
// this timing module are served beside the container and the page's scripts.
let chromium = null;
if (inChromium) {
    const { chromium: driver } = await import('../../web/node_modules/playwright-core/index.mjs');
    const { serve } = await import('../../web/tools/serve.mjs');
    const site = mkdtempSync(join(tmpdir(), 'zorven-part-speed-'));
    for (const name of ['ZORVEN.EXE', 'js']) symlinkSync(resolve(webDir, name), join(site, name));
    symlinkSync(new URL('./part_timing.mjs', import.meta.url).pathname, join(site, 'part_timing.mjs'));
    writeFileSync(join(site, 'index.html'), '<!doctype html><title>part speed</title>\n');
    writeFileSync(
        join(site, 'worker.mjs'),
        `import * as show from './js/show.mjs';
import { timePart } from './part_timing.mjs';
self.onmessage = async ({ data }) => {
    const container = new Uint8Array(await (await fetch('ZORVEN.EXE')).arrayBuffer());
    self.postMessage(await timePart(show, container, data.name, data.start));
};
`,
    );
    const { server, url } = await serve(site, 0);
    const browser = await driver.launch({
        executablePath: '/usr/bin/chromium',
        args: ['--no-sandbox', '--js-flags=--no-wasm-native-module-cache-enabled'],
    });
    chromium = {
        async unseenMs(name, closing) {
            const page = await browser.newPage();
            await page.goto(url);
            const timed = await page.evaluate(
                ({ name, closing }) =>
                    new Promise((done) => {
                        const worker = new Worker('worker.mjs', { type: 'module' });
                        worker.onmessage = ({ data }) => done(data);
                        worker.postMessage({ name, start: { retrace: closing } });
                    }),
                { name, closing },
            );
            await page.close();
            return timed.ms;
        },
        async close() {
            await browser.close();
            server.close();
            rmSync(site, { recursive: true });
        },
    };
}

const launcherMs = median(Array.from({ length: runs }, () => nativeMs('--only', directory[0].name)));
const rows = [];
const totals = { native: 0, unseen: 0, seen: 0, start: 0, chromium: 0 };
for (const part of parts) {
    const seen = [];
    const unseen = [];
    const native = [];
    const starts = [];
    const browserMs = [];
    let closing = -1;
    for (let r = 0; r < runs; ++r) {
        const played = await timePart(show, container, part.name);
        closing = played.closing;
        seen.push(played.ms);
        const hidden = await timePart(show, container, part.name, { retrace: closing });
        unseen.push(hidden.ms);
        starts.push(hidden.startMs);
        native.push(Math.max(0, nativeMs('--only', part.name) - launcherMs));
        if (chromium) browserMs.push(await chromium.unseenMs(part.name, closing));
    }
    const row = {
        name: part.name, retraces: closing, native: median(native), unseen: median(unseen), seen: median(seen), start: median(starts),
        chromium: chromium ? median(browserMs) : 0,
    };
    for (const key of Object.keys(totals)) totals[key] += row[key];
    rows.push(row);
}
await chromium?.close();
rows.push({ name: 'all parts', retraces: rows.reduce((n, row) => n + row.retraces, 0), ...totals });

const pad = (text, width) => String(text).padStart(width);
console.log(
    `${'part'.padEnd(14)}${pad('retraces', 9)}${pad('native ms', 11)}${pad('unseen ms', 11)}${pad('x', 7)}` +
        `${pad('seen ms', 10)}${pad('x', 7)}${pad('start ms', 10)}${chromium ? pad('chromium ms', 13) + pad('x', 7) : ''}`,
);
for (const row of rows) {
    const ratio = (ms) => (row.native > 0 ? (ms / row.native).toFixed(1) : '-');
    console.log(
        `${row.name.padEnd(14)}${pad(row.retraces, 9)}${pad(row.native.toFixed(1), 11)}${pad(row.unseen.toFixed(1), 11)}` +
            `${pad(ratio(row.unseen), 7)}${pad(row.seen.toFixed(1), 10)}${pad(ratio(row.seen), 7)}${pad(row.start.toFixed(1), 10)}` +
            (chromium ? `${pad(row.chromium.toFixed(1), 13)}${pad(ratio(row.chromium), 7)}` : ''),
    );
}
console.log(`(median of ${runs} runs; native: ${linuxDir}/ZORVEN.EXE --headless --only NAME less its launcher's ${launcherMs.toFixed(1)} ms;`);
console.log(' x: the web time over the native time; start: of the unseen time, the instance made and given its files;');
console.log(' chromium, with --chromium: the unseen run in a worker of headless Chromium)');
