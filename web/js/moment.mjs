// A moment of the show written in the page's address: "#t=1:35.5" (minutes and seconds), "#t=95.5"
// (seconds), "#t=r6650" (a retrace), "#t=FAHNE.EXE" (a part's first retrace), and
// "only=FIRE7.EXE,FAHNE.EXE" (the parts to play instead of the playlist), joined with "&".

const RETRACES_PER_SECOND = 70n;
const NANOS = 1_000_000_000n;

// Seconds written in digits ("35", "35.5") as nanoseconds, rounded to the nearest; null when
// they are not that or reach `limit` seconds.
function nanos(text, limit) {
    const match = /^(\d+)(?:\.(\d*))?$/.exec(text);
    if (!match) return null;
    const fraction = (match[2] ?? '').padEnd(10, '0');
    let n = BigInt(match[1]) * NANOS + BigInt(fraction.slice(0, 9));
    if (fraction[9] >= '5') n += 1n;
    return limit !== undefined && n >= BigInt(limit) * NANOS ? null : n;
}

// The start `text` asks for: { retrace }, { entry } or { why } when it is written like a time
// that is none. The retrace of a time is the one on screen then: the last that began.
export function parseStart(text) {
    if (/^[rR]/.test(text) && !/\.[A-Za-z]/.test(text)) {
        if (!/^[rR]\d+$/.test(text)) return { why: 'a retrace is r and its number (r6650)' };
        return { retrace: Number(text.slice(1)) };
    }
    if (/\.[A-Za-z]/.test(text) || !/^[\d.:]+$/.test(text)) return { entry: text.toUpperCase() };
    const colon = text.indexOf(':');
    let n;
    if (colon < 0) {
        n = nanos(text);
    } else {
        const minutes = text.slice(0, colon);
        const seconds = nanos(text.slice(colon + 1), 60);
        n = /^\d+$/.test(minutes) && seconds !== null ? BigInt(minutes) * 60n * NANOS + seconds : null;
    }
    if (n === null) return { why: 'not a time: seconds (95.5), minutes and seconds (1:35.5) or a retrace (r6650)' };
    return { retrace: Number((n * RETRACES_PER_SECOND) / NANOS) };
}

// What the address's fragment (location.hash) asks: { start, only, why }.
export function readMoment(hash) {
    const params = new URLSearchParams(hash.replace(/^#/, ''));
    const moment = { start: null, only: [], why: null };
    const t = params.get('t');
    if (t !== null && t !== '') {
        const start = parseStart(t);
        if (start.why) moment.why = `#t=${t}: ${start.why}`;
        else moment.start = start;
    }
    const only = params.get('only');
    if (only) moment.only = only.split(',').filter((name) => name !== '').map((name) => name.toUpperCase());
    return moment;
}

// The fragment that brings the show back to retrace `retrace` with the same parts.
export function momentLink(retrace, only) {
    return `#t=r${retrace}${only.length > 0 ? `&only=${only.join(',')}` : ''}`;
}
