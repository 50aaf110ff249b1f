// The page in headless Chromium (Debian's, driven by playwright-core), served on the loopback
// address by the project's own server: the whole show unpaced with every part in a worker, held
// to the Linux headless run's digests, the closing line waiting for a key; and the one line a
// page opened from a file says.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { after, before, test } from 'node:test';
import { pathToFileURL } from 'node:url';

import { chromium } from 'playwright-core';

import { serve } from '../tools/serve.mjs';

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
    page.on('pageerror', (error) => errors.push(error.message));
    await page.goto(address);
    return { page, errors };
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
