// The page: plays ZORVEN.EXE from its own folder on the canvas, paced to 70 retraces a second,
// each part in a worker of its own; keys go to the show as on the real PC.
//
// "?fast" runs unpaced and keeps every retrace's digest (window.zorven.digests): the tests
// compare them with the Linux run's.
import { checkPartImageAsync } from './js/door.mjs';
import { playShow } from './js/show.mjs';

const RETRACES_PER_SECOND = 70;
// The launcher's part time limit (--part-timeout's default), in wall time.
const PART_TIMEOUT_MS = 5000;
const fast = new URLSearchParams(location.search).has('fast');
const canvas = document.getElementById('screen');
const context = canvas.getContext('2d');
const status = document.getElementById('status');
const decoder = new TextDecoder();

// What the tests read: the digests (fast runs), the steps as they began, the retrace handed over
// last, the end.
const zorven = (window.zorven = { digests: [], steps: [], retrace: -1, ended: null, error: null });

// Parts in workers: each call answers with a promise of the worker's reply.
class WorkerParts {
    constructor(write) {
        this.write = write;
        this.worker = null;
        this.reply = null;
    }
    refusal(image) {
        return checkPartImageAsync(image).then((checked) => checked.why);
    }
    ask(message, transfer = []) {
        return new Promise((resolve) => {
            this.reply = resolve;
            this.worker.postMessage(message, transfer);
        });
    }
    start(image, files, machineSize) {
        this.worker = new Worker(new URL('./js/part_worker.mjs', import.meta.url), { type: 'module' });
        this.worker.onmessage = ({ data }) => this.reply(data);
        // An error the instance did not catch (a failed script) ends the part as a crash would.
        this.worker.onerror = (event) => {
            event.preventDefault();
            this.reply({ result: { kind: 'trap', why: event.message || 'the worker failed' } });
        };
        return this.ask({ start: { image, files, machineSize } }).then((data) => {
            if (data.why) throw new Error(data.why);
        });
    }
    // A part that hands over no retrace for PART_TIMEOUT_MS hangs: its worker is ended, which
    // a loop that never calls the machine cannot stop, and the show goes on.
    run(machine) {
        const before = machine.slice();
        let timer;
        const hung = new Promise((resolve) => {
            timer = setTimeout(() => {
                this.end();
                resolve({ kind: 'hung', machine: before });
            }, PART_TIMEOUT_MS);
        });
        const ran = this.ask({ run: machine }, [machine.buffer]).then((data) => {
            for (const { fd, bytes } of data.writes ?? []) this.write(fd, bytes);
            // A worker that failed gives no machine back: the one it was given stands.
            return { ...data.result, machine: data.machine ?? before };
        });
        return Promise.race([ran, hung]).finally(() => clearTimeout(timer));
    }
    end() {
        this.worker?.terminate();
        this.worker = null;
    }
}

function write(fd, bytes) {
    const text = decoder.decode(bytes);
    (fd === 2 ? console.error : console.log)(text.trimEnd());
}

function present(picture) {
    if (picture) context.putImageData(new ImageData(new Uint8ClampedArray(picture.buffer), 640, 400), 0, 0);
}

let startedAt = 0;
let show = null;

// Retrace n is shown at n / 70 s after the first; the show computes ahead of that at once and
// waits. Unpaced, the page still lets its event loop run now and then.
function frame(retrace, api) {
    zorven.retrace = retrace;
    if (fast) {
        zorven.digests.push(api.digest().toString(16).padStart(16, '0'));
        if (retrace % 256 !== 0) return undefined;
        present(api.render());
        return new Promise((resolve) => setTimeout(resolve, 0));
    }
    const picture = api.render();
    if (retrace === 0) startedAt = performance.now();
    const due = startedAt + (retrace * 1000) / RETRACES_PER_SECOND;
    return new Promise((resolve) =>
        setTimeout(() => {
            present(picture);
            resolve();
        }, Math.max(0, due - performance.now())));
}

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
    if (!show) return;
    const name = keyName(event.code);
    if (!name) return;
    const bios = show.key(name, event.shiftKey, event.ctrlKey, event.altKey);
    if (bios === 0) return;
    event.preventDefault();
    show.type(bios);
});

async function main() {
    if (location.protocol === 'file:') return;
    status.textContent = 'Loading ZORVEN.EXE…';
    const response = await fetch('ZORVEN.EXE');
    if (!response.ok) throw new Error(`ZORVEN.EXE: ${response.status} ${response.statusText}`);
    const container = new Uint8Array(await response.arrayBuffer());
    status.textContent = '';
    const result = await playShow(container, {
        frame,
        write,
        parts: new WorkerParts(write),
        watched: true,
        step(start) {
            zorven.steps.push(start);
        },
        started(api) {
            show = api;
        },
    });
    show = null;
    zorven.ended = result;
    status.textContent = result.exitCode === 0 ? 'The show has ended.' : `The show ended with exit code ${result.exitCode}.`;
}

main().catch((error) => {
    zorven.error = error.message;
    status.textContent = error.message;
});
