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

export class PartInstance {
    // `files`: [{ name, bytes }] the part finds in its current directory; `write(fd, bytes)`
    // takes its standard output and error. Throws an Error with the reason when the image is
    // refused.
    // `image` is the image's bytes, or its module compiled already; `machineSize` the size of
    // the host's machine, which the part's must have (the same layout).
    constructor(image, files, write, machineSize) {
        const checked = image instanceof WebAssembly.Module ? checkPartModule(image) : checkPartImage(image);
        if (checked.why) throw new Error(checked.why);
        const memory = () => this.exports.memory;
        const self = this;
        const instance = new WebAssembly.Instance(checked.module, {
            zorven: {
                hand_over() {
                    self.handOver();
                },
            },
            env: { emscripten_notify_memory_growth() {} },
            wasi_snapshot_preview1: wasiImports(memory, write),
        });
        this.exports = instance.exports;
        this.started = false;
        this.unwindArea = this.exports.malloc(UNWIND_BYTES);
        const encoder = new TextEncoder();
        for (const file of files) {
            const name = encoder.encode(file.name);
            const at = this.exports.zorven_file(name.length, file.bytes.length);
            const room = new Uint8Array(this.exports.memory.buffer, at, name.length + file.bytes.length);
            room.set(name, 0);
            room.set(file.bytes, name.length);
            this.exports.zorven_file_done();
        }
        this.machineSize = this.exports.zorven_machine_size();
        if (this.machineSize !== machineSize)
            throw new Error(`its machine is ${this.machineSize} bytes, the launcher's ${machineSize}`);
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
