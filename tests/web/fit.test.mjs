// The picture's fit on the page (the site's fit.js), under node with no
// browser: its size in device pixels room by room, and its box on the
// phones and the tablet that the browser cases lay out, in the rooms their
// page leaves it there. Not part of the game.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';

// The site's .js files are modules to the browser alone: node takes this one
// as a module from its text, which imports nothing.
const fitSource = readFileSync(new URL('../../src/web/site/fit.js', import.meta.url), 'utf8');
const { pictureBox, pictureSize } = await import(
    `data:text/javascript;base64,${Buffer.from(fitSource).toString('base64')}`
);

// Rooms in device pixels, the pixel ratio, whether the page shows its touch
// layout, and the picture's size in device pixels there.
const rooms = [
    // The whole multiple, where it fills at least 80% of the room's
    // narrower way, or on a desktop wherever it is at least the picture's
    // size in the page's pixels.
    {
        name: 'twice, filling the room exactly',
        room: [1280, 960],
        ratio: 2,
        touch: true,
        size: [1280, 960],
    },
    {
        name: 'once, filling exactly 80% of the way across',
        room: [800, 700],
        ratio: 2,
        touch: true,
        size: [640, 480],
    },
    {
        name: 'a desktop keeps once at ratio 1 however little it fills',
        room: [1270, 950],
        ratio: 1,
        size: [640, 480],
    },
    {
        name: 'a desktop keeps twice at ratio 2 however little it fills',
        room: [1900, 1430],
        ratio: 2,
        size: [1280, 960],
    },
    // The narrower way is the one the picture fills first; the 80% is
    // read against it, and only it.
    {
        name: 'a little over twice the picture across and three times its height',
        room: [1400, 1440],
        ratio: 3,
        touch: true,
        size: [1280, 960],
    },
    {
        name: 'a wide room, the height its narrower way',
        room: [2000, 1000],
        ratio: 2,
        touch: true,
        size: [1280, 960],
    },
    {
        name: 'a room wider than high whose narrower way is across',
        room: [794, 605],
        ratio: 2,
        touch: true,
        size: [640, 480],
    },
    // The largest 4:3 size, on a multiple of 4 across so that its height is
    // whole too.
    {
        name: 'a touch screen where once fills less than 80%',
        room: [1270, 950],
        ratio: 1,
        touch: true,
        size: [1264, 948],
    },
    {
        name: 'a touch screen where twice fills less than 80%',
        room: [1900, 1430],
        ratio: 2,
        touch: true,
        size: [1900, 1425],
    },
    {
        name: "a desktop where the multiple is less than the picture in the page's pixels",
        room: [1270, 950],
        ratio: 2,
        size: [1264, 948],
    },
    {
        name: 'the height is the narrower way',
        room: [1900, 800],
        ratio: 2,
        touch: true,
        size: [1064, 798],
    },
    {
        name: 'across not a multiple of 4',
        room: [1001, 2000],
        ratio: 3,
        touch: true,
        size: [1000, 750],
    },
    // Under the picture's own size the largest 4:3 size stays, even where
    // the layout would keep a multiple.
    { name: 'a room under 640x480 on a desktop', room: [600, 400], ratio: 1, size: [532, 399] },
    {
        name: 'a room under 640x480 on a touch screen',
        room: [639, 2000],
        ratio: 2,
        touch: true,
        size: [636, 477],
    },
    { name: 'a room of a few pixels', room: [3, 2], ratio: 1, size: [4, 3] },
];

test("the picture's size in device pixels, room by room", () => {
    for (const { name, room, ratio, touch = false, size } of rooms) {
        const { width, height } = pictureSize(room[0], room[1], ratio, touch);
        assert.deepEqual([width, height], size, name);
    }
});

// The common phones, each upright and on its side, and a tablet: the room
// that the page's touch layout leaves the picture there in the page's
// pixels (as Chromium lays it out), and the picture's size in device
// pixels, at least 640x480 on each.
const phones = [
    { name: '360x640 at 3', room: [360, 361.625], ratio: 3, upright: true, size: [1080, 810] },
    { name: '360x640 at 3 on its side', room: [360, 285.21875], ratio: 3, size: [1080, 810] },
    { name: '375x667 at 2', room: [375, 388.625], ratio: 2, upright: true, size: [640, 480] },
    { name: '375x667 at 2 on its side', room: [387, 300.21875], ratio: 2, size: [640, 480] },
    { name: '390x844 at 3', room: [390, 565.625], ratio: 3, upright: true, size: [1168, 876] },
    { name: '390x844 at 3 on its side', room: [564, 334.8125], ratio: 3, size: [1280, 960] },
    {
        name: '412x915 at 2.625',
        room: [412, 656.21875],
        ratio: 2.625,
        upright: true,
        size: [1080, 810],
    },
    {
        name: '412x915 at 2.625 on its side',
        room: [635, 356.8125],
        ratio: 2.625,
        size: [1248, 936],
    },
    { name: '768x1024 at 2', room: [768, 784.8125], ratio: 2, upright: true, size: [1280, 960] },
    { name: '768x1024 at 2 on its side', room: [744, 712.8125], ratio: 2, size: [1280, 960] },
];

// Layout keeps positions to 1/64 of the page's pixel: a box edge within
// that of a whole device pixel is drawn on it.
const onWholePixel = v => Math.abs(v - Math.round(v)) < 1 / 64;

test("on phones and a tablet, the picture's box: at least 640x480 device pixels, on whole device pixels, inside the room, at its top when upright", () => {
    for (const { name, room, ratio, upright = false, size } of phones) {
        const box = pictureBox({ width: room[0], height: room[1] }, ratio, {
            touch: true,
            upright,
        });
        const inDevicePixels = [box.width, box.height, box.left, box.top].map(v => v * ratio);
        const [width, height, left, top] = inDevicePixels;
        assert.deepEqual([width, height].map(Math.round), size, name);
        for (const v of inDevicePixels)
            assert.ok(onWholePixel(v), `${name}: an edge at ${v} device pixels`);
        assert.ok(
            left >= 0 &&
                top >= 0 &&
                box.left + box.width <= room[0] &&
                box.top + box.height <= room[1],
            `${name}: the picture leaves its room`,
        );
        if (upright) assert.equal(top, 0, `${name}: the picture upright is not at the top`);
        else
            assert.ok(
                Math.abs(2 * box.top + box.height - room[1]) * ratio <= 2,
                `${name}: not centred`,
            );
    }
});
