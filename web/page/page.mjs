// The page: plays ZORVEN.EXE from its own folder on the canvas, paced to 70 retraces a second,
// each part in a worker of its own; keys go to the show as on the real PC, but for the page's
// own keys (the timeline, the link, full screen) listed under the picture. A survey in a second
// worker tells the bar the parts and the show's length up front. The address may name a moment
// to start at (js/moment.mjs); a container dropped on the page, or opened with its file button,
// plays instead.
//
// "?fast" runs unpaced and keeps every retrace's digest (window.zorven.digests): the tests
// compare them with the Linux run's.
import { checkPartImageAsync } from './js/door.mjs';
import { momentLink, readMoment } from './js/moment.mjs';
import { encodePng } from './js/png.mjs';
import { PartModules, SCALERS, playShow, readDirectory } from './js/show.mjs';

const RETRACES_PER_SECOND = 70;
// The launcher's part time limit (--part-timeout's default), in wall time.
const PART_TIMEOUT_MS = 5000;
const fast = new URLSearchParams(location.search).has('fast');
const canvas = document.getElementById('screen');
// Opaque: the compositor copies the picture instead of blending it over the page.
const context = canvas.getContext('2d', { alpha: false });
const status = document.getElementById('status');
const decoder = new TextDecoder();

// What the tests read: the digests (fast runs), the steps as they began, the retrace handed over
// last, the end.
// `first` and `held`: the first retrace shown and the one a pause holds, each with its digest;
// `surveyed`: the show's length once the survey has told it; `link`: the link copied last;
// `drawn`: the retrace whose picture the canvas shows.
const zorven = (window.zorven = {
    digests: [], steps: [], retrace: -1, ended: null, error: null, first: null, held: null,
    paused: false, surveyed: -1, surveySteps: [], link: null, scaler: 'sharp', drawn: -1,
    // How many parts went on from a checkpoint; what the show holds for checkpoints: { bytes,
    // count, copies }, or null between shows.
    resumes: 0,
    checkpointsHeld: () => show?.checkpointsHeld() ?? null,
});

// A part's worker, started before its part is known; one that fails to load is marked so.
function partWorker() {
    const worker = new Worker(new URL('./js/part_worker.mjs', import.meta.url), { type: 'module' });
    worker.onerror = (event) => {
        event.preventDefault();
        worker.failed = true;
    };
    return worker;
}
// The first part's worker loads its scripts while the container is fetched (started by the
// page's HTML already, when it could).
let firstWorker = location.protocol === 'file:' ? null : window.zorvenPartWorker ?? partWorker();

