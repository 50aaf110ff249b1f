// A part's worker: one part image as a PartInstance, run at the page's word. Ending the part is
// ending the worker (Worker.terminate), which is also what ends a part that hangs.
//
// Messages in: { start: { image, files, machineSize } }, then { run: machine } for each stretch up to the next
// retrace handed over. Out: { started: true } or { why }, then { result, machine } for each run.
import { PartInstance } from './part_instance.mjs';

let part = null;
const writes = [];

self.onmessage = ({ data }) => {
    if (data.start) {
        try {
            part = new PartInstance(data.start.image, data.start.files, (fd, bytes) => writes.push({ fd, bytes }), data.start.machineSize);
            self.postMessage({ started: true });
        } catch (error) {
            self.postMessage({ why: error.message });
        }
        return;
    }
    const machine = data.run;
    const result = part.run(machine);
    self.postMessage({ result, machine, writes: writes.splice(0) }, [machine.buffer]);
};
