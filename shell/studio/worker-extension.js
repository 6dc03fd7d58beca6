// The studio's additions to the player page's worker (shell/web/page.html), run before it: the
// stage opened from the author's files with a trial load first, the checker, pause and one tick,
// the debug view, the picture at the map's size, the last 8 seconds as a GIF, the starter stage
// and the player page. All the pixels, words and files come from the studio's engine.
import { GIFEncoder, quantize, nearestColorIndex } from "gifenc";

// The clip: the last 8 seconds at the clock's 8 frames a second, within a memory budget (as the
// window's clip ring).
const CLIP_FRAMES = 64;
const CLIP_MEMORY = 256 << 20;
const PERIOD_MS = 125;
const TRIAL_DIR = "/trial";

self.quenwickExtend = (w) => {
  const ring = [];
  let goodStage = false;  // a stage that loaded runs: a failing reload keeps it

  const engine = () => w.engine();
  const heap32 = (at, n) => engine().HEAP32.subarray(at >> 2, (at >> 2) + n);

  // Calls a function of the engine that returns bytes and writes their length (or a size) to a
  // scratch word pair; returns [pointer, first word, second word].
  function withSize(f) {
    const size = engine()._malloc(8);
    try {
      const at = f(size);
      const [a, b] = heap32(size, 2);
      return [at, a, b];
    } finally {
      engine()._free(size);
    }
  }

  function withBytes(bytes, f) {
    const at = engine()._malloc(Math.max(1, bytes.length));
    engine().HEAPU8.set(bytes, at);
    try {
      return f(at, bytes.length);
    } finally {
      engine()._free(at);
    }
  }

  function writeFiles(folder, files) {
    const FS = engine().FS;
    FS.mkdirTree(folder);
    for (const { path, bytes } of files) {
      const full = folder + "/" + path;
      const parent = full.substring(0, full.lastIndexOf("/"));
      if (parent !== folder) FS.mkdirTree(parent);
      FS.writeFile(full, bytes);
    }
  }

  function check() {
    return JSON.parse(engine().UTF8ToString(engine()._qw_check()));
  }

  // The picture in view at the map's size, as R, G, B, 255 a pixel.
  function picture() {
    const [at, width, height] = withSize((size) => engine()._qw_shown_picture(size));
    return { width, height, pixels: engine().HEAPU8.slice(at, at + width * height * 4) };
  }

  function capture() {
    const frame = picture();
    if (frame.width === 0 || frame.height === 0) return;
    if (ring.length > 0 && (ring[0].width !== frame.width || ring[0].height !== frame.height)) ring.length = 0;
    const capacity = Math.max(1, Math.min(CLIP_FRAMES, Math.floor(CLIP_MEMORY / (frame.width * frame.height * 4))));
    while (ring.length >= capacity) ring.shift();
    ring.push(frame);
  }

  // The stage's files opened: loaded on trial first (the checker's load, with its findings); a
  // reload whose trial fails keeps the stage that runs, as the window's watch does. Returns
  // { started, findings }.
  function load({ files, reload }) {
    const FS = engine().FS;
    if (FS.analyzePath(TRIAL_DIR).exists) {
      FS.chdir("/");
      w.removeTree(TRIAL_DIR);
    }
    writeFiles(TRIAL_DIR, files);
    FS.chdir(TRIAL_DIR);
    const findings = check();
    const failed = findings.some((f) => f.severity === "error");
    const stageFile = engine().UTF8ToString(engine()._qw_stage_file());
    if (reload && failed && goodStage) {
      FS.chdir(w.STAGE_DIR);
      w.removeTree(TRIAL_DIR);
      return { started: false, findings, stageFile };
    }
    ring.length = 0;
    w.startGame((dir) => {
      FS.chdir("/");
      FS.rename(TRIAL_DIR, dir);
    });
    goodStage = !failed;
    return { started: true, findings, stageFile };
  }

  // ---- The GIF ----

  // The hundredths of a second frame n shows: the period, rounded so that the clip's running
  // time stays exact (12 and 13 by turns at 125 ms), as the window's clips do.
  const hundredthsAt = (k) => Math.floor((k * PERIOD_MS + 5) / 10);
  const delayOf = (n) => hundredthsAt(n + 1) - hundredthsAt(n);

  // A palette of at most max colours for pixels (0xAABBGGRR words): their own colours when
  // there are that few, else gifenc's choice; and the map from a colour to its entry, nearest by
  // red, green and blue.
  function paletteOf(words, max) {
    const distinct = new Map();
    for (const p of words) {
      if (!distinct.has(p)) distinct.set(p, distinct.size);
      if (distinct.size > max) break;
    }
    let palette;
    if (distinct.size <= max) {
      palette = [...distinct.keys()].map((p) => [p & 0xff, (p >>> 8) & 0xff, (p >>> 16) & 0xff]);
      if (palette.length === 0) palette.push([0, 0, 0]);
      return { palette, index: (p) => distinct.get(p) };
    }
    palette = quantize(new Uint8Array(words.buffer, words.byteOffset, words.byteLength), max, { format: "rgb565" });
    const cache = new Map();
    return {
      palette,
      index(p) {
        let i = cache.get(p);
        if (i === undefined) {
          i = nearestColorIndex(palette, [p & 0xff, (p >>> 8) & 0xff, (p >>> 16) & 0xff]);
          cache.set(p, i);
        }
        return i;
      },
    };
  }

  // The frames held as an animated GIF: the first whole, each later one as the rectangle around
  // the pixels that changed, the unchanged ones in it transparent, as the window writes clips.
  function gif() {
    if (ring.length === 0) return { error: "no frame yet (the clock has not run)" };
    const { width, height } = ring[0];
    const encoder = GIFEncoder();
    let previous = null;
    ring.forEach((frame, n) => {
      const now = new Uint32Array(frame.pixels.buffer);
      const delay = delayOf(n) * 10;
      if (!previous) {
        const { palette, index } = paletteOf(now, 256);
        const indices = new Uint8Array(now.length);
        for (let i = 0; i < now.length; ++i) indices[i] = index(now[i]);
        encoder.writeFrame(indices, width, height, { palette, delay, repeat: 0, dispose: 1 });
        previous = now;
        return;
      }
      let left = width, top = height, right = -1, bottom = -1;
      for (let y = 0; y < height; ++y)
        for (let x = 0, at = y * width; x < width; ++x, ++at)
          if (now[at] !== previous[at]) {
            if (x < left) left = x;
            if (x > right) right = x;
            if (y < top) top = y;
            bottom = y;
          }
      // An unchanged frame still takes its time, as one transparent pixel.
      if (right < 0) left = top = right = bottom = 0;
      const w = right - left + 1, h = bottom - top + 1;
      const shown = [];
      for (let y = top; y <= bottom; ++y)
        for (let x = left, at = y * width + left; x <= right; ++x, ++at) if (now[at] !== previous[at]) shown.push(now[at]);
      const { palette, index } = paletteOf(new Uint32Array(shown), 255);
      const transparentIndex = palette.length;
      const indices = new Uint8Array(w * h);
      for (let y = 0, k = 0; y < h; ++y)
        for (let x = 0, at = (top + y) * width + left; x < w; ++x, ++at, ++k)
          indices[k] = now[at] !== previous[at] ? index(now[at]) : transparentIndex;
      const start = encoder.bytesView().length;
      encoder.writeFrame(indices, w, h, { palette: [...palette, [0, 0, 0]], delay, transparent: true, transparentIndex, dispose: 1 });
      // gifenc puts every image at the top-left corner: its descriptor (after the 8 bytes of the
      // control block) gets the rectangle's place.
      const bytes = encoder.bytesView();
      bytes[start + 9] = left & 0xff;
      bytes[start + 10] = left >> 8;
      bytes[start + 11] = top & 0xff;
      bytes[start + 12] = top >> 8;
      previous = now;
    });
    encoder.finish();
    return { bytes: encoder.bytes(), frames: ring.length };
  }

  return {
    ticked: capture,
    answer(name, args) {
      const e = engine();
      switch (name) {
        case "load":
          return { result: load(args) };
        case "check":
          return { result: check() };
        case "hold":
          w.hold(args);
          return { result: null };
        case "step":
          e._qw_step();
          capture();
          w.showNextBox();
          w.sendFrame();
          return { result: e._qw_tick_count() };
        case "sessionInput":
          return { result: e.UTF8ToString(e._qw_session_input()) };
        case "stepBack":
          e._qw_step_back();
          w.showNextBox();
          w.sendFrame();
          return { result: e._qw_tick_count() };
        case "debugView":
          return { result: JSON.parse(e.UTF8ToString(e._qw_debug_view(args ? 1 : 0, args?.x ?? 0, args?.y ?? 0))) };
        case "areas": {
          const [at, width, height] = withSize((size) => e._qw_area_kinds(size));
          return { result: { width, height, kinds: at ? e.HEAPU8.slice(at, at + width * height) : new Uint8Array(0) } };
        }
        case "picture": {
          const p = picture();
          return { result: p, transfer: [p.pixels.buffer] };
        }
        case "clipFrames":
          return { result: ring.map((f) => ({ width: f.width, height: f.height, pixels: f.pixels.slice() })) };
        case "gif":
          return { result: gif() };
        case "starter": {
          const [at, length] = withSize((size) => e._qw_starter(size));
          return { result: e.HEAPU8.slice(at, at + length) };
        }
        case "carried": {
          const [at, length] = withSize((size) => e._qw_carried(size));
          if (length < 0) return { result: { refusal: new TextDecoder().decode(e.HEAPU8.slice(at, at + (-length - 1))) } };
          return { result: { archive: e.HEAPU8.slice(at, at + length) } };
        }
        case "playerPage": {
          const parts = [args.template, args.engineJs, args.wasmGzip, args.stageGzip];
          const ats = parts.map((p) => {
            const at = e._malloc(Math.max(1, p.length));
            e.HEAPU8.set(p, at);
            return at;
          });
          const title = w.cString(args.title);
          const replay = w.cString(args.replay ?? null);
          const page = e.UTF8ToString(e._qw_player_page(ats[0], parts[0].length, ats[1], parts[1].length, ats[2], parts[2].length,
                                                         ats[3], parts[3].length, title, replay));
          ats.forEach((at) => e._free(at));
          e._free(title);
          if (replay) e._free(replay);
          return { result: page };
        }
        case "decodeText":
          return { result: withBytes(args, (at, n) => JSON.parse(e.UTF8ToString(e._qw_decode_text(at, n)))) };
        case "encodeCp932": {
          const utf8 = new TextEncoder().encode(args);
          return {
            result: withBytes(utf8, (at, n) => {
              const length = e._malloc(4);
              e.HEAP32[length >> 2] = n;
              const out = e._qw_encode_cp932(at, length);
              const m = e.HEAP32[length >> 2];
              e._free(length);
              if (m < 0) return { unencodable: new TextDecoder().decode(utf8.subarray(0, -m - 1)).length };
              return { bytes: e.HEAPU8.slice(out, out + m) };
            }),
          };
        }
      }
      return undefined;
    },
  };
};
