// A part's worker: one part image as a PartInstance, run at the page's word. Ending the part is
// ending the worker (Worker.terminate), which is also what ends a part that hangs.
//
// A worker may be started before its part is known (the page keeps one ready), given first the
// files its part will find: { files }, and then, maybe, the part the page expects to come next:
// { prepare: { key, image, machineSize, copies } }, whose instance is made at once, so that a
// start of the same key finds it made. Messages then: { start: { key, image, files, machineSize,
// copies } } or { resume: { image, files, machineSize, copy } } (a fresh instance that goes on
// from a copy), the image its bytes or its module compiled already, files those given before
// when left out; then { run: machine } for each stretch up to the next retrace handed over, and
// { copy: true } for a copy of the instance stopped there. Out: { started: true } or { why },
// then { result, machine } for each run and { copy } (null when the image cannot be copied).
import { PartInstance } from './part_instance.mjs';

let part = null;
let given = [];
let prepared = null;  // { key, machineSize, copies, part } made ahead of its start
const writes = [];
const write = (fd, bytes) => writes.push({ fd, bytes });

self.onmessage = ({ data }) => {
    if (data.files) {
        given = data.files;
        return;
    }
    if (data.prepare) {
        const { key, image, machineSize, copies } = data.prepare;
        try {
            prepared = { key, machineSize, copies: Boolean(copies), part: new PartInstance(image, given, write, machineSize, { copies: Boolean(copies) }) };
        } catch {
            prepared = null;  // the start says why
        }
        return;
    }
    if (data.start || data.resume) {
        const { key, image, files, machineSize, copies, copy } = data.start ?? data.resume;
        const ready = prepared;
        prepared = null;
        try {
            const same = data.start && !files && ready !== null && key !== undefined && ready.key === key &&
                ready.machineSize === machineSize && ready.copies === Boolean(copies);
            part = same ? ready.part : new PartInstance(image, files ?? given, write, machineSize, { from: copy ?? null, copies: Boolean(copies) });
            self.postMessage({ started: true });
        } catch (error) {
            self.postMessage({ why: error.message });
        }
        return;
    }
    if (data.copy) {
        const copy = part.copy();
        self.postMessage({ copy }, copy ? [copy.bytes.buffer, copy.pages.buffer] : []);
        return;
    }
    const machine = data.run;
    const result = part.run(machine);
    self.postMessage({ result, machine, writes: writes.splice(0) }, [machine.buffer]);
};