// Parts in workers: each call answers with a promise of the worker's reply. `modules`: the
// container's part images compiled already (PartModules), which the workers are given in place
// of the bytes; `files`: what the parts will find, given to a worker as soon as it is started.
// Two workers are kept started ahead, so that the next part's is ready when the one before ends
// however short that was (a worker takes the page some 20 ms to start), each with the instance of
// an image that follows in the directory (the playlist's order) made in it already: a show goes
// from one part to the next. `worker`: one started already (partWorker) to keep ahead first.
const SPARES = 2;
class WorkerParts {
    constructor(write, { modules = null, files = null, worker = null } = {}) {
        this.write = write;
        this.modules = modules;
        this.files = files;
        this.worker = null;
        this.reply = null;
        this.running = null;  // the run waited for: { since (performance.now), hung (its end) }
        this.watcher = null;  // the timer that watches it
        this.spares = [this.spawn(worker ?? partWorker())];
        while (this.spares.length < SPARES) this.spares.push(this.spawn());
    }
    spawn(worker = partWorker()) {
        worker.onmessage = ({ data }) => {
            if (worker === this.worker) this.reply(data);
        };
        // An error the instance did not catch (a failed script) ends the part as a crash would;
        // a worker kept ahead that failed is not used.
        worker.onerror = (event) => {
            event.preventDefault();
            if (worker === this.worker) this.reply({ result: { kind: 'trap', why: event.message || 'the worker failed' } });
            else worker.failed = true;
        };
        if (this.files) worker.postMessage({ files: this.files });
        return worker;
    }
    // What a worker is given to make the part's instance from.
    code(image) {
        const held = this.modules?.checked(image);
        if (!held) return image;
        return held instanceof Promise ? held.then((checked) => checked.module ?? image) : held.module ?? image;
    }
    refusal(image) {
        const held = this.modules?.checked(image);
        return Promise.resolve(held ?? checkPartImageAsync(image)).then((checked) => checked.why);
    }
    ask(message, transfer = []) {
        return new Promise((resolve) => {
            this.reply = resolve;
            this.worker.postMessage(message, transfer);
        });
    }
    start(image, files, machineSize) {
        return this.begin('start', { image, files, machineSize, copies: this.copies });
    }
    // A fresh instance of `image` in a worker of its own that goes on from `copy`.
    resume(image, files, machineSize, copy) {
        ++zorven.resumes;
        return this.begin('resume', { image, files, machineSize, copy });
    }
    async begin(kind, { image, files, ...rest }) {
        const code = await this.code(image);
        // The files the workers were given already stand for these when they are the same.
        const same = this.files && files.length === this.files.length && files.every((f, i) => f.name === this.files[i].name && f.bytes === this.files[i].bytes);
        const key = this.modules?.indexOf(image) ?? -1;
        let spare = this.spares.shift();
        for (; spare?.failed; spare = this.spares.shift()) spare.terminate();
        this.worker = spare ?? this.spawn();
        const data = await this.ask({ [kind]: { key, image: code, files: same ? undefined : files, ...rest } });
        // Starting a worker takes the page's thread a while: it is done once the part's first
        // run is asked for, while the part computes.
        setTimeout(() => {
            while (this.spares.length < SPARES) this.spares.push(this.spawn());
            if (kind === 'start' && key >= 0) this.spares.forEach((worker, i) => this.prepare(worker, key + 1 + i, rest));
        });
        if (data.why) throw new Error(data.why);
    }
    // The instance of the image at `key` (PartModules' order) made ahead in `worker`, a spare,
    // with the machine size and copies of the part started now (unless it has it already).
    prepare(worker, key, { machineSize, copies }) {
        const held = this.modules.images[key];
        const wanted = `${key} ${machineSize} ${copies}`;
        if (!held || worker.prepared === wanted) return;
        worker.prepared = wanted;
        Promise.resolve(this.modules.compiled(held)).then(({ module }) => {
            if (module && worker.prepared === wanted && this.spares.includes(worker) && !worker.failed)
                worker.postMessage({ prepare: { key, image: module, machineSize, copies } });
        });
    }
    // A copy of the part's instance, stopped at the retrace it handed over last (or null).
    copy() {
        return this.ask({ copy: true }).then((data) => data.copy ?? null);
    }
    // A part that hands over no retrace for PART_TIMEOUT_MS hangs: its worker is ended, which
    // a loop that never calls the machine cannot stop, and the show goes on. The machine goes to
    // the worker and back (transferred, not copied). One timer watches the runs: it looks at the
    // run of its time and, when that one has answered, waits for the time left of the run now,
    // instead of a timer set and cleared for each of 70 runs a second.
    run(machine) {
        const run = { since: performance.now(), hung: null };
        this.running = run;
        const hung = new Promise((resolve) => {
            run.hung = resolve;
        });
        this.watch();
        const ran = this.ask({ run: machine }, [machine.buffer]).then((data) => {
            for (const { fd, bytes } of data.writes ?? []) this.write(fd, bytes);
            // A worker that failed gives no machine back: the one it was given stands.
            return { ...data.result, machine: data.machine ?? null };
        });
        return Promise.race([ran, hung]).finally(() => {
            if (this.running === run) this.running = null;
        });
    }
    watch() {
        if (this.watcher !== null) return;
        const run = this.running;
        if (!run) return;
        this.watcher = setTimeout(() => {
            this.watcher = null;
            if (this.running !== run) {
                this.watch();  // answered: the run now, if any, from its own start
                return;
            }
            this.running = null;
            this.end();
            run.hung({ kind: 'hung', machine: null });
        }, Math.max(0, run.since + PART_TIMEOUT_MS - performance.now()));
    }
    end() {
        this.worker?.terminate();
        this.worker = null;
    }
    // The show is over: the workers kept ahead go too.
    close() {
        this.end();
        for (const spare of this.spares) spare.terminate();
        this.spares = [];
    }
}

