// A static web server for the page on the loopback address: serve.mjs [DIR] [PORT] serves DIR
// (build/web) at http://127.0.0.1:PORT/ (8070; 0 picks a free port) and prints the address.
import { createReadStream, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { extname, join, normalize, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

const TYPES = {
    '.html': 'text/html; charset=utf-8',
    '.mjs': 'text/javascript; charset=utf-8',
    '.js': 'text/javascript; charset=utf-8',
    '.wasm': 'application/wasm',
    '.png': 'image/png',
};

// Starts serving `dir`; resolves to { server, url } once it listens.
export function serve(dir, port = 8070) {
    const root = resolve(dir);
    const server = createServer((request, response) => {
        let path;
        try {
            path = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
        } catch {
            response.writeHead(400).end();
            return;
        }
        if (path.endsWith('/')) path += 'index.html';
        const file = normalize(join(root, path));
        let size = -1;
        try {
            if (file.startsWith(root + sep) && statSync(file).isFile()) size = statSync(file).size;
        } catch {
            size = -1;
        }
        if (size < 0 || (request.method !== 'GET' && request.method !== 'HEAD')) {
            response.writeHead(size < 0 ? 404 : 405, { 'Content-Type': 'text/plain' }).end('not here\n');
            return;
        }
        response.writeHead(200, {
            'Content-Type': TYPES[extname(file).toLowerCase()] ?? 'application/octet-stream',
            'Content-Length': size,
            'Cache-Control': 'no-cache',
        });
        if (request.method === 'HEAD') response.end();
        else createReadStream(file).pipe(response);
    });
    return new Promise((done, fail) => {
        server.once('error', fail);
        server.listen(port, '127.0.0.1', () => done({ server, url: `http://127.0.0.1:${server.address().port}/` }));
    });
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
    const [dir = 'build/web', port = '8070'] = process.argv.slice(2);
    try {
        statSync(join(dir, 'index.html'));
    } catch {
        console.error(`ZORVEN: ${dir} holds no page (make web builds it)`);
        process.exit(2);
    }
    serve(dir, Number(port)).then(
        ({ url }) => console.log(`Serving ${dir} at ${url} (Ctrl+C ends it)`),
        (error) => {
            console.error(`ZORVEN: cannot serve on 127.0.0.1:${port}: ${error.message}`);
            process.exit(1);
        });
}
