// The page in headless Chromium (Debian's, driven by playwright-core), served on the loopback
// address by the project's own server: the whole show unpaced with every part in a worker, held
// to the Linux headless run's digests, the closing line waiting for a key; and the one line a
// page opened from a file says.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { pathToFileURL } from 'node:url';
import { inflateSync } from 'node:zlib';

import { chromium } from 'playwright-core';

import { SCALERS, readDirectory } from '../js/show.mjs';
import { serve } from '../tools/serve.mjs';
import { PART_MARK, fixtureContainer, fixtureModule, hangingPart } from './fixtures.mjs';

const webDir = process.env.ZORVEN_WEB_DIR;
const digestsPath = process.env.ZORVEN_FRAME_DIGESTS;
// Generous: CI has two cores, and the whole show runs here.
const TIMEOUT_MS = 300_000;

let browser;
let server;
let url;

before(async () => {
    ({ server, url } = await serve(webDir, 0));
    // As root Chromium starts only without its sandbox.
    browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox'] });
});

after(async () => {
    await browser?.close();
    server?.close();
});

async function openPage(address, options = {}) {
    const page = await browser.newPage(options);
    const errors = [];
    const said = [];
    page.on('pageerror', (error) => errors.push(error.message));
    page.on('console', (message) => said.push(message.text()));
    await page.goto(address);
    return { page, errors, said };
}

// The page at `address` (unpaced: ?fast) plays the retraces of `reference` (the lines of
// zorven-frame-digests' output) as the Linux headless run does: its page and that run's length.
async function assertPlaysAsLinux(address, reference) {
    const length = Number(reference.at(-1).split(' ')[1]);
    const { page, errors } = await openPage(address);
    await page.waitForFunction((n) => window.zorven.digests.length >= n || window.zorven.error, length, {
        timeout: TIMEOUT_MS,
        polling: 200,
    });
    const digests = await page.evaluate((n) => window.zorven.digests.slice(0, n), length);
    assert.deepEqual(errors, []);
    assert.equal(await page.evaluate(() => window.zorven.error), null);
    const first = digests.findIndex((digest, i) => `${i} ${digest}` !== reference[i]);
    assert.equal(first, -1, `${address}: first difference at retrace ${first}: page ${digests[first]}, Linux "${reference[first]}"`);
    return { page, length };
}

test('the whole show in workers equals the Linux headless run, and the closing line waits for a key', { timeout: TIMEOUT_MS }, async () => {
    const { page, length } = await assertPlaysAsLinux(`${url}?fast`, readFileSync(digestsPath, 'utf8').trim().split('\n'));

    // Watched, the closing screen outlasts the headless run's 3 s until a key comes.
    assert.equal(await page.evaluate(() => window.zorven.ended), null);
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => window.zorven.ended !== null, null, { timeout: TIMEOUT_MS });
    const ended = await page.evaluate(() => window.zorven.ended);
    assert.equal(ended.exitCode, 0);
    assert.ok(ended.length > length, `ended at ${ended.length}, the headless run at ${length}`);
    assert.equal(await page.textContent('#status'), 'The show has ended.');
    // The closing line is on the canvas: light pixels in its first text row (scan lines 0-15 of
    // 400, drawn at the canvas's size), none below its second.
    const [lit, litBelow] = await page.evaluate(() => {
        const screen = document.getElementById('screen');
        const { width, height } = screen;
        const pixels = screen.getContext('2d').getImageData(0, 0, width, height).data;
        const light = (from, to) => {
            let n = 0;
            for (let i = from * width * 4; i < to * width * 4; i += 4) if (pixels[i] > 128) ++n;
            return n;
        };
        return [light(0, Math.floor((16 * height) / 400)), light(Math.ceil((32 * height) / 400), height)];
    });
    assert.ok(lit > 100, `${lit} light pixels in the closing line's row`);
    assert.equal(litBelow, 0);
    await page.close();
});

