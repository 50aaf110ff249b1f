// One part running as a WebAssembly instance: made from its image's bytes, given the machine and
// its files, resumed until it hands over a retrace or ends.
//
// The image is asyncified at the hand-over import: when the part hands over a retrace the
// import unwinds the instance's stack into a buffer of its memory and _start returns; resuming
// calls _start again to rewind the stack to the import, which then returns to the part.
import { checkPartImage, checkPartModule } from './door.mjs';
import { ProgramExit, wasiImports } from './wasi.mjs';

const UNWIND_BYTES = 64 * 1024;
const ASYNCIFY_UNWINDING = 1;
const ASYNCIFY_REWINDING = 2;
// A copy of an instance keeps the pages of its memory that differ from a fresh one's.
const COPY_PAGE = 4096;
const WASM_PAGE = 65536;

// The end of the pages an instance's heap reaches into.
function pagesEnd(exports) {
    const size = exports.memory.buffer.byteLength;
    const end = exports.zorven_heap_end?.() ?? size;
    return Math.min(size, Math.ceil(end / COPY_PAGE) * COPY_PAGE);
}

export class PartInstance {
    // `files`: [{ name, bytes }] the part finds in its current directory; `write(fd, bytes)`
    // takes its standard output and error. Throws an Error with the reason when the image is
    // refused.
    // `image` is the image's bytes, or its module compiled already; `machineSize` the size of
    // the host's machine, which the part's must have (the same layout).
    //
    // A stopped instance is, whole, its memory (which holds the unwound stack) and its stack
    // pointer: `from`, a copy made by copy(), makes this one go on where that one was copied.
    // `copies`: this instance will be copied (by the difference from its memory as made).
    constructor(image, files, write, machineSize, { from = null, copies = false } = {}) {
        const checked = image instanceof WebAssembly.Module ? checkPartModule(image) : checkPartImage(image);
        if (checked.why) throw new Error(checked.why);
        this.exports = PartInstance.make(checked.module, files, write, () => this.handOver());
        this.started = false;
        this.unwindArea = this.exports.malloc(UNWIND_BYTES);
        PartInstance.putFiles(this.exports, files);
        this.machineSize = this.exports.zorven_machine_size();
        if (this.machineSize !== machineSize)
            throw new Error(`its machine is ${this.machineSize} bytes, the launcher's ${machineSize}`);
        // The memory as made is that of a twin made the same way, which is made only when a copy
        // is first asked for: a part that is never copied does not pay for it.
        this.twin = copies || from ? { module: checked.module, files, exports: null } : null;
        if (from) this.restore(from);
    }

    // An instance of `module`, its exports; `handOver` is called at each hand-over.
    static make(module, files, write, handOver) {
        let exports;
        const instance = new WebAssembly.Instance(module, {
            zorven: { hand_over: handOver },
            env: { emscripten_notify_memory_growth() {} },
            wasi_snapshot_preview1: wasiImports(() => exports.memory, write),
        });
        exports = instance.exports;
        return exports;
    }

    // The files put into the instance's memory, each in a room of its own.
    static putFiles(exports, files) {
        const encoder = new TextEncoder();
        for (const file of files) {
            const name = encoder.encode(file.name);
            const at = exports.zorven_file(name.length, file.bytes.length);
            const room = new Uint8Array(exports.memory.buffer, at, name.length + file.bytes.length);
            room.set(name, 0);
            room.set(file.bytes, name.length);
            exports.zorven_file_done();
        }
    }

    // The memory of this instance as it was made, up to the end of the pages its heap reached
    // then (above which a fresh memory is zero); made the same way as this one, it is the same.
    made() {
        const twin = this.twin;
        if (!twin.exports) {
            twin.exports = PartInstance.make(twin.module, twin.files, () => {}, () => {
                throw new Error('a twin made to compare with does not run');
            });
            twin.exports.malloc(UNWIND_BYTES);
            PartInstance.putFiles(twin.exports, twin.files);
            twin.end = pagesEnd(twin.exports);
        }
        return new Int32Array(twin.exports.memory.buffer, 0, twin.end >> 2);
    }

    // Whether this image can be copied: it tells its stack pointer and its heap's end.
    get copyable() {
        return typeof this.exports.stackSave === 'function' && typeof this.exports.stackRestore === 'function' &&
            typeof this.exports.zorven_heap_end === 'function';
    }