const said = [];  // the lines the launcher wrote to standard error in this run
let unsaid = '';  // the start of a line still being written there
function write(fd, bytes) {
    const text = decoder.decode(bytes);
    if (fd !== 2) {
        console.log(text.trimEnd());
        return;
    }
    const lines = (unsaid + text).split('\n');
    unsaid = lines.pop();
    for (const line of lines) {
        said.push(line);
        console.error(line);
        // What the launcher says of a part (skipped, refused, ended) shows under the picture.
        if (line.startsWith('ZORVEN:')) status.textContent = line;
    }
}

// The picture of the retrace handed over, drawn at once by the scaler chosen at the canvas's
// device size, when it changed (the picture, the scaler or the size).
let drawPending = null;  // the show whose picture taken waits for a display frame
let takenRetrace = -1;
function present(api) {
    drawPending = null;
    takenRetrace = zorven.retrace;
    const { width, height } = canvas;
    put(api.renderScaled(scaler, width, height), width, height);
    zorven.drawn = takenRetrace;
}
// Playing, the picture of each retrace shown is kept and the latest drawn at the browser's next
// display frame: at 70 retraces a second on a 60 Hz screen, a picture that no display frame
// would show is not drawn, and in a hidden tab none is.
function presentSoon(api, retrace) {
    api.takePicture();
    takenRetrace = retrace;
    if (inAnimationFrame) {
        drawTaken(api);  // released by this display frame: drawn in it
        return;
    }
    if (drawPending === api) return;
    drawPending = api;
    requestAnimationFrame((time) => {
        if (drawPending !== api || show !== api) return;
        // A retrace this display frame releases is drawn in it instead: one picture a frame.
        if (heldUntil <= time) {
            drawPending = null;
            return;
        }
        drawTaken(api);
    });
}
function drawTaken(api) {
    drawPending = null;
    const { width, height } = canvas;
    put(api.renderScaled(scaler, width, height, true), width, height);
    zorven.drawn = takenRetrace;
}
// The picture (RGBA bytes of width x height in the launcher's memory, or null for no change) on
// the canvas. The ImageData over those bytes is made again only when they move.
let image = null;
function put(picture, width, height) {
    if (!picture) return;
    if (image?.data.buffer !== picture.buffer || image.data.byteOffset !== picture.byteOffset || image.width !== width || image.height !== height)
        image = new ImageData(new Uint8ClampedArray(picture.buffer, picture.byteOffset, picture.length), width, height);
    context.putImageData(image, 0, 0);
}

// The canvas holds as many pixels as the screen shows of it; held, the picture is drawn again
// at the new size at once.
let scaler = 0;  // SCALERS' order
new ResizeObserver(() => {
    const ratio = devicePixelRatio || 1;
    const width = Math.max(1, Math.round(canvas.clientWidth * ratio));
    const height = Math.max(1, Math.round(canvas.clientHeight * ratio));
    if (width === canvas.width && height === canvas.height) return;
    canvas.width = width;
    canvas.height = height;
    if (zorven.held && show) present(show);
}).observe(canvas);

let show = null;  // the show playing (its api), null between shows
let only = [];  // the parts it plays instead of the playlist
let paused = false;
let stepping = false;  // paused, one retrace forward asked
const FAR_BEHIND_MS = 100;
let anchor = null;  // { retrace, at }: the retrace shown at that moment, which paces those after
let lastRetrace = -1;
let wake = null;  // ends the wait of the retrace held now
let heldUntil = Infinity;  // when the retrace held now is released (Infinity: when woken)

