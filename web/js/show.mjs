// The show from a web container: entry 0 (the page's launcher, the show core as WebAssembly)
// plays the playlist, and each part it starts runs as a WebAssembly instance of its own, here
// (LocalParts) or in a worker of its own (the page's WorkerParts). A part's run answers
// { kind: 'frame' | 'exit' (code) | 'trap' (why) | 'hung' } and the machine as it left it.
//
// The launcher is asyncified at the calls that may wait (a part's start and run, a retrace
// handed over): when the page's answer is a promise, the launcher's stack unwinds, the page's
// event loop goes on, and the launcher is rewound to the call with the answer once it comes.
import { checkPartImage, checkPartImageAsync } from './door.mjs';
import { PartInstance } from './part_instance.mjs';
import { ProgramExit, wasiImports } from './wasi.mjs';

const CONTAINER_NAME = 'ZORVEN.EXE';
const UNWIND_BYTES = 64 * 1024;
const ASYNCIFY_UNWINDING = 1;
const ASYNCIFY_REWINDING = 2;
const KEY_NAME_BYTES = 16;
// The scalers, as the launcher numbers them (host::kScalers).
export const SCALERS = ['sharp', 'pixel-perfect', 'nearest'];
// The timeline's moves, as the launcher numbers them (show::SeekKey).
export const SEEK = {
    beginning: 0, back: 1, forward: 2, partBack: 3, partForward: 4, retraceBack: 5, minuteBack: 6, minuteForward: 7,
};

// The directory of a container's bytes: [{ name, offset, size }] (20-byte records before the
// 16-bit count at the end), or null when it does not fit the file.
export function readDirectory(bytes) {
    if (bytes.length < 22) return null;
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.length);
    const count = view.getUint16(bytes.length - 2, true);
    const start = bytes.length - 2 - 20 * count;
    if (count === 0 || start < 0) return null;
    const entries = [];
    for (let i = 0; i < count; ++i) {
        const record = start + 20 * i;
        const name = new TextDecoder('latin1').decode(bytes.subarray(record, record + 12)).trimEnd();
        const offset = view.getUint32(record + 12, true);
        const size = view.getUint32(record + 16, true);
        if (offset + size > start) return null;
        entries.push({ name, offset, size });
    }
    return entries;
}

const isWasm = (bytes) => bytes.length >= 4 && bytes[0] === 0 && bytes[1] === 0x61 && bytes[2] === 0x73 && bytes[3] === 0x6d;
const sameBytes = (a, b) => {
    if (a.length !== b.length) return false;
    for (let i = 0; i < a.length; ++i) if (a[i] !== b[i]) return false;
    return true;
};

// The numbers of `text` (ASCII bytes: decimal integers, a space between two), read without a
// string made.
export function decimals(text) {
    const numbers = [];
    let value = 0;
    let sign = 1;
    for (let i = 0; i <= text.length; ++i) {
        const c = i < text.length ? text[i] : 32;
        if (c === 32) {
            numbers.push(sign * value);
            value = 0;
            sign = 1;
        } else if (c === 45) {
            sign = -1;
        } else {
            value = value * 10 + c - 48;
        }
    }
    return numbers;
}

// The part images of one container, each compiled and checked at the door once, for every show
// of it and every worker (a compiled module can be posted to a worker). They are compiled off the
// thread (WebAssembly.compile), one after the other in the directory's order, so that the first
// one needed is not slowed by the others; one asked for before its turn is compiled at once.
export class PartModules {
    // `images`: [{ offset, size, checked }] of `container`'s bytes, `checked` checkPartImageAsync's
    // answer (another thread's, see list), or left out to compile here.
    constructor(container, images) {
        let turn = Promise.resolve();
        this.images = images.map(({ offset, size, checked }) => {
            const image = { offset, size, bytes: container.subarray(offset, offset + size), checked: checked ?? null };
            if (!checked) turn = turn.then(() => this.compiled(image));
            return image;
        });
    }
    // Every WebAssembly entry of `container` (its bytes) but the launcher's.
    static compile(container) {
        const entries = (readDirectory(container) ?? []).slice(1);
        return new PartModules(container, entries.filter(({ offset, size }) => isWasm(container.subarray(offset, offset + size))));
    }
    // The door's answer for `image` (an entry of this.images): the answer, or a promise of it
    // while it compiles.
    compiled(image) {
        if (!image.checked) {
            image.checked = checkPartImageAsync(image.bytes);
            image.checked.then((answer) => (image.checked = answer));
        }
        return image.checked;
    }
    // The images checked, for another thread holding the same container (new PartModules
    // there): [{ offset, size, checked }] once all are compiled.
    list() {
        return Promise.all(this.images.map(async (image) => ({ offset: image.offset, size: image.size, checked: await this.compiled(image) })));
    }
    // The door's answer for `image` ({ module } or { why }, or a promise of it), or null when the
    // image is not one of these.
    checked(image) {
        const held = this.images[this.indexOf(image)];
        return held ? this.compiled(held) : null;
    }
    // Where `image` stands in this.images (the directory's order), -1 when it is not one of them.
    indexOf(image) {
        return this.images.findIndex(({ bytes }) => sameBytes(bytes, image));
    }
}