// Each part's worker is started ahead with the instance of the part that follows in the
// directory: a show that plays its parts in another order runs the parts it names.
test('parts played in another order than the directory\'s run as themselves', { timeout: TIMEOUT_MS }, async () => {
    const only = ['FIRE7.EXE', 'TUNNEL6.EXE'];
    const folder = mkdtempSync(join(tmpdir(), 'zorven-only-'));
    try {
        const out = join(folder, 'digests.txt');
        execFileSync(process.env.ZORVEN_DIGESTS_TOOL, [out, ...only], { cwd: join(digestsPath, '..', '..'), stdio: 'ignore' });
        const { page } = await assertPlaysAsLinux(`${url}?fast#only=${only.join(',')}`, readFileSync(out, 'utf8').trim().split('\n'));
        await page.close();
    } finally {
        rmSync(folder, { recursive: true, force: true });
    }
});

test('a page opened from a file says in one line how to serve it', { timeout: TIMEOUT_MS }, async () => {
    const { page } = await openPage(pathToFileURL(`${webDir}/index.html`).href);
    assert.match(await page.textContent('#status'), /must be served over HTTP: run "make serve"/);
    await page.close();
});

// The machine's size as a part image of this build has it.
function machineSize(image) {
    const module = new WebAssembly.Module(image);
    const imports = {};
    for (const i of WebAssembly.Module.imports(module)) (imports[i.module] ??= {})[i.name] = () => {};
    return new WebAssembly.Instance(module, imports).exports.zorven_machine_size();
}

test('a part that hangs is ended after the part time limit and the next one plays', { timeout: TIMEOUT_MS }, async () => {
    // The page beside a container whose playlist is the hanging fixture, then the fire part.
    const show = new Uint8Array(readFileSync(join(webDir, 'ZORVEN.EXE')));
    const directory = readDirectory(show);
    const kept = directory.slice(0, -1).map((e) => ({ name: e.name, bytes: show.subarray(e.offset, e.offset + e.size) }));
    const fire = kept.findIndex((e) => e.name === 'FIRE7.EXE');
    const entries = [...kept, { name: 'HANG.EXE', bytes: hangingPart(machineSize(kept[fire].bytes)) }];
    entries.push({ name: 'ZORVEN_Q.RUN', bytes: new Uint8Array([entries.length - 1, fire, 0]) });
    const folder = mkdtempSync(join(tmpdir(), 'zorven-page-'));
    const hangServer = await serve(folder, 0);
    try {
        for (const file of ['index.html', 'page.mjs', 'js']) cpSync(join(webDir, file), join(folder, file), { recursive: true });
        writeFileSync(join(folder, 'ZORVEN.EXE'), fixtureContainer(entries));
        const { page, errors, said } = await openPage(`${hangServer.url}?fast`);
        // The fire part's frames follow the hang; the closing line then waits.
        await page.waitForFunction(() => window.zorven.steps.some((s) => s.name === 'closing') || window.zorven.error, null, {
            timeout: TIMEOUT_MS,
            polling: 200,
        });
        assert.equal(await page.evaluate(() => window.zorven.error), null);
        const steps = await page.evaluate(() => window.zorven.steps);
        assert.deepEqual(steps.map((s) => s.name), ['HANG.EXE', 'FIRE7.EXE', 'closing']);
        // The hang passed no retrace; the fire part played its own.
        assert.equal(steps[1].first, steps[0].first);
        assert.ok(steps[2].first > steps[1].first + 70, JSON.stringify(steps));
        assert.deepEqual(errors, []);
        assert.equal(await page.evaluate(() => window.zorven.error), null);
        assert.ok(said.some((line) => /^ZORVEN: HANG\.EXE made no machine call for 5\.0 s: ended/.test(line)), said.join('\n'));
        await page.close();
    } finally {
        hangServer.server.close();
        rmSync(folder, { recursive: true, force: true });
    }
});

// The Linux headless run's digest of each retrace, and the show's length.
function referenceDigests() {
    const lines = readFileSync(digestsPath, 'utf8').trim().split('\n');
    const length = Number(lines.pop().split(' ')[1]);
    return { digests: lines.map((line) => line.split(' ')[1]), length };
}