// Waits for the first display frame at or after `until` (performance.now's clock; Infinity:
// until woken), and the retrace it holds is drawn in that frame: as a timer at the moment itself
// would have it drawn, with one wake-up a display frame however many retraces fall in it.
// `inAnimationFrame` is true while what a display frame's callback released runs on.
let inAnimationFrame = false;
function hold(until) {
    return new Promise((resolve) => {
        const done = () => {
            if (wake === done) {
                wake = null;
                heldUntil = Infinity;
            }
            resolve();
        };
        wake = done;
        heldUntil = until;
        if (until === Infinity) return;
        const tick = (time) => {
            if (wake !== done) return;  // woken meanwhile
            if (time < until) {
                requestAnimationFrame(tick);
                return;
            }
            // The frame's continuation runs in the microtask queued by done(), before the one
            // that ends it.
            inAnimationFrame = true;
            done();
            queueMicrotask(() => {
                inAnimationFrame = false;
            });
        };
        requestAnimationFrame(tick);
    });
}
function wakeHeld() {
    wake?.();
}

// What the survey has told, handed to the show as its retraces go by; its checkpoints as soon
// as the show can take them.
const survey = { steps: [], length: -1, given: 0, lengthGiven: false, checkpoints: [] };
function giveCheckpoints(api) {
    while (survey.checkpoints.length > 0 && api.giveCheckpoint(survey.checkpoints[0])) survey.checkpoints.shift();
}
function feedSurvey(api) {
    giveCheckpoints(api);
    for (; survey.given < survey.steps.length; ++survey.given) {
        const { step, first } = survey.steps[survey.given];
        api.surveyed(step, first);
    }
    if (survey.length >= 0 && !survey.lengthGiven) {
        api.surveyedLength(survey.length);
        survey.lengthGiven = true;
        zorven.surveyed = survey.length;
    }
}
let surveyWorker = null;
let surveyHeld = null;  // starts the survey held back until the show's first picture
function startHeldSurvey() {
    const held = surveyHeld;
    surveyHeld = null;
    held?.();
}
// The survey of `container` played with `launcher` (its module compiled, or a promise of it) and
// the part images `modules` (PartModules), once they are compiled.
function startSurvey(container, launcher, modules) {
    surveyWorker?.terminate();
    Object.assign(survey, { steps: [], length: -1, given: 0, lengthGiven: false, checkpoints: [] });
    zorven.surveyed = -1;
    const worker = (surveyWorker = new Worker(new URL('./js/survey_worker.mjs', import.meta.url), { type: 'module' }));
    surveyWorker.onmessage = ({ data }) => {
        if (data.checkpoint) {
            survey.checkpoints.push(data.checkpoint);
            if (show) giveCheckpoints(show);
            return;
        }
        if (data.step !== undefined) survey.steps.push(data);
        zorven.surveySteps = survey.steps;
        if (data.length !== undefined) survey.length = data.length;
        if (data.length !== undefined || data.failed !== undefined) {
            surveyWorker.terminate();
            surveyWorker = null;
        }
    };
    const playing = only;
    Promise.all([launcher, modules.list()]).then(([module, images]) => {
        if (worker === surveyWorker) worker.postMessage({ container, launcher: module, images, only: playing });
    }, failed);
}

// Retrace n is shown n / 70 s after the one the pace was set by (the first, or the one a seek
// or a pause left); the show computes ahead of that at once and waits. Unpaced, the page still
// lets its event loop run now and then.
async function frame(retrace, api) {
    zorven.retrace = retrace;
    feedSurvey(api);
    if (fast) {
        zorven.digests.push(api.digest().toString(16).padStart(16, '0'));
        if (retrace % 256 !== 0) return undefined;
        present(api);
        return new Promise((resolve) => setTimeout(resolve, 0));
    }
    const now = performance.now();
    if (anchor === null || retrace !== lastRetrace + 1) anchor = { retrace, at: now };
    lastRetrace = retrace;
    const due = anchor.at + ((retrace - anchor.retrace) * 1000) / RETRACES_PER_SECOND;
    if (due > now) await hold(due);
    // Far behind (the page was held up, or its tab hidden): the pace starts again from here
    // rather than racing through the retraces missed.
    if (performance.now() - due > FAR_BEHIND_MS) anchor = { retrace, at: performance.now() };
    if (api.letGo(retrace)) return undefined;  // a seek went past it: not shown
    if (paused) present(api);
    else presentSoon(api, retrace);
    if (shotAsked) {
        shotAsked = false;
        saveScreenshot(api, retrace);
    }
    if (zorven.first === null) {
        zorven.first = { retrace, digest: digestOf(api), ms: performance.now() };
        startHeldSurvey();
    }
    drawBar();
    if (!paused) return undefined;
    stepping = false;
    zorven.held = { retrace, digest: digestOf(api) };
    while (paused && !stepping && !api.letGo(retrace)) await hold(Infinity);
    zorven.held = null;
    return undefined;
}
const digestOf = (api) => api.digest().toString(16).padStart(16, '0');

