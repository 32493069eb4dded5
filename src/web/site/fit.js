// The picture's size and place on the page, counted in device pixels: the
// rule alone (pictureSize, pictureBox), which node tests as it is, and the
// page's watch that applies it whenever the room, the layout or the pixel
// ratio changes (fitPicture).

export const pictureWidth = 640;
export const pictureHeight = 480;

// The share of the room's narrower way that a whole multiple must fill
// where the picture may take a 4:3 size instead.
const fillsEnough = 0.8;

// The picture's size in device pixels in a room of roomWidth x roomHeight
// device pixels: the largest whole multiple of the picture that fits, so
// that every pixel of the game stays a sharp square. Where that multiple
// would leave much of the room's narrower way empty, on a touch screen
// (which cannot be made to fit, as a window can) or wherever the multiple
// would show the picture smaller than its own size in the page's pixels,
// the largest 4:3 size that fits is taken instead: slightly uneven pixels
// read better than a picture half the screen across. Either way a room
// that holds the picture's own 640x480 device pixels shows at least those;
// only a smaller room shows the picture smaller.
export function pictureSize(roomWidth, roomHeight, ratio, touch) {
    const exact = Math.min(roomWidth / pictureWidth, roomHeight / pictureHeight);
    const whole = Math.floor(exact);
    const mayShrink = touch || whole < ratio;
    if (whole >= 1 && (whole >= fillsEnough * exact || !mayShrink))
        return { width: whole * pictureWidth, height: whole * pictureHeight };
    // A multiple of 4 across keeps the height whole.
    const across = Math.max(4, 4 * Math.floor(Math.min(roomWidth, (roomHeight * 4) / 3) / 4));
    return { width: across, height: (across * 3) / 4 };
}

// The picture's box in the page's pixels, in a room of the page's pixels:
// its size by the rule above, and its place on whole device pixels,
// centred in the room, or at its top where the controls stand under it (a
// touch screen held upright).
export function pictureBox(room, ratio, { touch = false, upright = false } = {}) {
    const roomWidth = Math.floor(room.width * ratio + 0.01);
    const roomHeight = Math.floor(room.height * ratio + 0.01);
    const size = pictureSize(roomWidth, roomHeight, ratio, touch);
    const top = touch && upright ? 0 : Math.round((roomHeight - size.height) / 2);
    return {
        width: size.width / ratio,
        height: size.height / ratio,
        left: Math.round((roomWidth - size.width) / 2) / ratio,
        top: top / ratio,
    };
}

// Keeps the canvas fitted in its room (the element around it) from now
// on: at once, and within the frame of every change of the room's size, of
// the page's layout (the touch controls shown, full screen), of the
// screen's way up and of the pixel ratio.
export function fitPicture(canvas, room) {
    const page = canvas.ownerDocument;
    const view = page.defaultView;
    const root = page.documentElement;
    const upright = view.matchMedia('(orientation: portrait)');
    function fit() {
        const box = pictureBox(room.getBoundingClientRect(), view.devicePixelRatio || 1, {
            touch: root.classList.contains('touch'),
            upright: upright.matches,
        });
        canvas.style.width = `${box.width}px`;
        canvas.style.height = `${box.height}px`;
        canvas.style.left = `${box.left}px`;
        canvas.style.top = `${box.top}px`;
    }
    new view.ResizeObserver(fit).observe(room);
    new view.MutationObserver(fit).observe(root, { attributes: true, attributeFilter: ['class'] });
    view.addEventListener('resize', fit);
    page.addEventListener('fullscreenchange', fit);
    // A new pixel ratio (a zoom, the window moved to another screen) may
    // leave the room's size in the page's pixels as it was: the query for
    // the ratio as it stands tells when it no longer holds.
    function watchPixelRatio() {
        const ratio = view.matchMedia(`(resolution: ${view.devicePixelRatio || 1}dppx)`);
        if (!ratio.addEventListener) return;
        ratio.addEventListener(
            'change',
            () => {
                fit();
                watchPixelRatio();
            },
            { once: true },
        );
    }
    watchPixelRatio();
    fit();
}
