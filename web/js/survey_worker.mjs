// The survey: the same show played once more in a worker of its own, unseen and unpaced, with its
// parts in this thread, to tell the page where each step begins and how long the show is before
// the page's own run gets there (the bar, the seeks, a start past the end).
//
// Message in: { container, launcher, only }. Out: { step, first } as each step begins, then
// { length } at the end (or { failed } when the show could not be played).
import { playShow } from './show.mjs';

self.onmessage = async ({ data }) => {
    try {
        let length = -1;
        const result = await playShow(data.container, {
            launcher: data.launcher,
            only: data.only,
            write() {},
            frame() {},
            step({ step, first }) {
                self.postMessage({ step, first });
            },
        });
        length = result.length;
        self.postMessage(length >= 0 ? { length } : { failed: `exit code ${result.exitCode}` });
    } catch (error) {
        self.postMessage({ failed: error.message });
    }
};