// --- The timeline ------------------------------------------------------------------------------

const bar = document.getElementById('bar');
const barContext = bar.getContext('2d');
let barDrawn = null;  // what the bar drawn last shows: { length, at, paused, parts }
const sameFirsts = (a, b) => a === b || (a.length === b.length && a.every((part, i) => part.first === b[i].first));
function drawBar() {
    const model = show?.bar(paused);
    if (!model) return;
    const { width, height } = bar;
    const x = (retrace) => Math.round((retrace * width) / Math.max(1, model.length));
    const at = x(model.position);
    const last = barDrawn;
    // Nothing a pixel of it shows has changed.
    if (last && last.length === model.length && last.at === at && last.paused === model.paused && sameFirsts(last.parts, model.parts)) return;
    barDrawn = { length: model.length, at, paused: model.paused, parts: model.parts };
    barContext.fillStyle = '#111';
    barContext.fillRect(0, 0, width, height);
    barContext.font = '11px sans-serif';
    barContext.textBaseline = 'middle';
    model.parts.forEach((part, i) => {
        const from = x(part.first);
        const to = x(part.end);
        barContext.fillStyle = i % 2 ? '#2a3550' : '#34456a';
        barContext.fillRect(from, 4, Math.max(1, to - from - 1), height - 8);
        barContext.save();
        barContext.beginPath();
        barContext.rect(from, 0, to - from - 2, height);
        barContext.clip();
        barContext.fillStyle = '#ccd';
        barContext.fillText(part.name.replace(/\.EXE$/, ''), from + 3, height / 2);
        barContext.restore();
    });
    barContext.fillStyle = model.paused ? '#fc4' : '#fff';
    barContext.fillRect(Math.min(width - 2, x(model.position)), 0, 2, height);
    const clock = document.getElementById('clock');
    clock.textContent = `${timeText(model.position)} / ${model.length > model.position + 1 ? timeText(model.length) : '…'}${model.paused ? ' paused' : ''}`;
}
// m:ss.cc of a retrace's start, the hundredths cut as --list writes them.
const timeText = (retrace) => {
    const hundredths = Math.floor((retrace * 100) / RETRACES_PER_SECOND);
    const seconds = hundredths % 6000;
    return `${Math.floor(hundredths / 6000)}:${String(Math.floor(seconds / 100)).padStart(2, '0')}.${String(seconds % 100).padStart(2, '0')}`;
};

// The page's timeline actions, each also a button.
const ACTIONS = {
    pause() {
        paused = !paused;
        zorven.paused = paused;
        if (!paused) anchor = null;  // the pace starts again from the retrace shown
        barDrawn = null;
        wakeHeld();
        drawBar();
    },
    stepForward() {
        if (!paused) return;
        stepping = true;
        wakeHeld();
    },
    stepBack: () => seek('retraceBack'),
    back: () => seek('back'),
    forward: () => seek('forward'),
    minuteBack: () => seek('minuteBack'),
    minuteForward: () => seek('minuteForward'),
    partBack: () => seek('partBack'),
    partForward: () => seek('partForward'),
    beginning: () => seek('beginning'),
    link: copyLink,
    fullscreen: toggleFullscreen,
    nextScaler() {
        scaler = (scaler + 1) % SCALERS.length;
        zorven.scaler = SCALERS[scaler];
        document.getElementById('scaler').textContent = `scaler: ${SCALERS[scaler]}`;
        status.textContent = `Scaler: ${SCALERS[scaler]}`;
        if (zorven.held && show) present(show);
    },
    screenshot() {
        // Held, the machine is that of the retrace shown; playing, the next one shown is taken.
        if (zorven.held && show) saveScreenshot(show, zorven.held.retrace);
        else shotAsked = true;
    },
};