const held = (page) => page.evaluate(() => window.zorven.held);
// Pauses `page` once its first retrace is shown; the retrace held.
async function pauseAtFirst(page) {
    await page.waitForFunction(() => window.zorven.first !== null || window.zorven.error, null, { timeout: TIMEOUT_MS });
    await page.keyboard.press('Control+KeyP');
    await page.waitForFunction(() => window.zorven.held !== null, null, { timeout: TIMEOUT_MS });
    return (await held(page)).retrace;
}
const resumes = (page) => page.evaluate(() => window.zorven.resumes);
// Presses `key` and waits until the pause holds another retrace: `retrace`, with the Linux run's
// digest; `resumed`: the part went on from a checkpoint to get there.
async function pressAndHold(page, key, retrace, digests, resumed = false) {
    const before = (await held(page)).retrace;
    const resumedBefore = await resumes(page);
    await page.keyboard.press(key);
    await page.waitForFunction((r) => (window.zorven.held && window.zorven.held.retrace !== r) || window.zorven.error, before, { timeout: TIMEOUT_MS });
    const now = await held(page);
    assert.equal(now.retrace, retrace, `${key}: held ${JSON.stringify(now)}`);
    assert.equal(now.digest, digests[retrace], `${key}: the picture of retrace ${retrace}`);
    if (resumed) assert.equal(await resumes(page), resumedBefore + 1, `${key}: from a checkpoint`);
}

test('the timeline: a pause holds, steps, seeks and a click on the bar land on the right retrace', { timeout: TIMEOUT_MS }, async () => {
    const { digests, length } = referenceDigests();
    const { page, errors } = await openPage(url);
    // The survey tells the length and the parts before the show gets far.
    await page.waitForFunction(() => (window.zorven.surveyed > 0 && window.zorven.retrace >= 70) || window.zorven.error, null, { timeout: TIMEOUT_MS });
    assert.equal(await page.evaluate(() => window.zorven.error), null);
    assert.equal(await page.evaluate(() => window.zorven.surveyed), length);
    const starts = (await page.evaluate(() => window.zorven.surveySteps)).map((s) => s.first);

    await page.keyboard.press('Control+KeyP');
    await page.waitForFunction(() => window.zorven.held !== null, null, { timeout: TIMEOUT_MS });
    const at = (await held(page)).retrace;
    assert.equal((await held(page)).digest, digests[at]);
    assert.ok(at < starts[1] - 350, `paused at ${at}, the second part starts at ${starts[1]}`);
    // Paused, nothing is computed past the retrace held.
    assert.equal(await page.evaluate(() => window.zorven.retrace), at);

    // Each move from the retrace held before it, as the timeline's rules say; those that pass
    // a checkpoint of the survey's (one a second of every part) go on from it.
    const moves = [
        ['Control+Period', at + 1],  // one retrace forward
        ['Control+Comma', at],  // one back
        ['Alt+PageDown', starts[1]],  // the next part's start
        ['Control+ArrowRight', starts[1] + 350, true],  // 5 s forward
        ['Control+ArrowLeft', starts[1]],  // 5 s back
        ['Control+ArrowLeft', starts[1] - 350, true],  // 5 s back into the part before
        ['Control+Home', 0],
    ];
    for (const [key, retrace, resumed] of moves) await pressAndHold(page, key, retrace, digests, resumed);

    // The middle of the bar is the middle of the show, in a part not played yet.
    const box = await page.locator('#bar').boundingBox();
    const resumedBefore = await resumes(page);
    await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
    const middle = Math.floor(length / 2);
    await page.waitForFunction((r) => window.zorven.held?.retrace === r, middle, { timeout: TIMEOUT_MS });
    assert.equal((await held(page)).digest, digests[middle]);
    assert.equal(await resumes(page), resumedBefore + 1, 'the click: from a checkpoint');
    assert.ok(starts.findIndex((first) => first > middle) > 2, `the middle ${middle}, the parts at ${starts}`);

    // The link to the moment held, and play goes on from there.
    await page.keyboard.press('Control+KeyK');
    await page.waitForFunction(() => window.zorven.link !== null, null, { timeout: TIMEOUT_MS });
    assert.ok((await page.evaluate(() => window.zorven.link)).endsWith(`#t=r${middle}`));
    await page.keyboard.press('Control+KeyP');
    await page.waitForFunction((r) => window.zorven.retrace > r + 10, middle, { timeout: TIMEOUT_MS });
    assert.equal(await held(page), null);
    assert.deepEqual(errors, []);
    await page.close();
});

