// Gives a linked WebAssembly module the part marker: a custom section "zorven.part" holding
// "ZORVEN", the marker's type (1) and version (1) as 32-bit little-endian numbers, appended after
// the module's own sections (a custom section may stand anywhere). Usage: mark_part.mjs IN OUT
import { readFileSync, writeFileSync } from 'node:fs';

function leb128(n) {
    const bytes = [];
    do {
        let b = n & 0x7f;
        n >>>= 7;
        if (n !== 0) b |= 0x80;
        bytes.push(b);
    } while (n !== 0);
    return bytes;
}

const [input, output] = process.argv.slice(2);
if (!input || !output) {
    console.error('usage: mark_part.mjs IN OUT');
    process.exit(2);
}
const module = readFileSync(input);
const name = Buffer.from('zorven.part');
const payload = Buffer.concat([Buffer.from('ZORVEN'), Buffer.from([1, 0, 0, 0, 1, 0, 0, 0])]);
const body = Buffer.concat([Buffer.from(leb128(name.length)), name, payload]);
const section = Buffer.concat([Buffer.from([0]), Buffer.from(leb128(body.length)), body]);
writeFileSync(output, Buffer.concat([module, section]));
