// The web container under Node, no browser: the whole show's retraces against the Linux
// headless run's, parts resumed from copies of their instances, and the door that refuses a part
// image importing more than it is given.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';

import { checkPartImage } from '../js/door.mjs';
import { LocalParts, decimals, playShow, readDirectory } from '../js/show.mjs';
import { crashingPart, fixtureContainer, fixtureModule, PART_MARK } from './fixtures.mjs';

const containerPath = process.env.ZORVEN_WEB_CONTAINER;
const digestsPath = process.env.ZORVEN_FRAME_DIGESTS;

function webContainer() {
    try {
        return new Uint8Array(readFileSync(containerPath));
    } catch (error) {
        throw new Error(`${containerPath}: ${error.message} (make web builds it)`);
    }
}

function entryBytes(container, entry) {
    return container.subarray(entry.offset, entry.offset + entry.size);
}

// --- Tests -------------------------------------------------------------------------------------

test('every retrace of the whole show equals the Linux headless run', async () => {
    const reference = readFileSync(digestsPath, 'utf8').trim().split('\n');
    const lines = [];
    const result = await playShow(webContainer(), {
        frame(retrace, show) {
            lines.push(`${retrace} ${show.digest().toString(16).padStart(16, '0')}`);
        },
        write() {},
    });
    lines.push(`end ${result.length}`);
    assert.equal(result.exitCode, 0);
    assert.ok(reference.length > 13000, `the reference holds ${reference.length} lines`);
    const first = lines.findIndex((line, i) => line !== reference[i]);
    assert.equal(lines.length, reference.length, `retraces: web ${lines.length - 1}, Linux ${reference.length - 1}`);
    assert.equal(first, -1, `first difference at line ${first}: web "${lines[first]}", Linux "${reference[first]}"`);
});

// Parts in this thread that count the instances made from a copy, and the runs.
class CountingParts extends LocalParts {
    resumes = 0;
    runs = 0;
    resume(...args) {
        ++this.resumes;
        return super.resume(...args);
    }
    run(machine) {
        ++this.runs;
        return super.run(machine);
    }
}

// A watched show that, at retrace `at` (handed over once), seeks to `target`, then keeps the
// `count` retraces from there and quits; `given`: checkpoints of a survey it is given first (at
// retrace `givenAt`, or as soon as it can take them), `checkpointMiB` its budget for them.
async function seekAndKeep({ at, target, count, given = [], givenAt = 0, checkpointMiB }) {
    const parts = new CountingParts(() => {});
    const kept = [];
    let sought = false;
    let runs = 0;  // from the seek to the target
    let held = null;
    await playShow(webContainer(), {
        watched: true,
        parts,
        checkpointMiB,
        write() {},
        frame(retrace, show) {
            for (; retrace >= givenAt && given.length > 0 && show.giveCheckpoint(given[0]); given.shift());
            if (retrace === at) held = show.checkpointsHeld();
            if (sought && retrace >= target) {
                if (kept.length === 0) runs = parts.runs - runs;
                kept.push(`${retrace} ${show.digest().toString(16).padStart(16, '0')}`);
            }
            if (!sought && retrace === at) {
                sought = true;
                runs = parts.runs;
                assert.ok(show.seekTo(target));
            }
            if (kept.length === count) show.quit();
        },
    });
    return { kept, resumes: parts.resumes, runs, held };
}

