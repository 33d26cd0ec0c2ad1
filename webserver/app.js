'use strict';

// Publishes the firmware folder (routes/build_firmwares) to the access points under
// /firmwares/self/<file name>. Only regular files directly inside that folder are served,
// a link only when it leads to such a file: no directory listings, no dot-files, nothing
// reached through "..", separators, absolute paths or links, encoded or not. Every request
// leaves one line in the log.

const crypto = require('crypto');
const fs = require('fs');
const http = require('http');
const path = require('path');
const serveStatic = require('serve-static');

const PREFIX = '/firmwares/self/';
// The tool's own questions (loopback only): whether this server is the user's own, and which
// downloads are in progress.
const STATUS_PATH = '/tavrinel/status';
// The proof of ownership: HMAC-SHA256 over this text and the tool's nonce, keyed with the
// token in the file the tool named (TAVRINEL_OWNER_TOKEN_FILE, readable by that user only).
const PROOF_CONTEXT = 'tavrinel-owner:';
// The desktop tool names the folder when it is not the one beside the application (an
// installed tool keeps it in the user's own data folder).
const FIRMWARE_DIR = process.env.TAVRINEL_FIRMWARE_DIR
    ? path.resolve(process.env.TAVRINEL_FIRMWARE_DIR)
    : path.join(__dirname, 'routes', 'build_firmwares');

// Firmware files are large; bigger reads keep the number of chunks per download low.
const READ_CHUNK = 1024 * 1024;

const WINDOWS_DEVICE = /^(con|prn|aux|nul|conin\$|conout\$|com[0-9\u00b9\u00b2\u00b3]|lpt[0-9\u00b9\u00b2\u00b3])$/i;

// A request target longer than this is cut in the log (a firmware path is far shorter).
const LOGGED_TARGET_MAX = 256;
// The request log is kept to two files of at most this size each.
const REQUEST_LOG_MAX_BYTES = 1024 * 1024;

