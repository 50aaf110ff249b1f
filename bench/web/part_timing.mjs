// Times one part of a web container under the show's own player, in Node or in a page: the
// milliseconds spent inside the part's instance (its start and its runs), of them those of its
// start (the instance made and given its files), and where its show's closing screen begins.
// `show` is the module web/js/show.mjs, handed in so that this file loads the same way in both.

// `start` as playShow takes it: { retrace } computes the part unseen up to there.
export async function timePart(show, container, name, start) {
    let ms = 0;
    let startMs = 0;
    const parts = new show.LocalParts(() => {});
    const startPart = parts.start.bind(parts);
    const runPart = parts.run.bind(parts);
    parts.start = (...args) => {
        const t0 = performance.now();
        startPart(...args);
        startMs += performance.now() - t0;
    };
    parts.run = (machine) => {
        const t0 = performance.now();
        const result = runPart(machine);
        ms += performance.now() - t0;
        return result;
    };
    let closing = -1;
    await show.playShow(container, {
        frame() {},
        write() {},
        parts,
        only: [name],
        start,
        step({ name: stepName, first }) {
            if (stepName === 'closing') closing = first;
        },
    });
    return { ms: startMs + ms, startMs, closing };
}
