// The show from a web container: entry 0 (the page's launcher, the show core as WebAssembly)
// plays the playlist, and each part it starts runs as a PartInstance of its own.
import { checkPartImage } from './door.mjs';
import { PartInstance } from './part_instance.mjs';
import { ProgramExit, wasiImports } from './wasi.mjs';

const CONTAINER_NAME = 'ZORVEN.EXE';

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

// Plays the whole show of `container` (its bytes). `frame(retrace, digest)` takes every retrace
// handed over with its digest (a BigInt); `write(fd, bytes)` what launcher and parts write to
// standard output and error. Returns { exitCode, length }.
export function playShow(container, { frame, write }) {
    const directory = readDirectory(container);
    if (directory === null) throw new Error('Error loading Datafile! (its directory does not fit the file)');
    const launcherEntry = directory[0];
    const launcherImage = container.subarray(launcherEntry.offset, launcherEntry.offset + launcherEntry.size);
    const files = [{ name: CONTAINER_NAME, bytes: container }];

    let exports;
    const bytes = () => new Uint8Array(exports.memory.buffer);
    const decoder = new TextDecoder();
    const say = (text, at, capacity) => {
        const encoded = new TextEncoder().encode(text).subarray(0, capacity);
        bytes().set(encoded, at);
        return encoded.length;
    };
    let part = null;
    let machineSize = 0;
    let length = -1;
    let digestArea = 0;  // 8 bytes of the launcher's memory that the digest is written to

    const host = {
        part_refusal(image, size, why, capacity) {
            const checked = checkPartImage(bytes().slice(image, image + size));
            return checked.why ? say(checked.why, why, capacity) : 0;
        },
        part_start(image, size, name, nameSize, why, capacity) {
            try {
                part = new PartInstance(bytes().slice(image, image + size), files, write);
                part.name = decoder.decode(bytes().subarray(name, name + nameSize));
                return 0;
            } catch (error) {
                part = null;
                return say(error.message, why, capacity);
            }
        },
        part_run(state, report) {
            const machine = bytes().slice(state, state + machineSize);
            const result = part.run(machine);
            bytes().set(machine, state);
            const view = new DataView(exports.memory.buffer);
            if (result.kind === 'frame') return 0;
            if (result.kind === 'exit') {
                view.setInt32(report, result.code, true);
                return 1;
            }
            view.setInt32(report + 4, say(result.why, report + 8, 200), true);
            return 2;
        },
        part_end() {
            part = null;
        },
        frame(retrace, state) {
            exports.zorven_frame_digest(state, digestArea);
            const view = new DataView(exports.memory.buffer);
            const digest = (BigInt(view.getUint32(digestArea + 4, true)) << 32n) |
                BigInt(view.getUint32(digestArea, true));
            frame(retrace, digest);
        },
        ended(retraces) {
            length = retraces;
        },
    };
    const instance = new WebAssembly.Instance(new WebAssembly.Module(launcherImage), {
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
    for (const file of files) {
        const name = new TextEncoder().encode(file.name);
        const at = exports.zorven_file(name.length, file.bytes.length);
        bytes().set(name, at);
        bytes().set(file.bytes, at + name.length);
        exports.zorven_file_done();
    }
    let exitCode = 0;
    try {
        exports._start();
    } catch (error) {
        if (!(error instanceof ProgramExit)) throw error;
        exitCode = error.code;
    }
    return { exitCode, length };
}
