// How fast each part of the web container computes under Node, unseen (as a link near the show's
// end computes what comes before it) and seen (every retrace handed over to a frame callback that
// takes nothing), beside the native headless run of the same part (ZORVEN.EXE --headless --only).
// Usage: node bench/web/part_speed.mjs [build/web] [build] [RUNS]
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
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { performance } from 'node:perf_hooks';
import v8 from 'node:v8';

import { checkPartImage } from '../../web/js/door.mjs';
import { LocalParts, playShow, readDirectory } from '../../web/js/show.mjs';

// Each show compiles its images afresh, as a page does when it loads: no code of a run before.
v8.setFlagsFromString('--no-wasm-native-module-cache-enabled');

const webDir = process.argv[2] ?? 'build/web';
const linuxDir = process.argv[3] ?? 'build';
const runs = Number(process.argv[4] ?? 5);

const container = new Uint8Array(readFileSync(join(webDir, 'ZORVEN.EXE')));
const directory = readDirectory(container);
const entryBytes = (entry) => container.subarray(entry.offset, entry.offset + entry.size);
const parts = directory.filter((entry, i) => i > 0 && checkPartImage(entryBytes(entry)).why === undefined);
const median = (values) => {
    const sorted = [...values].sort((a, b) => a - b);
    const mid = sorted.length >> 1;
    return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};

// LocalParts that count the milliseconds spent in the part's instance.
class TimedParts extends LocalParts {
    constructor() {
        super(() => {});
        this.ms = 0;
        this.startMs = 0;
    }
    start(...args) {
        const t0 = performance.now();
        super.start(...args);
        this.startMs += performance.now() - t0;
    }
    run(machine) {
        const t0 = performance.now();
        const result = super.run(machine);
        this.ms += performance.now() - t0;
        return result;
    }
}

// One show of `name` alone: { ms in the part (its start and its runs), startMs of them in its
// start (the instance made and given its files), closing (the closing screen's first retrace) }.
async function playPart(name, start) {
    const parts = new TimedParts();
    let closing = -1;
    await playShow(container, {
        frame() {},
        write() {},
        parts,
        only: [name],
        start,
        step({ name: stepName, first }) {
            if (stepName === 'closing') closing = first;
        },
    });
    return { ms: parts.startMs + parts.ms, startMs: parts.startMs, closing };
}

function nativeMs(...args) {
    const t0 = performance.now();
    const run = spawnSync('./ZORVEN.EXE', ['--headless', ...args], { cwd: linuxDir, stdio: 'ignore' });
    if (run.status !== 0) throw new Error(`${linuxDir}/ZORVEN.EXE ${args.join(' ')}: exit ${run.status}`);
    return performance.now() - t0;
}

const launcherMs = median(Array.from({ length: runs }, () => nativeMs('--only', directory[0].name)));
const rows = [];
const totals = { native: 0, unseen: 0, seen: 0, start: 0 };
for (const part of parts) {
    const seen = [];
    const unseen = [];
    const native = [];
    const starts = [];
    let closing = -1;
    for (let r = 0; r < runs; ++r) {
        const played = await playPart(part.name);
        closing = played.closing;
        seen.push(played.ms);
        const hidden = await playPart(part.name, { retrace: closing });
        unseen.push(hidden.ms);
        starts.push(hidden.startMs);
        native.push(Math.max(0, nativeMs('--only', part.name) - launcherMs));
    }
    const row = {
        name: part.name, retraces: closing, native: median(native), unseen: median(unseen), seen: median(seen), start: median(starts),
    };
    for (const key of Object.keys(totals)) totals[key] += row[key];
    rows.push(row);
}
rows.push({ name: 'all parts', retraces: rows.reduce((n, row) => n + row.retraces, 0), ...totals });

const pad = (text, width) => String(text).padStart(width);
console.log(
    `${'part'.padEnd(14)}${pad('retraces', 9)}${pad('native ms', 11)}${pad('unseen ms', 11)}${pad('x', 7)}` +
        `${pad('seen ms', 10)}${pad('x', 7)}${pad('start ms', 10)}`,
);
for (const row of rows) {
    const ratio = (ms) => (row.native > 0 ? (ms / row.native).toFixed(1) : '-');
    console.log(
        `${row.name.padEnd(14)}${pad(row.retraces, 9)}${pad(row.native.toFixed(1), 11)}${pad(row.unseen.toFixed(1), 11)}` +
            `${pad(ratio(row.unseen), 7)}${pad(row.seen.toFixed(1), 10)}${pad(ratio(row.seen), 7)}${pad(row.start.toFixed(1), 10)}`,
    );
}
console.log(`(median of ${runs} runs; native: ${linuxDir}/ZORVEN.EXE --headless --only NAME less its launcher's ${launcherMs.toFixed(1)} ms;`);
console.log(' x: the web time over the native time; start: of the unseen time, the instance made and given its files)');