test('the bar: its position every retrace, and each step begun a part of it from its first retrace', async () => {
    // From the last part of the playlist into the closing screen: the bar's parts grow by one
    // while its position moves every retrace.
    const container = webContainer();
    const last = readDirectory(container).filter(({ name }) => name.endsWith('.EXE')).at(-1).name;
    const begun = [];
    const wrong = [];
    let grew = false;
    await playShow(container, {
        start: { entry: last },
        write() {},
        step(step) {
            begun.push(step);
        },
        frame(retrace, show) {
            const bar = show.bar(false);
            const want = begun.filter(({ first }) => first <= retrace).map(({ name, first }) => [name, first]);
            const got = bar.parts.map(({ name, first }) => [name, first]).slice(0, want.length);
            if (bar.position !== retrace || bar.paused || JSON.stringify(got) !== JSON.stringify(want))
                wrong.push(`r${retrace}: position ${bar.position}, parts ${JSON.stringify(bar.parts)}, begun ${JSON.stringify(want)}`);
            grew ||= begun.at(-1).name === 'closing';
            if (grew && retrace > begun.at(-1).first + 10) show.quit();
        },
    });
    assert.ok(grew, 'the closing screen began');
    assert.deepEqual(wrong.slice(0, 3), []);
});

test('the numbers of a line of text, read as the bar reads its head', () => {
    const text = (line) => new TextEncoder().encode(line);
    for (const [line, numbers] of [['13593 120 0', [13593, 120, 0]], ['-1 0 1', [-1, 0, 1]], ['7', [7]], ['0', [0]]])
        assert.deepEqual(decimals(text(line)), numbers, line);
});

test('a part resumed from a copy of its instance goes on with the frames of a straight run', async () => {
    const reference = readFileSync(digestsPath, 'utf8').trim().split('\n');
    // The survey: the whole show, a checkpoint left every second; its own frames are the
    // straight run's.
    const left = [];
    const steps = [];
    const surveyed = [];
    const result = await playShow(webContainer(), {
        write() {},
        frame(retrace, show) {
            surveyed.push(`${retrace} ${show.digest().toString(16).padStart(16, '0')}`);
        },
        step(begun) {
            steps.push(begun);
        },
        leave(checkpoint) {
            left.push(checkpoint);
        },
    });
    assert.equal(result.exitCode, 0);
    assert.deepEqual(surveyed, reference.slice(0, surveyed.length));
    // One a second of every part, made at the first hand-over past each second (the part's
    // first retrace begins its first): a checkpoint's next retrace is the second's first one.
    const flag = steps.find((s) => s.name === 'FAHNE.EXE');
    const inFlag = left.filter((c) => c.name === 'FAHNE.EXE').map((c) => [c.step, c.nextRetrace]);
    const seconds = [[flag.step, flag.first + 1]];
    for (let r = Math.floor((flag.first + 1) / 70) * 70 + 70; r < steps[flag.step + 1].first; r += 70) seconds.push([flag.step, r]);
    assert.deepEqual(inFlag, seconds);

    const cases = [
        // Back inside the second part: from its own checkpoint, made as it played.
        { what: 'a checkpoint of the running part', at: steps[1].first + 500, target: steps[1].first + 180, resumes: 1 },
        // Forward from the second part into the flag part: from the survey's, entered there.
        { what: 'a checkpoint of the survey in another part', at: steps[1].first + 10, target: flag.first + 3000, given: left, resumes: 1 },
        // The same without the survey's: computed unseen up to the target, handing a retrace
        // over at least once every 5 s of show time all the same (a part that does not is hung).
        { what: 'no checkpoint', at: flag.first + 10, target: flag.first + 3000, resumes: 0, runs: Math.floor(2990 / 350) },
    ];
    for (const c of cases) {
        const { kept, resumes, runs } = await seekAndKeep({ ...c, given: [...(c.given ?? [])], count: 100 });
        assert.equal(resumes, c.resumes, c.what);
        assert.ok(runs >= (c.runs ?? 1), `${c.what}: ${runs} runs up to the target`);
        assert.deepEqual(kept, reference.slice(c.target, c.target + 100), c.what);
    }

    // Over its budget the show lets go of the checkpoints farthest from the retrace shown: given
    // the whole survey's in the flag part, it keeps those around it and none of the first part.
    const budget = 8;
    const near = await seekAndKeep({ at: flag.first + 3100, target: flag.first + 3000, given: [...left], givenAt: flag.first + 3050, checkpointMiB: budget, count: 10 });
    assert.ok(near.held.bytes <= budget * 2 ** 20 && near.held.count > 10, JSON.stringify(near.held));
    assert.equal(near.resumes, 1, 'a seek among those kept');
    const far = await seekAndKeep({ at: flag.first + 3100, target: steps[0].first + 1000, given: [...left], givenAt: flag.first + 3050, checkpointMiB: budget, count: 10 });
    assert.equal(far.resumes, 0, 'a seek to those let go');
    assert.deepEqual(far.kept, reference.slice(steps[0].first + 1000, steps[0].first + 1010));
});

