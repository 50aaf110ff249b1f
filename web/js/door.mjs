// The door of a part image: the imports a part may have, and the check that refuses any other.
//
// A part reaches the machine only through its own memory and the retrace hand-over; standard
// output, standard error and its exit go to the page. Anything else it imports (the host's
// clock, its files, a function the build left undefined) is a way past the machine, and such an
// image is never run.

// "module.name" of every import a part image may have.
export const PART_DOOR = new Set([
    'zorven.hand_over',
    'env.emscripten_notify_memory_growth',
    'wasi_snapshot_preview1.fd_write',
    'wasi_snapshot_preview1.fd_seek',
    'wasi_snapshot_preview1.fd_close',
    'wasi_snapshot_preview1.proc_exit',
]);

// The exports the page drives a part by.
export const PART_EXPORTS = [
    'memory', '_start', 'malloc', 'zorven_machine', 'zorven_machine_size', 'zorven_file',
    'zorven_file_done', 'asyncify_start_unwind', 'asyncify_stop_unwind',
    'asyncify_start_rewind', 'asyncify_stop_rewind', 'asyncify_get_state',
];

export const PART_SECTION = 'zorven.part';
// The section's bytes: "ZORVEN", type 1 and version 1 as 32-bit little-endian numbers.
const MARK = [0x5a, 0x4f, 0x52, 0x56, 0x45, 0x4e, 1, 0, 0, 0, 1, 0, 0, 0];

function hasMark(module) {
    return WebAssembly.Module.customSections(module, PART_SECTION).some((section) => {
        const bytes = new Uint8Array(section);
        return bytes.length === MARK.length && MARK.every((b, i) => bytes[i] === b);
    });
}

// Compiles `bytes` and checks them: { module } for a part image this page runs, or { why } with
// the reason it is refused.
export function checkPartImage(bytes) {
    let module;
    try {
        module = new WebAssembly.Module(bytes);
    } catch (e) {
        return { why: 'not a WebAssembly part image' };
    }
    return checkPartModule(module);
}

// The same, compiling without blocking (a page's main thread may not compile a large module at
// once).
export async function checkPartImageAsync(bytes) {
    let module;
    try {
        module = await WebAssembly.compile(bytes);
    } catch (e) {
        return { why: 'not a WebAssembly part image' };
    }
    return checkPartModule(module);
}

export function checkPartModule(module) {
    if (!hasMark(module)) return { why: 'not a part image (no part marker)' };
    const outside = WebAssembly.Module.imports(module)
        .map((i) => `${i.module}.${i.name}`)
        .filter((name) => !PART_DOOR.has(name));
    if (outside.length > 0) return { why: `it imports ${outside.join(', ')}, which a part is not given` };
    const exported = new Set(WebAssembly.Module.exports(module).map((e) => e.name));
    const missing = PART_EXPORTS.filter((name) => !exported.has(name));
    if (missing.length > 0) return { why: `it does not export ${missing.join(', ')}` };
    return { module };
}