function firmwareName(target) {
    if (typeof target !== 'string' || !target.startsWith(PREFIX)) {
        return null;
    }
    const query = target.indexOf('?');
    const encoded = target.slice(PREFIX.length, query >= 0 ? query : undefined);
    let name;
    try {
        name = decodeURIComponent(encoded);
    } catch (e) {
        return null;
    }
    // One path segment, a plain name: no separators of any platform, no drive or stream
    // designators, no control characters or others Windows does not allow in a name, nothing
    // hidden (which also covers "." and "..").
    if (name.length === 0 || name.startsWith('.') || /[\/\\:<>"|?*\x00-\x1f]/.test(name)) {
        return null;
    }
    // Windows drops a trailing dot or space, and opens a device for its reserved names with
    // any extension ("NUL", "com1.web", "Con .txt"), whatever the folder holds.
    if (/[. ]$/.test(name) || WINDOWS_DEVICE.test(name.split('.')[0].replace(/ +$/, ''))) {
        return null;
    }
    return name;
}

// The name of the regular file that <root>/<name> really is when that file lies directly in
// the folder (itself, or the file a link inside the folder leads to), else null.
async function insideFolder(root, name) {
    try {
        const [realRoot, real] = await Promise.all([
            fs.promises.realpath(root),
            fs.promises.realpath(path.join(root, name)),
        ]);
        if (path.dirname(real) !== realRoot) {
            return null;
        }
        const stats = await fs.promises.stat(real);
        return stats.isFile() ? path.basename(real) : null;
    } catch (e) {
        return null;
    }
}

function printable(text) {
    return String(text).replace(/[^\x21-\x7e]/g, (c) => '%' + c.charCodeAt(0).toString(16).padStart(2, '0'));
}

// The target as it goes into the log: at most LOGGED_TARGET_MAX characters of it, and how
// many more there were.
function loggedTarget(target) {
    const text = String(target);
    if (text.length <= LOGGED_TARGET_MAX) {
        return printable(text);
    }
    return printable(text.slice(0, LOGGED_TARGET_MAX)) + `...(+${text.length - LOGGED_TARGET_MAX})`;
}

// Appends lines to <file>; once it would pass maxBytes, it becomes <file>.1 (replacing the one
// before) and a new <file> begins, so the log never takes more than twice maxBytes on disk.
// A line that cannot be written is dropped: the log must never stop the serving.
function createRequestLog(file, maxBytes) {
    const limit = maxBytes > 0 ? maxBytes : REQUEST_LOG_MAX_BYTES;
    let fd = -1;
    let size = 0;
    function open() {
        try {
            fd = fs.openSync(file, 'a');
            size = fs.fstatSync(fd).size;
        } catch (e) {
            fd = -1;
        }
    }
    function rotate() {
        try {
            if (fd >= 0) {
                fs.closeSync(fd);
            }
            fs.renameSync(file, file + '.1');
        } catch (e) {
            // the next open starts over in the same file
        }
        fd = -1;
        open();
        if (fd >= 0 && size > 0) {
            // Renaming failed: start the file afresh rather than let it grow.
            try {
                fs.ftruncateSync(fd, 0);
                size = 0;
            } catch (e) {
                // nothing more to do
            }
        }
    }
    open();
    return function log(line) {
        const data = Buffer.from(line + '\n');
        if (fd < 0) {
            open();
            if (fd < 0) {
                return;
            }
        }
        if (size + data.length > limit) {
            rotate();
            if (fd < 0) {
                return;
            }
        }
        try {
            fs.writeSync(fd, data);
            size += data.length;
        } catch (e) {
            // disk full or the like: the line is lost
        }
    };
}

function isLoopback(address) {
    return typeof address === 'string'
        && (address === '::1' || /^(::ffff:)?127\.\d+\.\d+\.\d+$/.test(address));
}

// The token as the tool wrote it (read at every question, so that a new token is honoured at
// once); null when there is none.
function readToken(file) {
    if (!file) {
        return null;
    }
    try {
        const token = fs.readFileSync(file, 'utf8').trim();
        return token.length >= 32 ? token : null;
    } catch (e) {
        return null;
    }
}

function ownerProof(token, nonce) {
    return crypto.createHmac('sha256', token).update(PROOF_CONTEXT + nonce).digest('hex');
}

// One line for a request that never got as far as the application (the HTTP parser refused
// it): a malformed request line or headers, a header section too large, a timeout.
function rejectedLine(err, peer) {
    return [
        new Date().toISOString(),
        printable(peer || '-'),
        '-',
        '-',
        err && err.code === 'HPE_HEADER_OVERFLOW' ? 431 : 400,
        '-',
        '0.0ms',
        'rejected:' + printable((err && err.code) || 'unknown'),
    ].join(' ');
}

function createApp(options) {
    const opts = options || {};
    const root = opts.root || FIRMWARE_DIR;
    const log = opts.log || ((line) => process.stdout.write(line + '\n'));
    const tokenFile = opts.tokenFile || null;
    // Firmware downloads in progress, by response.
    const transfers = new Map();
    const serve = serveStatic(root, {
        index: false,
        redirect: false,
        dotfiles: 'ignore',
        fallthrough: false,
        acceptRanges: true,
        etag: true,
        lastModified: true,
        highWaterMark: READ_CHUNK,
    });

    function refuse(res, status) {
        const body = http.STATUS_CODES[status] || 'Error';
        res.statusCode = status;
        res.setHeader('Content-Type', 'text/plain; charset=utf-8');
        res.setHeader('Content-Length', Buffer.byteLength(body));
        res.setHeader('X-Content-Type-Options', 'nosniff');
        res.end(body);
    }

    // The answer to the tool's question: the proof for its nonce (null without a token) and the
    // downloads in progress. Not logged: the tool asks often, and the log is the devices'.
    function status(req, res) {
        const query = new URL(req.url, 'http://localhost').searchParams;
        const nonce = query.get('nonce') || '';
        if (!/^[0-9a-f]{32,128}$/.test(nonce)) {
            refuse(res, 400);
            return;
        }
        const token = readToken(tokenFile);
        const now = Date.now();
        const downloads = [];
        for (const t of transfers.values()) {
            downloads.push({
                peer: t.peer,
                file: t.file,
                sent: t.socket && !t.socket.destroyed ? t.socket.bytesWritten : 0,
                size: Number(t.res.getHeader('Content-Length')) || 0,
                ms: now - t.started,
            });
        }
        const body = JSON.stringify({
            proof: token ? ownerProof(token, nonce) : null,
            transfers: downloads.length,
            downloads,
        });
        res.statusCode = 200;
        res.setHeader('Content-Type', 'application/json');
        res.setHeader('Cache-Control', 'no-store');
        res.setHeader('Content-Length', Buffer.byteLength(body));
        res.end(body);
    }

    return function app(req, res) {
        const started = process.hrtime.bigint();
        const target = req.url;
        // Taken now: once a client has gone away its socket no longer knows the address.
        const peer = req.socket.remoteAddress;
        if (req.method === 'GET' && isLoopback(peer) && typeof target === 'string'
            && (target === STATUS_PATH || target.startsWith(STATUS_PATH + '?'))) {
            status(req, res);
            return;
        }
        res.on('close', () => {
            transfers.delete(res);
            const ms = Number(process.hrtime.bigint() - started) / 1e6;
            const length = res.getHeader('Content-Length');
            log([
                new Date().toISOString(),
                printable(peer || '-'),
                printable(req.method),
                loggedTarget(target),
                res.statusCode,
                length === undefined ? '-' : length,
                ms.toFixed(1) + 'ms',
                res.writableFinished ? 'done' : 'aborted',
            ].join(' '));
        });

        if (req.method !== 'GET' && req.method !== 'HEAD') {
            res.setHeader('Allow', 'GET, HEAD');
            refuse(res, 405);
            return;
        }
        const name = firmwareName(req.url);
        if (name === null) {
            refuse(res, 404);
            return;
        }
        insideFolder(root, name).then((realName) => {
            if (realName === null) {
                refuse(res, 404);
                return;
            }
            req.url = '/' + encodeURIComponent(realName);
            if (req.method === 'GET') {
                transfers.set(res, { peer: printable(peer || '-'), file: realName, started: Date.now(),
                    socket: req.socket, res });
            }
            serve(req, res, (err) => {
                if (res.headersSent) {
                    // The file failed while being sent: end the connection so that the
                    // client sees a short body instead of a complete-looking one.
                    res.destroy();
                    return;
                }
                const status = err && err.status >= 400 && err.status < 600 ? err.status : 404;
                refuse(res, status);
            });
        });
    };
}

module.exports = {
    createApp,
    createRequestLog,
    firmwareName,
    ownerProof,
    rejectedLine,
    PREFIX,
    STATUS_PATH,
    FIRMWARE_DIR,
    REQUEST_LOG_MAX_BYTES,
};
