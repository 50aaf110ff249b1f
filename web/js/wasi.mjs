// The few WASI calls a part or the page's launcher makes: writes to standard output and error,
// and the exit, which ends the instance by throwing ProgramExit out of it.

export class ProgramExit extends Error {
    constructor(code) {
        super(`exit ${code}`);
        this.code = code;
    }
}

const ERRNO_BADF = 8;
const ERRNO_SPIPE = 70;

// `memory()` gives the instance's memory (it may grow); `write(fd, bytes)` takes what the
// program writes to descriptor 1 or 2.
export function wasiImports(memory, write) {
    return {
        fd_write(fd, iovs, iovsLength, writtenPtr) {
            const view = new DataView(memory().buffer);
            let written = 0;
            for (let i = 0; i < iovsLength; ++i) {
                const base = view.getUint32(iovs + 8 * i, true);
                const length = view.getUint32(iovs + 8 * i + 4, true);
                if (fd === 1 || fd === 2) write(fd, new Uint8Array(memory().buffer, base, length).slice());
                written += length;
            }
            if (fd !== 1 && fd !== 2) return ERRNO_BADF;
            view.setUint32(writtenPtr, written, true);
            return 0;
        },
        // Standard output and error are pipes: there is nothing to seek, and nothing else is open.
        fd_seek() {
            return ERRNO_SPIPE;
        },
        fd_close() {
            return 0;
        },
        proc_exit(code) {
            throw new ProgramExit(code);
        },
    };
}