test('a link with a moment starts the show there, and the survey then tells the bar the whole show', { timeout: TIMEOUT_MS }, async () => {
    const { digests, length } = referenceDigests();
    // The start of a time is the retrace on screen then: 95.5 s is retrace 6685 (95.5 * 70).
    const cases = [
        ['#t=r6650', 6650],
        ['#t=1:35.5', 6685],
        ['#t=95.5', 6685],
        ['#t=FAHNE.EXE', 'FAHNE.EXE'],
    ];
    for (const [hash, where] of cases) {
        const { page, errors } = await openPage(`${url}${hash}`);
        await page.waitForFunction(() => window.zorven.first !== null || window.zorven.error, null, { timeout: TIMEOUT_MS });
        assert.equal(await page.evaluate(() => window.zorven.error), null, hash);
        const first = await page.evaluate(() => window.zorven.first);
        const retrace = typeof where === 'number' ? where
            : (await page.evaluate(() => window.zorven.steps)).find((s) => s.name === where).first;
        assert.equal(first.retrace, retrace, hash);
        assert.equal(first.digest, digests[retrace], hash);
        if (hash === cases[0][0]) {
            await page.waitForFunction(() => window.zorven.surveyed > 0 || window.zorven.error, null, { timeout: TIMEOUT_MS });
            assert.equal(await page.evaluate(() => window.zorven.surveyed), length, hash);
        }
        assert.deepEqual(errors, [], hash);
        await page.close();
    }
});

test('a link may name the parts to play, and a part or time it cannot play is said', { timeout: TIMEOUT_MS }, async () => {
    const cases = [
        ['#only=FAHNE.EXE', null, ['FAHNE.EXE']],
        ['#only=nosuch.exe', 'NOSUCH.EXE is not a part of ZORVEN.EXE', null],
        ['#t=1:75', '#t=1:75: not a time', null],
        ['#t=r12x', '#t=r12x: a retrace is r and its number', null],
        // 13803 retraces are 197.1857 s: 3:17.18, the hundredths cut as --list writes them.
        ['#t=r20000', '#t=r20000 is past the end of the show: it lasts 3:17.18 (r13803)', null],
    ];
    for (const [hash, why, steps] of cases) {
        const { page } = await openPage(`${url}${hash}`);
        await page.waitForFunction((failing) => (!failing && window.zorven.steps.length > 0) || window.zorven.error, why !== null, { timeout: TIMEOUT_MS });
        const error = await page.evaluate(() => window.zorven.error);
        if (why) {
            assert.ok(error?.startsWith(why), `${hash}: ${error}`);
            assert.equal(await page.textContent('#status'), error);
        } else {
            assert.equal(error, null, hash);
            assert.deepEqual((await page.evaluate(() => window.zorven.steps)).map((s) => s.name), steps, hash);
        }
        await page.close();
    }
});

// The entries of the built container, the directory left out.
function builtEntries() {
    const show = new Uint8Array(readFileSync(join(webDir, 'ZORVEN.EXE')));
    return readDirectory(show).slice(0, -1).map((e) => ({ name: e.name, bytes: show.subarray(e.offset, e.offset + e.size) }));
}

test('a dropped container that is damaged is refused with the reason, as the launcher does', { timeout: TIMEOUT_MS }, async () => {
    const small = fixtureContainer([{ name: 'A.EXE', bytes: new Uint8Array(8) }, { name: 'ZORVEN_Q.RUN', bytes: new Uint8Array([0]) }]);
    const count = (n) => {
        const bytes = small.slice();
        new DataView(bytes.buffer).setUint16(bytes.length - 2, n, true);
        return bytes;
    };
    const cases = [
        [new Uint8Array(10), 'file too short for a directory'],
        [count(0), 'entry count is 0'],
        [count(500), 'directory larger than the file'],
    ];
    const { page } = await openPage(url);
    await page.waitForFunction(() => window.zorven.first !== null || window.zorven.error, null, { timeout: TIMEOUT_MS });
    for (const [bytes, why] of cases) {
        await page.evaluate((data) => {
            const dropped = new DataTransfer();
            dropped.items.add(new File([new Uint8Array(data)], 'ZORVEN.EXE'));
            document.body.dispatchEvent(new DragEvent('drop', { dataTransfer: dropped, bubbles: true, cancelable: true }));
        }, [...bytes]);
        await page.waitForFunction(() => window.zorven.ended !== null || window.zorven.error, null, { timeout: TIMEOUT_MS });
        assert.equal(await page.evaluate(() => window.zorven.ended.exitCode), 255, why);
        assert.equal(await page.textContent('#status'), `Error loading Datafile! ZORVEN: ${why}`);
    }
    await page.close();
});