// The retrace shown as a PNG download, as the window's screenshot saves it: in mode 13h the
// 320 x 200 indexed frame with the DAC as its palette, in text mode the 640 x 400 picture; text
// chunks for the part, the mode, register 9, the display and the text screen's lines.
let shotAsked = false;
function saveScreenshot(api, retrace) {
    const shot = api.screenshot();
    const texts = [['part', shot.part], ['mode', shot.mode], ['crtc9', String(shot.crtc9)], ['display', shot.display ? 'on' : 'off']];
    if (shot.text !== null) texts.push(['text', shot.text]);
    const size = shot.palette ? { width: 320, height: 200 } : { width: 640, height: 400 };
    const name = `${String(retrace).padStart(6, '0')}.png`;
    encodePng({ ...size, pixels: shot.pixels, palette: shot.palette, texts }).then((png) => {
        const link = document.createElement('a');
        link.href = URL.createObjectURL(new Blob([png], { type: 'image/png' }));
        link.download = name;
        link.click();
        setTimeout(() => URL.revokeObjectURL(link.href), 60_000);  // once the download has it
        status.textContent = `Screenshot ${name}`;
        zorven.screenshot = name;
    }, failed);
}
function seek(key) {
    if (show?.seek(key)) wakeHeld();
}

// The page's keys: the window's, but for those the browser keeps for itself (Ctrl+PageUp and
// Ctrl+PageDown switch tabs, F11 is its full screen). `shift`: must be held (true) or not
// (false); a Ctrl chord wants no Alt, an Alt chord no Ctrl.
const PAGE_KEYS = [
    { action: 'pause', code: 'KeyP', ctrl: true, name: 'Ctrl+P', says: 'pause and play' },
    { action: 'pause', code: 'Pause', name: 'Pause' },
    { action: 'stepBack', code: 'Comma', ctrl: true, name: 'Ctrl+,', says: 'one retrace back (paused)' },
    { action: 'stepForward', code: 'Period', ctrl: true, name: 'Ctrl+.', says: 'one retrace forward (paused)' },
    { action: 'back', code: 'ArrowLeft', ctrl: true, shift: false, name: 'Ctrl+Left', says: '5 s back' },
    { action: 'forward', code: 'ArrowRight', ctrl: true, shift: false, name: 'Ctrl+Right', says: '5 s forward' },
    { action: 'minuteBack', code: 'ArrowLeft', ctrl: true, shift: true, name: 'Ctrl+Shift+Left', says: '1 min back' },
    { action: 'minuteForward', code: 'ArrowRight', ctrl: true, shift: true, name: 'Ctrl+Shift+Right', says: '1 min forward' },
    { action: 'partBack', code: 'PageUp', alt: true, name: 'Alt+PageUp', says: 'one part back (the window: Ctrl+PageUp)' },
    { action: 'partForward', code: 'PageDown', alt: true, name: 'Alt+PageDown', says: 'one part forward (the window: Ctrl+PageDown)' },
    { action: 'beginning', code: 'Home', ctrl: true, name: 'Ctrl+Home', says: 'back to the beginning' },
    { action: 'link', code: 'KeyK', ctrl: true, name: 'Ctrl+K', says: 'copy a link to the moment shown' },
    { action: 'nextScaler', code: 'KeyS', ctrl: true, name: 'Ctrl+S', says: 'the next scaler: sharp (whole multiples, then a one-pixel blend to 4:3), pixel-perfect (whole multiples only, black borders), nearest (stretched)' },
    { action: 'screenshot', code: 'F12', ctrl: true, name: 'Ctrl+F12', says: 'save the retrace shown as a PNG (the window: F12, which opens the browser\'s tools)' },
    { action: 'fullscreen', code: 'Enter', alt: true, name: 'Alt+Enter', says: 'full screen and back (the window: F11; also a double-click)' },
];
function pageKey(event) {
    return PAGE_KEYS.find((key) =>
        key.code === event.code &&
        (key.ctrl ? event.ctrlKey && !event.altKey : key.alt ? event.altKey && !event.ctrlKey : true) &&
        (key.shift === undefined || key.shift === event.shiftKey));
}
function listKeys() {
    const list = document.getElementById('keys');
    for (const key of PAGE_KEYS) {
        const item = document.createElement('li');
        const same = PAGE_KEYS.filter((k) => k.action === key.action);
        if (same[0] !== key) continue;
        item.textContent = `${same.map((k) => k.name).join(' or ')}: ${key.says}`;
        list.append(item);
    }
}

