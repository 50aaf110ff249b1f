// Small hand-made fixtures for the web tests: WebAssembly modules and containers in the show's
// layout, written byte by byte.

// Signed LEB128, as i32.const takes its value.
function sleb(n) {
    const out = [];
    for (;;) {
        const b = n & 0x7f;
        n >>= 7;
        if ((n === 0 && !(b & 0x40)) || (n === -1 && b & 0x40)) return [...out, b];
        out.push(b | 0x80);
    }
}

function leb(n) {
    const out = [];
    do {
        let b = n & 0x7f;
        n >>>= 7;
        if (n) b |= 0x80;
        out.push(b);
    } while (n);
    return out;
}
export const text = (s) => [...new TextEncoder().encode(s)];
const vector = (bytes) => [...leb(bytes.length), ...bytes];
const section = (id, body) => [id, ...vector(body)];
const HEADER = [0, 0x61, 0x73, 0x6d, 1, 0, 0, 0];
export const PART_MARK = [...text('ZORVEN'), 1, 0, 0, 0, 1, 0, 0, 0];
const markSection = (mark) => (mark ? section(0, [...vector(text('zorven.part')), ...mark]) : []);

// A module with one function type () -> (), importing each "module.name" as such a function,
// with the part marker section when `mark` holds its bytes.
export function fixtureModule(imports, mark) {
    const records = imports.flatMap((full) => {
        const [module, name] = full.split('.');
        return [...vector(text(module)), ...vector(text(name)), 0, 0];
    });
    return new Uint8Array([
        ...HEADER,
        ...section(1, [1, 0x60, 0, 0]),
        ...section(2, [...leb(imports.length), ...records]),
        ...markSection(mark),
    ]);
}

// A part image that passes the door and, started, loops for ever without a machine call: every
// export the page drives a part by, _start a loop, the others doing nothing (a machine of
// `machineSize` bytes at 64 KiB, files written from 1 MiB on, in 8 MiB of memory).
export function hangingPart(machineSize) {
    return stuckPart(machineSize, [0, 0x03, 0x40, 0x0c, 0x00, 0x0b, 0x0b]); // loop: br 0
}

// The same, but its _start traps at once (unreachable): the part's program crashes.
export function crashingPart(machineSize) {
    return stuckPart(machineSize, [0, 0x00, 0x0b]);
}

// A part image whose _start is `start` (a function body), every other export doing nothing.
function stuckPart(machineSize, start) {
    const types = [
        [0x60, 0, 0], // 0: () -> ()
        [0x60, 1, 0x7f, 1, 0x7f], // 1: (i32) -> i32
        [0x60, 2, 0x7f, 0x7f, 1, 0x7f], // 2: (i32, i32) -> i32
        [0x60, 0, 1, 0x7f], // 3: () -> i32
        [0x60, 1, 0x7f, 0], // 4: (i32) -> ()
    ];
    const returns = (value) => [0, 0x41, ...sleb(value), 0x0b]; // i32.const value
    const nothing = [0, 0x0b];
    const functions = [
        ['_start', 0, start],
        ['malloc', 1, returns(16)],
        ['zorven_machine', 3, returns(0x10000)],
        ['zorven_machine_size', 3, returns(machineSize)],
        ['zorven_file', 2, returns(0x100000)],
        ['zorven_file_done', 0, nothing],
        ['asyncify_start_unwind', 4, nothing],
        ['asyncify_stop_unwind', 0, nothing],
        ['asyncify_start_rewind', 4, nothing],
        ['asyncify_stop_rewind', 0, nothing],
        ['asyncify_get_state', 3, returns(0)],
    ];
    const exports = [
        ...vector(text('memory')), 2, 0,
        ...functions.flatMap(([name], i) => [...vector(text(name)), 0, ...leb(i)]),
    ];
    return new Uint8Array([
        ...HEADER,
        ...section(1, [...leb(types.length), ...types.flat()]),
        ...section(3, [...leb(functions.length), ...functions.map(([, type]) => type)]),
        ...section(5, [1, 0, ...leb(128)]), // one memory of 128 pages (8 MiB)
        ...section(7, [...leb(functions.length + 1), ...exports]),
        ...section(10, [...leb(functions.length), ...functions.flatMap(([, , body]) => vector(body))]),
        ...markSection(PART_MARK),
    ]);
}

// A container in the show's layout: the entries back to back, then their 20-byte records
// (name blank-padded to 12, offset, size), then the count. The last entry is the playlist.
export function fixtureContainer(entries) {
    const total = entries.reduce((n, e) => n + e.bytes.length, 0);
    const out = new Uint8Array(total + 20 * entries.length + 2);
    const view = new DataView(out.buffer);
    let offset = 0;
    entries.forEach((entry, i) => {
        out.set(entry.bytes, offset);
        const record = total + 20 * i;
        out.set(text(entry.name.padEnd(12, ' ')), record);
        view.setUint32(record + 12, offset, true);
        view.setUint32(record + 16, entry.bytes.length, true);
        offset += entry.bytes.length;
    });
    view.setUint16(out.length - 2, entries.length, true);
    return out;
}