    // The end of the pages the heap reaches into.
    pagesEnd() {
        return pagesEnd(this.exports);
    }

    // A copy of this instance stopped at a hand-over: { memoryBytes, stackPointer, unwindArea,
    // pages (the numbers of the COPY_PAGE pages kept), bytes (theirs, in that order) }, or null
    // when the image cannot be copied. The other mutable globals are asyncify's state, which a
    // rewind sets, and its data pointer, which the unwind area gives.
    copy() {
        if (!this.started || !this.twin || !this.copyable) return null;
        const buffer = this.exports.memory.buffer;
        const end = this.pagesEnd();
        const now = new Int32Array(buffer, 0, end >> 2);
        const made = this.made();
        const per = COPY_PAGE >> 2;
        const pages = [];
        // The machine's own pages are not kept: each run puts the host's machine there.
        const machineAt = this.exports.zorven_machine();
        const machineFrom = Math.ceil(machineAt / COPY_PAGE);
        const machineTo = Math.floor((machineAt + this.machineSize) / COPY_PAGE);
        for (let at = 0; at < now.length; at += per) {
            if (at / per >= machineFrom && at / per < machineTo) continue;
            const stop = Math.min(at + per, now.length);
            // Above the heap's end as made a fresh memory is zero.
            const limit = Math.min(stop, made.length);
            let i = at;
            while (i < limit && now[i] === made[i]) ++i;
            if (i >= made.length) while (i < stop && now[i] === 0) ++i;
            if (i < stop) pages.push(at / per);
        }
        const bytes = new Uint8Array(pages.length * COPY_PAGE);
        const memory = new Uint8Array(buffer);
        pages.forEach((page, k) => bytes.set(memory.subarray(page * COPY_PAGE, (page + 1) * COPY_PAGE), k * COPY_PAGE));
        return {
            memoryBytes: buffer.byteLength,
            stackPointer: this.exports.stackSave(),
            unwindArea: this.unwindArea,
            pages: Uint32Array.from(pages),
            bytes,
        };
    }

    restore(from) {
        const memory = this.exports.memory;
        if (from.memoryBytes > memory.buffer.byteLength) memory.grow((from.memoryBytes - memory.buffer.byteLength) / WASM_PAGE);
        const view = new Uint8Array(memory.buffer);
        from.pages.forEach((page, k) => {
            const at = page * COPY_PAGE;
            view.set(from.bytes.subarray(k * COPY_PAGE, (k + 1) * COPY_PAGE), at);
        });
        this.exports.stackRestore(from.stackPointer);
        this.unwindArea = from.unwindArea;
        this.started = true;
    }

    // What a copy holds, in bytes.
    static copyBytes(copy) {
        return copy.bytes.byteLength + copy.pages.byteLength;
    }

    handOver() {
        const e = this.exports;
        if (e.asyncify_get_state() === ASYNCIFY_REWINDING) {
            e.asyncify_stop_rewind();  // back where the part handed over: it goes on
            return;
        }
        const view = new DataView(e.memory.buffer);
        view.setUint32(this.unwindArea, this.unwindArea + 8, true);
        view.setUint32(this.unwindArea + 4, this.unwindArea + UNWIND_BYTES, true);
        e.asyncify_start_unwind(this.unwindArea);
    }

    // Puts `machine` (the machine's bytes) into the instance, runs it until it hands over a
    // retrace or ends, and copies the machine as it then stands back into `machine`. Returns
    // { kind: 'frame' }, { kind: 'exit', code } or { kind: 'trap', why }.
    run(machine) {
        const e = this.exports;
        const at = e.zorven_machine();
        new Uint8Array(e.memory.buffer, at, this.machineSize).set(machine);
        let result;
        try {
            if (this.started) e.asyncify_start_rewind(this.unwindArea);
            this.started = true;
            e._start();
            if (e.asyncify_get_state() === ASYNCIFY_UNWINDING) {
                e.asyncify_stop_unwind();
                result = { kind: 'frame' };
            } else {
                result = { kind: 'exit', code: 0 };
            }
        } catch (error) {
            if (error instanceof ProgramExit) result = { kind: 'exit', code: error.code };
            else if (error instanceof WebAssembly.RuntimeError) result = { kind: 'trap', why: error.message };
            else throw error;
        }
        machine.set(new Uint8Array(e.memory.buffer, at, this.machineSize));
        return result;
    }
}