test('a container opened with the file button plays, and a part that imports more than the door is refused', { timeout: TIMEOUT_MS }, async () => {
    const kept = builtEntries();
    const fire = kept.findIndex((e) => e.name === 'FIRE7.EXE');
    const entries = [...kept, { name: 'CLOCK.EXE', bytes: fixtureModule(['zorven.hand_over', 'wasi_snapshot_preview1.clock_time_get'], PART_MARK) }];
    entries.push({ name: 'ZORVEN_Q.RUN', bytes: new Uint8Array([entries.length - 1, fire, 0]) });
    const { page, said } = await openPage(`${url}#t=r100`);
    await page.waitForFunction(() => window.zorven.first !== null || window.zorven.error, null, { timeout: TIMEOUT_MS });
    await page.setInputFiles('#file', { name: 'OTHER.EXE', mimeType: 'application/octet-stream', buffer: Buffer.from(fixtureContainer(entries)) });
    await page.waitForFunction(() => window.zorven.steps.some((s) => s.name === 'FIRE7.EXE') && window.zorven.first !== null, null, { timeout: TIMEOUT_MS });
    const line = 'ZORVEN: skipping CLOCK.EXE: it imports wasi_snapshot_preview1.clock_time_get, which a part is not given';
    assert.ok(said.includes(line), said.join('\n'));
    // The other container's show starts at its own beginning, whatever the address said before.
    assert.equal(await page.evaluate(() => window.zorven.first.retrace), 0);
    // The refused part is a step that passes no retrace.
    const steps = await page.evaluate(() => window.zorven.steps);
    assert.deepEqual(steps.map((s) => [s.name, s.first]), [['CLOCK.EXE', 0], ['FIRE7.EXE', 0]]);

    // The built container opened in turn plays, and the show it replaced says nothing of its end.
    await page.setInputFiles('#file', join(webDir, 'ZORVEN.EXE'));
    await page.waitForFunction(() => window.zorven.steps[0]?.name === 'ANFANG.EXE' && window.zorven.first !== null, null, { timeout: TIMEOUT_MS });
    assert.equal(await page.textContent('#status'), '');
    await page.close();
});

// A PNG's header, palette, text chunks and rows (filters undone, as the format defines them).
function readPng(bytes) {
    const png = { texts: {} };
    const data = [];
    for (let at = 8; at < bytes.length;) {
        const size = bytes.readUInt32BE(at);
        const type = bytes.toString('latin1', at + 4, at + 8);
        const body = bytes.subarray(at + 8, at + 8 + size);
        if (type === 'IHDR') Object.assign(png, { width: body.readUInt32BE(0), height: body.readUInt32BE(4), depth: body[8], colour: body[9] });
        if (type === 'PLTE') png.palette = [...body];
        if (type === 'tEXt') {
            const zero = body.indexOf(0);
            png.texts[body.toString('latin1', 0, zero)] = body.toString('latin1', zero + 1);
        }
        if (type === 'IDAT') data.push(body);
        at += 12 + size;
    }
    const raw = inflateSync(Buffer.concat(data));
    const stride = png.width * (png.colour === 3 ? 1 : 3);
    const step = png.colour === 3 ? 1 : 3;
    const rows = new Uint8Array(stride * png.height);
    for (let y = 0; y < png.height; ++y) {
        const filter = raw[y * (stride + 1)];
        for (let x = 0; x < stride; ++x) {
            const a = x >= step ? rows[y * stride + x - step] : 0;
            const b = y > 0 ? rows[(y - 1) * stride + x] : 0;
            const c = x >= step && y > 0 ? rows[(y - 1) * stride + x - step] : 0;
            const p = a + b - c;
            const pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
            const predict = [0, a, b, (a + b) >> 1, pa <= pb && pa <= pc ? a : pb <= pc ? b : c][filter];
            rows[y * stride + x] = (raw[y * (stride + 1) + 1 + x] + predict) & 0xff;
        }
    }
    png.rows = Buffer.from(rows).toString('base64');
    return png;
}