// Parts run in this thread, each a PartInstance: every answer comes at once. `copies`: the
// instances will be copied for checkpoints; `modules`: the images compiled already
// (PartModules), if any.
export class LocalParts {
    constructor(write, modules = null) {
        this.write = write;
        this.modules = modules;
        this.part = null;
        this.copies = false;
    }
    // `image` as compiled already, or its bytes.
    compiled(image, use) {
        const held = this.modules?.checked(image);
        return held ? then(held, (checked) => use(checked.module ?? image)) : use(image);
    }
    refusal(image) {
        const held = this.modules?.checked(image);
        return held ? then(held, (checked) => checked.why) : checkPartImage(image).why;
    }
    start(image, files, machineSize) {
        return this.compiled(image, (code) => {
            this.part = new PartInstance(code, files, this.write, machineSize, { copies: this.copies });
        });
    }
    // A fresh instance of `image` that goes on from `copy` (PartInstance.copy).
    resume(image, files, machineSize, copy) {
        return this.compiled(image, (code) => {
            this.part = new PartInstance(code, files, this.write, machineSize, { from: copy, copies: true });
        });
    }
    run(machine) {
        return this.part.run(machine);
    }
    // A copy of the instance, stopped at a hand-over, or null.
    copy() {
        return this.part.copy();
    }
    end() {
        this.part = null;
    }
}

// `use(result)`, or a promise of it when `result` is a promise.
const then = (result, use) => (result instanceof Promise ? result.then(use) : use(result));

// The bytes a checkpoint holds in the page.
export function checkpointBytes(checkpoint) {
    return PartInstance.copyBytes(checkpoint.copy) + checkpoint.kept.byteLength;
}

