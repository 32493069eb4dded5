// Packs raw RGBA rows into a PNG file with node's zlib: the web app's
// launcher icons, drawn by zorv-app-icon at build time.
//
//     node tools/web/png.mjs SIZE IN.rgba OUT.png
import { readFileSync, writeFileSync } from 'node:fs';
import { deflateSync } from 'node:zlib';

const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
});

function crc32(bytes) {
    let c = 0xffffffff;
    for (const b of bytes) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
}

function chunk(kind, body) {
    const out = Buffer.alloc(12 + body.length);
    out.writeUInt32BE(body.length, 0);
    out.write(kind, 4, 'latin1');
    body.copy(out, 8);
    out.writeUInt32BE(crc32(out.subarray(4, 8 + body.length)), 8 + body.length);
    return out;
}

const [size, input, output] = [Number(process.argv[2]), process.argv[3], process.argv[4]];
const rgba = readFileSync(input);
if (!(size > 0) || !output || rgba.length !== size * size * 4) {
    console.error('usage: node png.mjs SIZE IN.rgba OUT.png (IN holding SIZE x SIZE RGBA pixels)');
    process.exit(2);
}
// Each row behind filter 0: the icon is a few flat colours in square
// blocks, which deflate finds again row after row.
const stride = size * 4;
const rows = Buffer.alloc((stride + 1) * size);
for (let y = 0; y < size; y++) rgba.copy(rows, y * (stride + 1) + 1, y * stride, (y + 1) * stride);
const header = Buffer.alloc(13);
header.writeUInt32BE(size, 0);
header.writeUInt32BE(size, 4);
header[8] = 8; // bits a channel
header[9] = 6; // RGBA
writeFileSync(
    output,
    Buffer.concat([
        Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
        chunk('IHDR', header),
        chunk('IDAT', deflateSync(rows, { level: 9 })),
        chunk('IEND', Buffer.alloc(0)),
    ]),
);
