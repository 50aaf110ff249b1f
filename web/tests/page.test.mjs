// The page in headless Chromium (Debian's, driven by playwright-core), served on the loopback
// address by the project's own server: the whole show unpaced with every part in a worker, held
// to the Linux headless run's digests, the closing line waiting for a key; and the one line a
// page opened from a file says.
import assert from 'node:assert/strict';
import { cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { pathToFileURL } from 'node:url';

import { chromium } from 'playwright-core';

import { readDirectory } from '../js/show.mjs';
import { serve } from '../tools/serve.mjs';
import { fixtureContainer, hangingPart } from './fixtures.mjs';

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

async function openPage(address) {
    const page = await browser.newPage();
    const errors = [];
    const said = [];
    page.on('pageerror', (error) => errors.push(error.message));
    page.on('console', (message) => said.push(message.text()));
    await page.goto(address);
    return { page, errors, said };
}

test('the whole show in workers equals the Linux headless run, and the closing line waits for a key', { timeout: TIMEOUT_MS }, async () => {
    const reference = readFileSync(digestsPath, 'utf8').trim().split('\n');
    const length = Number(reference.pop().split(' ')[1]);
    const { page, errors } = await openPage(`${url}?fast`);
    await page.waitForFunction((n) => window.zorven.digests.length >= n || window.zorven.error, length, {
        timeout: TIMEOUT_MS,
        polling: 200,
    });
    const digests = await page.evaluate((n) => window.zorven.digests.slice(0, n), length);
    assert.deepEqual(errors, []);
    assert.equal(await page.evaluate(() => window.zorven.error), null);
    const first = digests.findIndex((digest, i) => `${i} ${digest}` !== reference[i]);
    assert.equal(first, -1, `first difference at retrace ${first}: page ${digests[first]}, Linux "${reference[first]}"`);

    // Watched, the closing screen outlasts the headless run's 3 s until a key comes.
    assert.equal(await page.evaluate(() => window.zorven.ended), null);
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => window.zorven.ended !== null, null, { timeout: TIMEOUT_MS });
    const ended = await page.evaluate(() => window.zorven.ended);
    assert.equal(ended.exitCode, 0);
    assert.ok(ended.length > length, `ended at ${ended.length}, the headless run at ${length}`);
    assert.equal(await page.textContent('#status'), 'The show has ended.');
    // The closing line is on the canvas: light pixels in its first text row (scan lines 0-15),
    // none below its second.
    const [lit, litBelow] = await page.evaluate(() => {
        const pixels = document.getElementById('screen').getContext('2d').getImageData(0, 0, 640, 400).data;
        const light = (from, to) => {
            let n = 0;
            for (let i = from * 640 * 4; i < to * 640 * 4; i += 4) if (pixels[i] > 128) ++n;
            return n;
        };
        return [light(0, 16), light(32, 400)];
    });
    assert.ok(lit > 100, `${lit} light pixels in the closing line's row`);
    assert.equal(litBelow, 0);
    await page.close();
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