// Plays the whole show of `container` (its bytes). `frame(retrace, show)` takes every retrace
// handed over (show.digest() gives its digest as a BigInt, show.render() its picture when it
// changed); `write(fd, bytes)` what the launcher writes to standard output and error; `parts`
// runs the parts (LocalParts by default: its run changes the machine it is given in place; a
// result's `machine` is the machine's bytes as the part left them, null when it left none and
// the machine before the run stands); `watched`: someone can press the closing line's key.
// Any of frame and parts' calls may answer with a promise. `started(show)` is called once the
// launcher is there, before it plays; `step({ step, name, first })` as each step begins (the
// closing line's name is "closing"); `reachedEnd(show)` when the show has reached its end, while
// show's calls still answer. `start`: { retrace } or { entry } where the show begins;
// `only`: the entry names it plays instead of the playlist; `launcher`: the launcher's image to
// play it with (by default `container`'s entry 0), its bytes or its module compiled (or a promise
// of it). `leave`: the show is a survey whose parts
// leave a checkpoint every 70 retraces, each handed to `leave({ name, step, nextRetrace,
// virtualNanos, kept, copy })` (for another show of the same container: show.giveCheckpoint).
// `checkpointMiB`: what the show may hold for checkpoints (the launcher's own budget by
// default). Resolves to { exitCode, length }.
export async function playShow(container, { frame, write, parts, watched = false, started, step, reachedEnd, start, only = [], launcher, leave, checkpointMiB }) {
    parts ??= new LocalParts(write);
    // Only a watched show or a survey keeps checkpoints.
    parts.copies = watched || Boolean(leave);
    let launcherImage = launcher;
    if (!launcherImage) {
        const directory = readDirectory(container);
        if (directory === null) throw new Error('Error loading Datafile! (its directory does not fit the file)');
        const launcherEntry = directory[0];
        launcherImage = container.subarray(launcherEntry.offset, launcherEntry.offset + launcherEntry.size);
    }
    const files = [{ name: CONTAINER_NAME, bytes: container }];

    let exports;
    const bytes = () => new Uint8Array(exports.memory.buffer);
    const encoder = new TextEncoder();
    const say = (text, at, capacity) => {
        const encoded = encoder.encode(text).subarray(0, capacity);
        bytes().set(encoded, at);
        return encoded.length;
    };
    let machineSize = 0;
    let spare = null;  // a buffer of machineSize bytes that no run holds
    let length = -1;
    let digestArea = 0;  // 8 bytes of the launcher's memory that the digest is written to
    let unwindArea = 0;
    let keyNameArea = 0;  // KEY_NAME_BYTES for a key's name
    let pending = null;  // the promise the launcher unwound for
    let answer;  // and its answer, for the rewind
    let noteArea = 0;  // a checkpoint's note (web::CheckpointNote) given to the launcher
    let heldArea = 0;  // 12 bytes for what the checkpoints hold
    let barParts = null;  // the bar's parts as read last: { lines (their text's bytes), parts }

    // The checkpoints: id -> { image, step, nextRetrace, virtualNanos, kept, copy }.
    const checkpoints = new Map();
    let nextCheckpoint = 0;
    let runningImage = null;  // the image of the part running now
    const stepNames = [];
    const imageOf = (name) => {
        const entry = (readDirectory(container) ?? []).find((e) => e.name === name);
        return entry ? container.subarray(entry.offset, entry.offset + entry.size) : null;
    };
    const readNote = (at) => {
        const view = new DataView(exports.memory.buffer);
        return {
            nextRetrace: Number(view.getBigInt64(at, true)),
            virtualNanos: Number(view.getBigInt64(at + 8, true)),
            step: view.getInt32(at + 16, true),
        };
    };
    const writeNote = (at, { nextRetrace, virtualNanos, step: k }, bytes, id) => {
        const view = new DataView(exports.memory.buffer);
        view.setBigInt64(at, BigInt(nextRetrace), true);
        view.setBigInt64(at + 8, BigInt(virtualNanos), true);
        view.setInt32(at + 16, k, true);
        view.setUint32(at + 20, bytes, true);
        view.setInt32(at + 24, id, true);
    };

    // An import that may wait: its answer, or (for a promise) an unwind of the launcher.
    const waiting = (call) => (...args) => {
        if (exports.asyncify_get_state() === ASYNCIFY_REWINDING) {
            exports.asyncify_stop_rewind();
            return answer;
        }
        const result = call(...args);
        if (!(result instanceof Promise)) return result;
        pending = result;
        const view = new DataView(exports.memory.buffer);
        view.setUint32(unwindArea, unwindArea + 8, true);
        view.setUint32(unwindArea + 4, unwindArea + UNWIND_BYTES, true);
        exports.asyncify_start_unwind(unwindArea);
        return 0;
    };

    const showApi = {
        state: 0,
        digest() {
            exports.zorven_frame_digest(this.state, digestArea);
            const view = new DataView(exports.memory.buffer);
            return (BigInt(view.getUint32(digestArea + 4, true)) << 32n) | BigInt(view.getUint32(digestArea, true));
        },
        // RGBA bytes of 640 x 400 (a copy), or null when the picture is the one rendered last.
        render() {
            const at = exports.zorven_render(this.state);
            return at === 0 ? null : bytes().slice(at, at + 640 * 400 * 4);
        },
        // RGBA bytes of `width` x `height` drawn by scaler `scaler` (SCALERS' order), a view of the
        // launcher's memory, or null when nothing changed since the last drawing. `taken`: the
        // picture that takePicture kept, not that of the retrace handed over now.
        renderScaled(scaler, width, height, taken = false) {
            const at = exports.zorven_render_scaled(taken ? 0 : this.state, scaler, width, height);
            return at === 0 ? null : bytes().subarray(at, at + width * height * 4);
        },
        // Keeps the picture of the retrace handed over now for a later renderScaled(..., true).
        takePicture() {
            exports.zorven_take_picture(this.state);
        },
        // The BIOS code of the key named `name` (machine/bios_keys.h) with those modifiers, 0
        // for none.
        key(name, shift, ctrl, alt) {
            const encoded = encoder.encode(name).subarray(0, KEY_NAME_BYTES);
            bytes().set(encoded, keyNameArea);
            return exports.zorven_key(keyNameArea, encoded.length, shift ? 1 : 0, ctrl ? 1 : 0, alt ? 1 : 0);
        },
        type(code) {
            exports.zorven_type(code);
        },
        // The timeline: a seek key (SEEK), a retrace itself; true when it goes somewhere.
        seek(key) {
            return exports.zorven_seek(SEEK[key]) !== 0;
        },
        seekTo(retrace) {
            return exports.zorven_seek_to(retrace) !== 0;
        },
        // Whether the retrace held now should be let go of (a seek or the end asked for).
        letGo(retrace) {
            return exports.zorven_let_go(retrace) !== 0;
        },
        quit() {
            exports.zorven_quit();
        },
        // What the survey found: step `step` begins at `first`; the show is `length` long.
        surveyed(k, first) {
            exports.zorven_surveyed(k, first);
        },
        surveyedLength(retraces) {
            exports.zorven_surveyed_length(retraces);
        },
        // The frame as a screenshot keeps it: { mode ('13h', 'text' or '..h'), display, crtc9,
        // part, palette, pixels, text } (see zorven_screenshot).
        screenshot() {
            const at = exports.zorven_screenshot(this.state, digestArea);
            const size = new DataView(exports.memory.buffer).getUint32(digestArea, true);
            const shot = bytes().slice(at, at + size);
            const [mode, display, crtc9, nameSize] = shot;
            const part = new TextDecoder('latin1').decode(shot.subarray(4, 4 + nameSize));
            const palette = shot.subarray(4 + nameSize, 4 + nameSize + 768);
            const picture = 4 + nameSize + 768;
            const text = mode === 3;
            const pixelBytes = text ? 640 * 400 * 3 : 320 * 200;
            return {
                mode: mode === 0x13 ? '13h' : text ? 'text' : `${mode.toString(16).toUpperCase().padStart(2, '0')}h`,
                display: display === 1,
                crtc9,
                part,
                palette: text ? null : palette,
                pixels: shot.subarray(picture, picture + pixelBytes),
                text: text ? new TextDecoder('latin1').decode(shot.subarray(picture + pixelBytes)) : null,
            };
        },
        // A checkpoint another show of the same container left (see `leave`); false when this
        // one cannot take it yet.
        giveCheckpoint(checkpoint) {
            const image = imageOf(checkpoint.name);
            if (!image) return true;  // not a part of this container: nothing to resume
            const id = nextCheckpoint++;
            checkpoints.set(id, { ...checkpoint, image });
            writeNote(noteArea, checkpoint, checkpointBytes(checkpoint), id);
            if (exports.zorven_surveyed_checkpoint(noteArea) !== 0) return true;
            checkpoints.delete(id);
            --nextCheckpoint;
            return false;
        },
        // What the launcher holds checkpoints of: { bytes, count }.
        checkpointsHeld() {
            exports.zorven_checkpoints_held(heldArea);
            const view = new DataView(exports.memory.buffer);
            return { bytes: view.getUint32(heldArea, true) + view.getUint32(heldArea + 4, true) * 2 ** 32, count: view.getUint32(heldArea + 8, true), copies: checkpoints.size };
        },
        // The bar: { length, position, paused, parts: [{ name, first, end }] }. The parts are
        // read again only when their lines change (a step found), and are the same array until
        // then: asked every retrace, the bar decodes no text while only its position moves.
        bar(paused) {
            const at = exports.zorven_bar(paused ? 1 : 0, digestArea);
            if (at === 0) return null;
            const size = new DataView(exports.memory.buffer).getUint32(digestArea, true);
            const text = bytes().subarray(at, at + size);
            const headEnd = text.indexOf(10);
            const lines = text.subarray(headEnd + 1);
            if (!barParts || !sameBytes(lines, barParts.lines)) {
                const parts = new TextDecoder().decode(lines).split('\n').filter(Boolean).map((line) => {
                    const [first, end, name] = line.split(' ');
                    return { name, first: Number(first), end: Number(end) };
                });
                barParts = { lines: lines.slice(), parts };
            }
            const head = decimals(text.subarray(0, headEnd));  // length, position, paused
            return { length: head[0], position: head[1], paused: head[2] === 1, parts: barParts.parts };
        },
    };

    const host = {
        part_refusal: waiting((image, size, why, capacity) =>
            then(parts.refusal(bytes().slice(image, image + size)), (reason) =>
                reason ? say(reason, why, capacity) : 0)),
        part_start: waiting((image, size, name, nameSize, why, capacity) => {
            const fail = (error) => say(error.message, why, capacity);
            try {
                runningImage = bytes().slice(image, image + size);
                const started = parts.start(runningImage, files, machineSize);
                return started instanceof Promise ? started.then(() => 0, fail) : 0;
            } catch (error) {
                return fail(error);
            }
        }),
        part_run: waiting((state, report) => {
            // The machine's bytes go out in the buffer that came back from the run before.
            const machine = spare?.length === machineSize ? spare : new Uint8Array(machineSize);
            spare = null;
            machine.set(bytes().subarray(state, state + machineSize));
            return then(parts.run(machine), (result) => {
                const back = result.machine === undefined ? machine : result.machine;
                if (back !== null) {
                    bytes().set(back, state);
                    spare = back;
                }
                const view = new DataView(exports.memory.buffer);
                if (result.kind === 'frame') return 0;
                if (result.kind === 'hung') return 3;
                if (result.kind === 'exit') {
                    view.setInt32(report, result.code, true);
                    return 1;
                }
                view.setInt32(report + 4, say(result.why, report + 8, 200), true);
                return 2;
            });
        }),
        part_end() {
            parts.end();
        },
        part_checkpoint: waiting((kept, keptSize, note) =>
            then(parts.copy(), (copy) => {
                if (!copy) return -1;
                const checkpoint = { ...readNote(note), kept: bytes().slice(kept, kept + keptSize), copy };
                const held = checkpointBytes(checkpoint);
                if (leave) {
                    leave({ name: stepNames[checkpoint.step] ?? '', ...checkpoint });
                    writeNote(note, checkpoint, held, -1);
                    return 0;
                }
                const id = nextCheckpoint++;
                checkpoints.set(id, { ...checkpoint, image: runningImage });
                writeNote(note, checkpoint, held, id);
                return id;
            })),
        part_resume: waiting((id, kept, keptSize, why, capacity) => {
            const checkpoint = checkpoints.get(id);
            if (!checkpoint) return say('no such checkpoint', why, capacity);
            const fail = (error) => say(error.message, why, capacity);
            const resumed = () => {
                runningImage = checkpoint.image;
                bytes().set(checkpoint.kept.subarray(0, keptSize), kept);
                return 0;
            };
            try {
                return then(parts.resume(checkpoint.image, files, machineSize, checkpoint.copy), resumed);
            } catch (error) {
                return fail(error);
            }
        }),
        part_drop_checkpoint(id) {
            checkpoints.delete(id);
        },
        frame: waiting((retrace, state) => {
            showApi.state = state;
            return frame(retrace, showApi);
        }),
        step(k, name, nameSize, first) {
            stepNames[k] = new TextDecoder().decode(bytes().subarray(name, name + nameSize));
            step?.({ step: k, name: stepNames[k], first });
        },
        watched() {
            return watched ? 1 : 0;
        },
        ended(retraces) {
            length = retraces;
            reachedEnd?.(showApi);
        },
    };
    const module = await (launcherImage instanceof Uint8Array ? WebAssembly.compile(launcherImage) : launcherImage);
    const instance = new WebAssembly.Instance(module, {
        zorven_host: host,
        zorven: {
            hand_over() {
                throw new Error('the launcher handed over a retrace that no one takes');
            },
        },
        env: { emscripten_notify_memory_growth() {} },
        wasi_snapshot_preview1: wasiImports(() => exports.memory, write),
    });
    exports = instance.exports;
    machineSize = exports.zorven_machine_size();
    digestArea = exports.malloc(8);
    unwindArea = exports.malloc(UNWIND_BYTES);
    keyNameArea = exports.malloc(KEY_NAME_BYTES);
    noteArea = exports.malloc(32);
    heldArea = exports.malloc(12);
    for (const file of files) {
        const name = encoder.encode(file.name);
        const at = exports.zorven_file(name.length, file.bytes.length);
        bytes().set(name, at);
        bytes().set(file.bytes, at + name.length);
        exports.zorven_file_done();
    }
    const putName = (text) => {
        const encoded = encoder.encode(text).subarray(0, KEY_NAME_BYTES);
        bytes().set(encoded, keyNameArea);
        return encoded.length;
    };
    if (start) exports.zorven_set_start(start.retrace ?? 0, keyNameArea, start.entry ? putName(start.entry) : 0);
    for (const entry of only) exports.zorven_add_only(keyNameArea, putName(entry));
    if (leave) exports.zorven_leave_checkpoints(70);
    if (checkpointMiB) exports.zorven_checkpoint_budget(checkpointMiB);
    started?.(showApi);
    let exitCode = 0;
    for (let rewinding = false; ; rewinding = true) {
        try {
            if (rewinding) exports.asyncify_start_rewind(unwindArea);
            exports._start();
        } catch (error) {
            if (!(error instanceof ProgramExit)) throw error;
            exitCode = error.code;
            break;
        }
        if (exports.asyncify_get_state() !== ASYNCIFY_UNWINDING) break;
        exports.asyncify_stop_unwind();
        answer = await pending;
    }
    return { exitCode, length };
}