test('the screenshot key offers the retrace held as the Linux frame dump has it', { timeout: TIMEOUT_MS }, async () => {
    const linuxBuild = join(digestsPath, '..', '..');
    const folder = mkdtempSync(join(tmpdir(), 'zorven-shot-'));
    try {
        // A retrace of the first part (mode 13h) and one of the closing screen (text mode).
        for (const retrace of [1000, 13700]) {
            const { page, errors } = await openPage(`${url}#t=r${retrace}`);
            const at = await pauseAtFirst(page);
            const downloaded = page.waitForEvent('download', { timeout: TIMEOUT_MS });
            await page.keyboard.press('Control+F12');
            const download = await downloaded;
            assert.equal(download.suggestedFilename(), `${String(at).padStart(6, '0')}.png`);
            const frames = join(folder, String(retrace));
            execFileSync('./ZORVEN.EXE', ['--headless', '--frames', frames, '--frame-range', `${at}:${at}`], { cwd: linuxBuild, stdio: 'ignore' });
            const expected = readPng(readFileSync(join(frames, `${String(at).padStart(6, '0')}.png`)));
            const got = readPng(readFileSync(await download.path()));
            assert.equal(got.colour, retrace === 1000 ? 3 : 2);
            assert.deepEqual(got, expected, `retrace ${at}`);
            assert.deepEqual(errors, []);
            await page.close();
        }
    } finally {
        rmSync(folder, { recursive: true, force: true });
    }
});

// Pauses `page` once its first retrace is shown; the colour (RGB) of each pixel of the retrace
// held, as the screenshot key saves it.
async function pausedWithShot(page) {
    await pauseAtFirst(page);
    const downloaded = page.waitForEvent('download', { timeout: TIMEOUT_MS });
    await page.keyboard.press('Control+F12');
    const shot = readPng(readFileSync(await (await downloaded).path()));
    const indices = Buffer.from(shot.rows, 'base64');
    return (x, y) => shot.palette.slice(3 * indices[y * 320 + x], 3 * indices[y * 320 + x] + 3);
}

test('the scalers draw the picture at the canvas size: pixel-perfect in whole blocks with black borders, sharp to 4:3', { timeout: TIMEOUT_MS }, async () => {
    const { page, errors } = await openPage(`${url}#t=r1000`);
    const colour = await pausedWithShot(page);
    const canvas = () => page.evaluate(() => {
        const screen = document.getElementById('screen');
        const data = screen.getContext('2d').getImageData(0, 0, screen.width, screen.height).data;
        return { width: screen.width, height: screen.height, rgb: [...data].filter((_, i) => i % 4 !== 3) };
    });

    // Sharp at 640 x 480: the whole canvas is the 4:3 picture; its first and last rows are the
    // picture's, not a border.
    const sharp = await canvas();
    assert.deepEqual([sharp.width, sharp.height], [640, 480]);
    assert.deepEqual(sharp.rgb.slice(0, 3), colour(0, 0));

    // Pixel-perfect: k = 2 (640 / 320) across, round(1.2 k) = 2 device rows for each mode 13h
    // pixel row (two scan lines), so 640 x 400 centred, 40 black rows above and below.
    await page.keyboard.press('Control+KeyS');
    await page.waitForFunction(() => window.zorven.scaler === 'pixel-perfect', null, { timeout: TIMEOUT_MS });
    const perfect = await canvas();
    const at = (x, y) => perfect.rgb.slice(3 * (y * 640 + x), 3 * (y * 640 + x) + 3);
    for (const y of [0, 39, 440, 479]) for (const x of [0, 320, 639]) assert.deepEqual(at(x, y), [0, 0, 0], `border at ${x},${y}`);
    for (const [x, y] of [[0, 0], [319, 0], [160, 100], [0, 199], [319, 199], [77, 33]])
        for (const [dx, dy] of [[0, 0], [1, 1]])
            assert.deepEqual(at(2 * x + dx, 40 + 2 * y + dy), colour(x, y), `pixel ${x},${y}`);
    assert.deepEqual(errors, []);
    await page.close();
});