bar.addEventListener('pointerdown', (event) => {
    bar.setPointerCapture(event.pointerId);
    seekToPointer(event);
});
bar.addEventListener('pointermove', (event) => {
    if (event.buttons & 1) seekToPointer(event);
});
function seekToPointer(event) {
    const model = show?.bar(paused);
    if (!model) return;
    const box = bar.getBoundingClientRect();
    const fraction = Math.min(1, Math.max(0, (event.clientX - box.left) / box.width));
    if (show.seekTo(Math.floor(fraction * model.length))) wakeHeld();
}

async function copyLink() {
    const retrace = zorven.held?.retrace ?? lastRetrace;
    if (retrace < 0) return;
    const link = new URL(momentLink(retrace, only), location.href).href;
    zorven.link = link;
    history.replaceState(null, '', link);
    try {
        await navigator.clipboard.writeText(link);
        status.textContent = `Link copied: ${link}`;
    } catch {
        status.textContent = `Link to this moment: ${link}`;
    }
}

function toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else document.getElementById('stage').requestFullscreen?.().catch(() => {});
}
canvas.addEventListener('dblclick', toggleFullscreen);

// The keyboard's keys by the name the machine knows them by (the US layout's unshifted
// character, or a word).
const NAMED = {
    Enter: 'enter', NumpadEnter: 'enter', Escape: 'esc', Space: 'space', Backspace: 'backspace',
    Tab: 'tab', Minus: '-', Equal: '=', BracketLeft: '[', BracketRight: ']', Semicolon: ';',
    Quote: "'", Backquote: '`', Backslash: '\\', Comma: ',', Period: '.', Slash: '/',
    ArrowUp: 'up', ArrowDown: 'down', ArrowLeft: 'left', ArrowRight: 'right', Home: 'home',
    End: 'end', PageUp: 'pgup', PageDown: 'pgdn', Insert: 'ins', Delete: 'del',
};
function keyName(code) {
    if (/^Key[A-Z]$/.test(code)) return code.slice(3).toLowerCase();
    if (/^Digit[0-9]$/.test(code)) return code.slice(5);
    if (/^F([1-9]|1[0-2])$/.test(code)) return code.toLowerCase();
    return NAMED[code];
}
addEventListener('keydown', (event) => {
    const own = pageKey(event);
    if (own) {
        event.preventDefault();
        ACTIONS[own.action]();
        return;
    }
    if (!show) return;
    const name = keyName(event.code);
    if (!name) return;
    const bios = show.key(name, event.shiftKey, event.ctrlKey, event.altKey);
    if (bios === 0) return;
    event.preventDefault();
    show.type(bios);
});
for (const button of document.querySelectorAll('button[data-action]'))
    button.addEventListener('click', () => ACTIONS[button.dataset.action]());

// --- Playing -----------------------------------------------------------------------------------

let launcherModule = null;  // the page's own launcher, entry 0 of its ZORVEN.EXE, compiling
let playing = null;  // the run now, a promise of its end
let current = null;  // the latest run begun

