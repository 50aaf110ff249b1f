// The survey: the same show played once more in a worker of its own, unseen and unpaced, with its
// parts in this thread, to tell the page where each step begins and how long the show is before
// the page's own run gets there (the bar, the seeks, a start past the end).
//
// Its parts leave a checkpoint every second of show time, which go to the page (their buffers
// moved, not copied) for its own show to resume.
//
// Message in: { container, launcher, images, only }: the launcher's image or its module compiled,
// and the part images the page compiled already (PartModules.list). Out: { step, first } as each
// step begins, { checkpoint } as each is left, then { length } at the end (or { failed } when the
// show could not be played).
import { LocalParts, PartModules, playShow } from './show.mjs';

self.onmessage = async ({ data }) => {
    try {
        let length = -1;
        const write = () => {};
        const result = await playShow(data.container, {
            launcher: data.launcher,
            only: data.only,
            parts: new LocalParts(write, new PartModules(data.container, data.images ?? [])),
            write,
            frame() {},
            step({ step, first }) {
                self.postMessage({ step, first });
            },
            leave(checkpoint) {
                self.postMessage({ checkpoint }, [checkpoint.kept.buffer, checkpoint.copy.bytes.buffer, checkpoint.copy.pages.buffer]);
            },
        });
        length = result.length;
        self.postMessage(length >= 0 ? { length } : { failed: `exit code ${result.exitCode}` });
    } catch (error) {
        self.postMessage({ failed: error.message });
    }
};