test('full screen and back, by Alt+Enter and by a double click, draws the picture at the screen size', { timeout: TIMEOUT_MS }, async () => {
    const { page, errors } = await openPage(`${url}#t=r1000`, { viewport: { width: 800, height: 600 } });
    const colour = await pausedWithShot(page);
    // The canvas at `width` x `height` once it is that size, and the colours of its pixels at
    // the points asked.
    const canvasAt = (width, height, points) =>
        page.waitForFunction(([w, h, at]) => {
            const screen = document.getElementById('screen');
            if (screen.width !== w || screen.height !== h) return null;
            const data = screen.getContext('2d').getImageData(0, 0, w, h).data;
            return at.map(([x, y]) => [...data.slice(4 * (y * w + x), 4 * (y * w + x) + 3)]);
        }, [width, height, points], { timeout: TIMEOUT_MS }).then((handle) => handle.jsonValue());

    // Full screen on 800 x 600, the bar's 36 rows below: sharp draws the 4:3 picture 752 x 564,
    // centred between black columns 24 wide.
    for (const enter of [() => page.keyboard.press('Alt+Enter'), () => page.dblclick('#screen')]) {
        await enter();
        const [left, right, corner, last] = await canvasAt(800, 564, [[0, 0], [799, 563], [24, 0], [775, 563]]);
        assert.equal(await page.evaluate(() => document.fullscreenElement?.id), 'stage');
        assert.deepEqual([left, right], [[0, 0, 0], [0, 0, 0]]);
        assert.deepEqual([corner, last], [colour(0, 0), colour(319, 199)]);
        // And back: the window's 640 x 480, the whole canvas the picture again.
        await enter();
        const [back] = await canvasAt(640, 480, [[0, 0]]);
        assert.equal(await page.evaluate(() => document.fullscreenElement), null);
        assert.deepEqual(back, colour(0, 0));
    }
    assert.deepEqual(errors, []);
    await page.close();
});

// The canvas's size, its pixels (RGBA) and the retrace they show, read at one moment.
async function canvasPicture(page) {
    const got = await page.evaluate(() => {
        const screen = document.getElementById('screen');
        const data = screen.getContext('2d').getImageData(0, 0, screen.width, screen.height).data;
        let text = '';
        for (let i = 0; i < data.length; i += 0x8000) text += String.fromCharCode(...data.subarray(i, i + 0x8000));
        return { width: screen.width, height: screen.height, rgba: btoa(text), drawn: window.zorven.drawn };
    });
    return { ...got, rgba: Buffer.from(got.rgba, 'base64') };
}
// Retrace `retrace` drawn by each scaler at `width` x `height` on Linux: { name: RGBA bytes }.
function linuxPictures(retrace, width, height) {
    const folder = mkdtempSync(join(tmpdir(), 'zorven-scaled-'));
    try {
        const prefix = join(folder, 'picture');
        execFileSync(process.env.ZORVEN_SCALED_FRAMES, [String(retrace), `${width}x${height}`, prefix], { cwd: join(digestsPath, '..', '..'), stdio: 'ignore' });
        return Object.fromEntries(SCALERS.map((name) => [name, readFileSync(`${prefix}.${name}.rgba`)]));
    } finally {
        rmSync(folder, { recursive: true, force: true });
    }
}
function assertSamePicture(got, expected, what) {
    const wrong = got.rgba.findIndex((byte, i) => byte !== expected[i]);
    const pixel = Math.floor(wrong / 4);
    const at = (bytes) => [...bytes.subarray(4 * pixel, 4 * pixel + 4)];
    assert.equal(wrong, -1, `${what}: pixel ${pixel % got.width},${Math.floor(pixel / got.width)} is ${at(got.rgba)}, Linux ${at(expected)}`);
}