// Plays `container` (its bytes) with the page's launcher from `start` ({ retrace } or
// { entry }, or null), ending the show playing first.
async function play(container, start) {
    if (playing) {
        current = null;  // the run ended here says nothing of its end
        show?.quit();
        wakeHeld();
        await playing;
    }
    Object.assign(zorven, { first: null, held: null, ended: null, steps: [], retrace: -1, drawn: -1 });
    anchor = null;
    lastRetrace = -1;
    barDrawn = null;
    said.length = 0;
    unsaid = '';
    const modules = PartModules.compile(container);
    const parts = new WorkerParts(write, { modules, files: [{ name: 'ZORVEN.EXE', bytes: container }], worker: firstWorker });
    firstWorker = null;
    // With a start to compute up to, the survey waits until the show is there: both would
    // compute the same parts at once, and the show's picture comes first.
    surveyHeld = null;
    if (!fast) {
        const begin = () => startSurvey(container, launcherModule, modules);
        if (start) surveyHeld = begin;
        else begin();
    }
    const run = (current = playShow(container, {
        frame,
        write,
        launcher: launcherModule,
        parts,
        watched: true,
        start: start ?? undefined,
        only,
        step(begun) {
            zorven.steps.push(begun);
        },
        // The last retrace's picture is drawn before the launcher is gone.
        reachedEnd(api) {
            if (drawPending === api) drawTaken(api);
        },
        started(api) {
            show = api;
        },
    }));
    playing = run.finally(() => {
        show = null;
        parts.close();
    });
    const result = await playing;
    playing = null;
    zorven.ended = result;
    if (result.exitCode === 255) {
        // The launcher said why it cannot read the container ("Error loading Datafile!" and the
        // reason), as it does on Linux.
        status.textContent = said.join(' ').trim();
    } else if (result.exitCode === 2 && start) {
        const asked = new URLSearchParams(location.hash.replace(/^#/, '')).get('t');
        status.textContent = `#t=${asked} is past the end of the show: it lasts ${timeText(result.length)} (r${result.length})`;
        zorven.error = status.textContent;
    } else if (result.exitCode === 0) {
        status.textContent = 'The show has ended.';
    } else if (run === current) {  // not ended for another container
        status.textContent = `The show ended with exit code ${result.exitCode}.`;
    }
    return result;
}

// The moment the address asks for, checked against the container's entries; null with the
// reason said when it cannot be played.
function momentOf(container) {
    const moment = readMoment(location.hash);
    if (moment.why) throw new Error(moment.why);
    const names = new Set((readDirectory(container) ?? []).map((e) => e.name.toUpperCase()));
    for (const name of [...moment.only, ...(moment.start?.entry ? [moment.start.entry] : [])])
        if (!names.has(name)) throw new Error(`${name} is not a part of ZORVEN.EXE`);
    return moment;
}

async function main() {
    if (location.protocol === 'file:') return;
    listKeys();
    status.textContent = 'Loading ZORVEN.EXE…';
    const response = await fetch('ZORVEN.EXE');
    if (!response.ok) throw new Error(`ZORVEN.EXE: ${response.status} ${response.statusText}`);
    const container = new Uint8Array(await response.arrayBuffer());
    const directory = readDirectory(container);
    if (directory === null) throw new Error('Error loading Datafile! ZORVEN: ZORVEN.EXE: its directory does not fit the file');
    launcherModule = WebAssembly.compile(container.subarray(directory[0].offset, directory[0].offset + directory[0].size));
    const moment = momentOf(container);
    only = moment.only;
    status.textContent = '';
    await play(container, moment.start);
}

main().catch((error) => {
    zorven.error = error.message;
    status.textContent = error.message;
});

// --- Another container -------------------------------------------------------------------------

// A container dropped on the page, or opened with the file button, plays instead, from its start
// and with its own playlist, by the page's own launcher (which reads it as the Linux one does).
async function playFile(file) {
    const container = new Uint8Array(await file.arrayBuffer());
    only = [];
    history.replaceState(null, '', location.pathname + location.search);
    status.textContent = '';
    await play(container, null);
}
const fileButton = document.getElementById('file');
fileButton.addEventListener('change', () => {
    if (fileButton.files.length > 0 && launcherModule) playFile(fileButton.files[0]).catch(failed);
});
addEventListener('dragover', (event) => event.preventDefault());
addEventListener('drop', (event) => {
    event.preventDefault();
    const file = event.dataTransfer?.files[0];
    if (file && launcherModule) playFile(file).catch(failed);
});
function failed(error) {
    zorven.error = error.message;
    status.textContent = error.message;
}