test('the door: only part images that import nothing beyond it are run', () => {
    const door = [
        'zorven.hand_over',
        'wasi_snapshot_preview1.fd_write',
        'wasi_snapshot_preview1.proc_exit',
    ];
    const cases = [
        { what: 'not WebAssembly', image: new TextEncoder().encode('\x7fELF....'), why: /not a WebAssembly/ },
        { what: 'no marker', image: fixtureModule(door, null), why: /no part marker/ },
        { what: 'a damaged marker', image: fixtureModule(door, PART_MARK.slice(0, 6)), why: /no part marker/ },
        {
            what: 'the host clock besides the door',
            image: fixtureModule([...door, 'wasi_snapshot_preview1.clock_time_get'], PART_MARK),
            why: /imports wasi_snapshot_preview1\.clock_time_get,/,
        },
        {
            what: 'a function the build left undefined',
            image: fixtureModule(['env.getentropy', ...door], PART_MARK),
            why: /imports env\.getentropy,/,
        },
        { what: 'within the door, but no way to drive it', image: fixtureModule(door, PART_MARK), why: /does not export memory, _start,/ },
    ];
    for (const c of cases) assert.match(checkPartImage(c.image).why ?? 'accepted', c.why, c.what);
    const container = webContainer();
    for (const entry of readDirectory(container).slice(31, 40))
        assert.equal(checkPartImage(entryBytes(container, entry)).why, undefined, entry.name);
});

test('the show skips a part image that imports more than the door, or says a part crashed, and goes on', async () => {
    const container = webContainer();
    const launcher = entryBytes(container, readDirectory(container)[0]);
    const size = new WebAssembly.Instance(new WebAssembly.Module(launcher), {
        zorven_host: new Proxy({}, { get: () => () => 0 }),
        zorven: { hand_over() {} },
        env: { emscripten_notify_memory_growth() {} },
        wasi_snapshot_preview1: new Proxy({}, { get: () => () => 0 }),
    }).exports.zorven_machine_size();
    const cases = [
        ['CLOCK.EXE', fixtureModule(['wasi_snapshot_preview1.clock_time_get'], PART_MARK), /^ZORVEN: skipping CLOCK\.EXE: it imports wasi_snapshot_preview1\.clock_time_get,/],
        ['TRAP.EXE', crashingPart(size), /^ZORVEN: TRAP\.EXE crashed \(unreachable\); the show goes on\n/],
    ];
    for (const [name, bytes, says] of cases) {
        const shows = fixtureContainer([
            { name: 'KELPRUN.EXE', bytes: launcher },
            { name, bytes },
            { name: 'ZORVEN_Q.RUN', bytes: new Uint8Array([1, 0]) },
        ]);
        let said = '';
        let frames = 0;
        const result = await playShow(shows, {
            frame() {
                ++frames;
            },
            write(fd, bytes) {
                if (fd === 2) said += new TextDecoder().decode(bytes);
            },
        });
        assert.match(said, says, name);
        // Only the closing screen: its 3 s, 210 retraces, answer the key wait.
        assert.equal(result.exitCode, 0, name);
        assert.equal(result.length, 210, name);
        assert.equal(frames, 210, name);
    }
});