test('every scaler draws the canvas as the Linux scaler draws the same retrace, at two sizes', { timeout: TIMEOUT_MS }, async () => {
    // A retrace of the first part (mode 13h) and one of the closing screen (text mode); the
    // bench's canvas, and an odd size where no scaler's steps are whole.
    for (const retrace of [1000, 13700]) {
        const { page, errors } = await openPage(`${url}#t=r${retrace}`);
        const at = await pauseAtFirst(page);
        for (const [width, height] of [[640, 480], [1001, 701]]) {
            const expected = linuxPictures(at, width, height);
            await page.evaluate(([w, h]) => Object.assign(document.getElementById('screen').style, { width: `${w}px`, height: `${h}px` }), [width, height]);
            await page.waitForFunction(([w, h]) => document.getElementById('screen').width === w && document.getElementById('screen').height === h, [width, height], { timeout: TIMEOUT_MS });
            for (const _ of SCALERS) {
                const scaler = await page.evaluate(() => window.zorven.scaler);
                const got = await canvasPicture(page);
                assert.deepEqual([got.width, got.height, got.drawn], [width, height, at]);
                assertSamePicture(got, expected[scaler], `r${at} ${width}x${height} ${scaler}`);
                await page.keyboard.press('Control+KeyS');
                await page.waitForFunction((s) => window.zorven.scaler !== s, scaler, { timeout: TIMEOUT_MS });
            }
        }
        assert.deepEqual(errors, []);
        await page.close();
    }
});

test('playing, the canvas shows the picture of a retrace shown as the Linux scaler draws it', { timeout: TIMEOUT_MS }, async () => {
    // The flag part, whose picture changes every retrace, a second after its start.
    const { page, errors } = await openPage(`${url}#t=FAHNE.EXE`);
    await page.waitForFunction(() => (window.zorven.first !== null && window.zorven.drawn > window.zorven.first.retrace + 70) || window.zorven.error, null, { timeout: TIMEOUT_MS });
    const got = await canvasPicture(page);
    assert.deepEqual([got.width, got.height], [640, 480]);
    assertSamePicture(got, linuxPictures(got.drawn, 640, 480).sharp, `r${got.drawn}`);
    assert.deepEqual(errors, []);
    await page.close();
});

test('playing, the canvas is drawn at most once a display frame', { timeout: TIMEOUT_MS }, async () => {
    // At 70 retraces a second, some display frames release two retraces: only the later one's
    // picture is drawn. Each drawing notes the display frame it falls in (the time the frame's
    // callbacks were given).
    const page = await browser.newPage();
    const errors = [];
    page.on('pageerror', (error) => errors.push(error.message));
    await page.addInitScript(() => {
        const draws = (window.screenDraws = []);
        let frame = -1;
        const request = window.requestAnimationFrame.bind(window);
        window.requestAnimationFrame = (callback) => request((time) => {
            frame = time;
            callback(time);
        });
        const put = CanvasRenderingContext2D.prototype.putImageData;
        CanvasRenderingContext2D.prototype.putImageData = function (...args) {
            if (this.canvas.id === 'screen') draws.push(frame);
            return put.apply(this, args);
        };
    });
    await page.goto(`${url}#t=FAHNE.EXE`);
    // Two seconds of the flag part, whose picture changes every retrace.
    await page.waitForFunction(() => window.zorven.first !== null && window.zorven.retrace > window.zorven.first.retrace + 140, null, { timeout: TIMEOUT_MS });
    const draws = await page.evaluate(() => window.screenDraws);
    const twice = draws.filter((frame, i) => i > 0 && frame === draws[i - 1]);
    assert.ok(draws.length > 1, `${draws.length} drawings`);
    assert.deepEqual(twice, [], `${twice.length} of ${draws.length} drawings in a display frame drawn already`);
    assert.deepEqual(errors, []);
    await page.close();
});

test('held up for a while, the page goes on at the pace of the show from where it was, without racing through what it missed', { timeout: TIMEOUT_MS }, async () => {
    const { page, errors } = await openPage(`${url}#t=FAHNE.EXE`);
    await page.waitForFunction(() => window.zorven.first !== null || window.zorven.error, null, { timeout: TIMEOUT_MS });
    // The page's thread busy for 600 ms (as a hidden tab or a stalled machine holds it).
    const held = await page.evaluate(() => {
        const end = performance.now() + 600;
        while (performance.now() < end);
        return { retrace: window.zorven.retrace, at: performance.now() };
    });
    // 35 retraces later is half a second of the show: no sooner, however fast the part computes.
    const reached = await page.waitForFunction((r) => (window.zorven.retrace >= r + 35 ? performance.now() : null), held.retrace, { timeout: TIMEOUT_MS, polling: 5 });
    const ms = (await reached.jsonValue()) - held.at;
    assert.ok(ms >= 400, `35 retraces ${ms.toFixed(0)} ms after the page was held up`);
    assert.deepEqual(errors, []);
    await page.close();
});
