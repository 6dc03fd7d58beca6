// The web page's tests: stages exported with `quenwick --export-web`, opened from file:// in
// Debian's Chromium (headless) driven by playwright-core. The page's test interface must give what
// the native `--headless` gives for a table of stages; the page as a player sees it must play as
// the window does (keys, the probe, the menu, error boxes, the touch pad), checked by replaying
// the page's own recording natively and comparing the pictures pixel for pixel.
//
//   node web_test.mjs QUENWICK_BINARY SOURCE_DIR
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { mkdtempSync, mkdirSync, writeFileSync, readFileSync, readdirSync, rmSync, existsSync, truncateSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { pathToFileURL } from "node:url";
import { chromium } from "playwright-core";
import { bmp16, bmp24, bmpRle8 } from "./bitmaps.mjs";

const [quenwick, sourceDir, bmpDecode] = process.argv.slice(2).map((p) => resolve(p));
if (!quenwick || !sourceDir || !bmpDecode) throw new Error("usage: node web_test.mjs QUENWICK_BINARY SOURCE_DIR BMP_DECODE");
const work = mkdtempSync(join(tmpdir(), "quenwick-web-"));
const CHROMIUM = process.env.QUENWICK_CHROMIUM || "/usr/bin/chromium";
// As root, in a machine without network: no sandbox, and none of Chromium's own connections.
const CHROMIUM_ARGS = ["--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
  "--disable-background-networking", "--disable-component-update", "--disable-sync"];

// ---- Fixtures: bitmaps and stage folders made by code ----

const RED = 0xff0000, BLUE = 0x0000ff, GREEN = 0x00ff00, YELLOW = 0xffff00, GREY = 0x808080;

// Stages by name: files to write (name -> Buffer or string), and the runs to compare both ways.
function testStages() {
  const walkMap = bmp24(96, 64, (x, y) => (x > 70 ? GREEN : y < 20 ? BLUE : RED));
  const back = bmp24(96, 64, (x, y) => ((x >> 3) + (y >> 3)) % 5 === 0 ? YELLOW : 0x30a040 + (x & 7));
  const sheet = bmp24(64, 32, (x, y) => ((x - 8) % 16) ** 2 + ((y % 16) - 8) ** 2 < 40 ? 0x2040c0 + x : YELLOW);
  return {
    walk: {
      files: {
        "Stage4.dat": "/Chr Player\nImage,hero.bmp,16,16\nPos,20,40\nMotion,0,1,2,3\nRadius,5\nOnShift,\"Length,3\"\n" +
          "OnNoShift,\"Length,8\"\n/Chr Ball\nImage,hero.bmp,16,16\nPos,60,10\nType,Fall\nLength,2\nRadius,6\n" +
          "OnOut,\"Pos,60,0\"\nOnTouch,\"Player.Pos,20,40\"\nMotion,1,2\n/Start\nBack,back.bmp\nData,map.bmp\n",
        "map.bmp": walkMap, "back.bmp": back, "hero.bmp": sheet,
      },
      runs: [
        { ticks: 0 },
        { ticks: 30 },
        { ticks: 24, input: "0 keydown Right\n5 keyup Right\n6 keydown Up\n9 keydown Shift\n12 keyup Shift\n14 keyup Up\n" +
          "15 click 30 30\n16 click 5 5 right\n18 menu\n19 keydown Down\n" },
        { input: "0 keydown Right\n3 keyup Right\n# ticks 7\n" },
        { ticks: 3, input: "0 keydown Right\n9 keyup Right\n" },
        { ticks: 4, input: "0 keydown Right\n2 jump\n" },
      ],
    },
    failing: {
      files: {
        "Stage4.dat": "/Chr Player\nPos,4,4\nType,Stop\nMotion,0\nOnEnd,\"Back,missing.bmp\"\n/Start\nData,map.bmp\n",
        "map.bmp": walkMap,
      },
      runs: [{ ticks: 3 }, { ticks: 2, input: "1 click 2 3\n" }],
    },
    // Pictures the reader refuses, each for its own reason: the same boxes and lines both ways.
    // One fails the load; the others fail in handlers, one of them on every tick.
    "refused picture at the start": {
      files: {
        "Stage4.dat": "/Chr Player\nPos,10,10\n/Start\nData,map.bmp\nBack,bits.bmp\n",
        "map.bmp": walkMap,
        "bits.bmp": (() => { const b = bmp24(8, 8, () => RED); b.writeUInt16LE(7, 28); return b; })(),
      },
      runs: [{ ticks: 2 }],
    },
    "refused pictures in handlers": {
      files: {
        "Stage4.dat": "/Chr Player\nPos,10,10\nOnShift,\"Length,3\"\nOnNoShift,\"Back,cut.bmp\"\n" +
          "/Chr Ball\nImage,map.bmp,8,8\nPos,60,10\nMotion,0\nOnEnd,\"Back,huge.bmp\"\n/Start\nData,map.bmp\n",
        "map.bmp": walkMap,
        "huge.bmp": (() => { const b = bmp24(8, 8, () => RED); b.writeInt32LE(40000, 18); return b; })(),
        "cut.bmp": bmp24(32, 32, () => BLUE).subarray(0, 300),
      },
      runs: [{ ticks: 3 }, { ticks: 5, input: "1 keydown Shift\n2 keyup Shift\n3 keydown Right\n4 keyup Right\n" }],
    },
    "names and pictures": {
      files: {
        // Shift-JIS names: a Greek block in two letter cases, a file named in katakana.
        "Stage4.dat": Buffer.concat([
          Buffer.from("/Chr Player\nPos,10,10\n/Evt ", "latin1"), Buffer.from([0x83, 0x9f]),
          Buffer.from("\nPos,50,30\nImage,", "latin1"), Buffer.from([0x83, 0x5c]),
          Buffer.from(".BMP,8,8\n/Start\nData,map.bmp\nBack,Back16.bmp\nPlayer.", "latin1"), Buffer.from([0x83, 0xbf]),
          Buffer.from("\nplayer.image,rle.bmp,4,4\n", "latin1")]),
        "map.bmp": walkMap,
        "back16.bmp": bmp16(96, 64, (x, y) => (x < 30 ? 0xffffff : (x * 4) << 16 | (y * 4) << 8)),
        "rle.bmp": bmpRle8(8, 8, [0x00ffff, 0xff0000], (x, y) => (x + y) % 3 === 0 ? 1 : 0),
        "ソ.bmp": bmp24(16, 16, (x, y) => (x + y) % 2 ? 0xff00ff : 0x00ffff),
      },
      runs: [{ ticks: 2 }],
    },
  };
}

// The folder of one of the test stages, written on first use.
function stageOf(name) {
  const dir = join(work, "stages", name);
  if (!existsSync(dir)) writeStage(dir, testStages()[name].files);
  return dir;
}

function writeStage(dir, files) {
  mkdirSync(dir, { recursive: true });
  for (const [name, content] of Object.entries(files)) writeFileSync(join(dir, name), content);
}

function run(args, options = {}) {
  const r = spawnSync(quenwick, args, { encoding: "buffer", env: { ...process.env, QT_QPA_PLATFORM: "offscreen" }, ...options });
  return { status: r.status, stdout: r.stdout.toString("utf8"), stderr: r.stderr.toString("utf8") };
}

function exportPage(stageDir, outDir) {
  const r = run(["--export-web", outDir, stageDir]);
  assert.equal(r.status, 0, r.stderr);
  return pathToFileURL(join(outDir, "index.html")).href;
}

// The native headless run of a stage as the page's test interface describes it: started inside
// the stage folder, the input file named "input".
function nativeRun(stageDir, { ticks, input }) {
  const shot = join(work, "native.png");
  const args = ["--headless", "--dump", "-", "--shot", shot];
  rmSync(shot, { force: true });
  rmSync(join(stageDir, "input"), { force: true });
  if (ticks !== undefined) args.push("--ticks", String(ticks));
  if (input !== undefined) {
    writeFileSync(join(stageDir, "input"), input);
    args.push("--input", "input");
  }
  const r = run(args, { cwd: stageDir });
  rmSync(join(stageDir, "input"), { force: true });
  const picture = existsSync(shot) ? readFileSync(shot).toString("base64") : null;
  return { exit: r.status, dump: r.status === 2 ? null : JSON.parse(r.stdout), stderr: r.stderr.replace(/\n$/, ""), shot: picture };
}

// ---- The browser ----

let browser;
before(async () => {
  browser = await chromium.launch({ executablePath: CHROMIUM, args: CHROMIUM_ARGS });
});
after(async () => {
  await browser?.close();
  rmSync(work, { recursive: true, force: true });
});

async function openPage(url, contextOptions = {}) {
  const context = await browser.newContext({ viewport: { width: 800, height: 600 }, ...contextOptions });
  const page = await context.newPage();
  const problems = [];
  page.on("pageerror", (e) => problems.push(e.message));
  await page.goto(url);
  await page.waitForFunction(() => !document.getElementById("picture").hidden);
  return { page, context, problems };
}

// Pixels of two PNG images (data URLs or base64) compared in the page: the number that differ.
async function differingPixels(page, a, b) {
  return page.evaluate(async ([a, b]) => {
    const pixels = async (src) => {
      const img = new Image();
      img.src = src.startsWith("data:") ? src : "data:image/png;base64," + src;
      await img.decode();
      const c = document.createElement("canvas");
      c.width = img.width;
      c.height = img.height;
      const x = c.getContext("2d");
      x.drawImage(img, 0, 0);
      return { w: img.width, h: img.height, data: x.getImageData(0, 0, img.width, img.height).data };
    };
    const [p, q] = [await pixels(a), await pixels(b)];
    if (p.w !== q.w || p.h !== q.h) return -1;
    let n = 0;
    for (let i = 0; i < p.data.length; i += 4)
      if (p.data[i] !== q.data[i] || p.data[i + 1] !== q.data[i + 1] || p.data[i + 2] !== q.data[i + 2]) ++n;
    return n;
  }, [a, b]);
}

// What the page shows now, with the recording that replays its session up to this moment.
async function snapshot(page) {
  return page.evaluate(async () => {
    const recording = await window.quenwick.recording();
    const canvas = document.getElementById("picture");
    return { recording, picture: canvas.toDataURL("image/png"), ticks: await window.quenwick.tickCount() };
  });
}

async function replayMatches(page, stageDir) {
  const shown = await snapshot(page);
  const native = nativeRun(stageDir, { input: shown.recording });
  assert.equal(native.exit === 2, false, native.stderr);
  assert.equal(native.dump.ticks, shown.ticks);
  assert.equal(await differingPixels(page, shown.picture, native.shot), 0, "the page's picture is the replay's\n" + shown.recording);
  return shown;
}

async function waitTicks(page, n) {
  const ticks = () => page.evaluate(() => window.quenwick.tickCount());
  const until = (await ticks()) + n;
  while ((await ticks()) < until) await new Promise((r) => setTimeout(r, 20));
}

// ---- The tests ----

test("the test interface runs a stage as --headless does: the same exit, dump, lines and shot", async () => {
  const stages = testStages();
  for (const [name, stage] of Object.entries(stages)) {
    const dir = stageOf(name);
    const { page, context, problems } = await openPage(exportPage(dir, join(work, "pages", name)));
    for (const options of stage.runs) {
      const what = `${name} ${JSON.stringify(options)}`;
      const native = nativeRun(dir, options);
      const web = await page.evaluate((o) => window.quenwick.headless({ ...o, shot: true }), options);
      assert.equal(web.exit, native.exit, what);
      assert.deepEqual(web.dump, native.dump, what);
      assert.equal(web.stderr, native.stderr, what);
      if (native.exit === 2) assert.equal(web.shot, null, what);
      else assert.equal(await differingPixels(page, web.shot, native.shot), 0, what);
    }
    assert.deepEqual(problems, []);
    await context.close();
  }
});

test("the exported demo stage plays in the page as in the window, keys and menu included", async () => {
  const demo = join(sourceDir, "examples", "stage4");
  const { page, context, problems } = await openPage(exportPage(demo, join(work, "pages", "demo")));
  assert.equal(await page.title(), "Quenwick");
  assert.equal(await page.evaluate(() => document.activeElement.id), "picture", "the page has the keyboard at once");
  const size = await page.evaluate(() => [document.getElementById("picture").width, document.getElementById("picture").height]);
  assert.deepEqual(size, [640, 480]);

  await waitTicks(page, 2);
  await page.keyboard.down("ArrowRight");
  await waitTicks(page, 4);
  await page.keyboard.down("Shift");
  await waitTicks(page, 2);
  await page.keyboard.up("Shift");
  await page.keyboard.up("ArrowRight");
  await page.keyboard.down("ArrowUp");
  await waitTicks(page, 3);
  await page.keyboard.up("ArrowUp");
  const shown = await replayMatches(page, demo);
  for (const line of ["keydown Right", "keydown Shift", "keyup Shift", "keyup Right", "keydown Up", "keyup Up"])
    assert.match(shown.recording, new RegExp("^\\d+ " + line + "$", "m"), line);

  // The menu: a right click opens it with its one item; choosing it starts the stage again.
  await page.mouse.click(300, 300, { button: "right" });
  const item = page.locator("#menu .item");
  await item.waitFor();
  assert.equal(await item.innerText(), "さいしょから(S)");
  assert.equal(await item.locator("u").innerText(), "S");
  await item.click();
  await waitTicks(page, 2);
  assert.match((await replayMatches(page, demo)).recording, /^\d+ menu$/m);
  assert.deepEqual(problems, []);
  await context.close();
});

test("a left click shows the probe's box and holds the clock until OK", async () => {
  const dir = stageOf("walk");
  const { page, context } = await openPage(exportPage(dir, join(work, "pages", "probe")));
  await waitTicks(page, 1);
  const box = await page.locator("#picture").boundingBox();
  const scale = box.width / 96;
  await page.mouse.click(box.x + 30 * scale + 1, box.y + 20 * scale + 1);
  const overlay = page.locator("#overlay.open");
  await overlay.waitFor();
  assert.equal(await overlay.locator(".caption").innerText(), "Position");
  assert.equal(await overlay.locator(".text").innerText(), "30,20");
  assert.equal(await overlay.locator(".stop").isVisible(), false, "no icon");
  const held = await page.evaluate(() => window.quenwick.tickCount());
  await page.waitForTimeout(600);
  assert.equal(await page.evaluate(() => window.quenwick.tickCount()), held, "no tick while the box is open");
  await page.keyboard.press("Enter");
  await waitTicks(page, 2);
  await replayMatches(page, dir);
  await context.close();
});

test("an error box has the stop icon, the caption quenwick and the message with its full stop", async () => {
  const dir = join(work, "stages", "shift-error");
  writeStage(dir, {
    "Stage4.dat": "/Chr Player\nPos,4,4\nOnShift,\"Back,missing.bmp\"\n/Start\nData,map.bmp\n",
    "map.bmp": bmp24(40, 30, () => RED),
  });
  const { page, context } = await openPage(exportPage(dir, join(work, "pages", "shift-error")));
  await waitTicks(page, 1);
  await page.keyboard.down("Shift");
  const overlay = page.locator("#overlay.open");
  await overlay.waitFor();
  assert.equal(await overlay.locator(".caption").innerText(), "quenwick");
  assert.equal(await overlay.locator(".text").innerText(), "ﾌｧｲﾙ missing.bmp は開けません.");
  assert.equal(await overlay.locator(".stop").isVisible(), true);
  const held = await page.evaluate(() => window.quenwick.tickCount());
  await page.waitForTimeout(400);
  assert.equal(await page.evaluate(() => window.quenwick.tickCount()), held, "no tick while the box is open");
  assert.equal(await overlay.locator(".details").textContent(),
    "The command at line 3 of Stage4.dat failed.\nmissing.bmp cannot be opened: there is no such file; check " +
    "its name and that it lies in the stage's folder.");
  await overlay.locator("button").click();
  await waitTicks(page, 1);
  // The same error again opens no box: a bar counts it, and the game runs on.
  await page.keyboard.press("A");
  await page.keyboard.press("B");
  await waitTicks(page, 2);
  assert.equal(await page.locator("#overlay.open").count(), 0);
  assert.match(await page.locator("#bar").innerText(), /ﾌｧｲﾙ missing\.bmp は開けません\.\s+\(again, 2 times\)/);
  // After a restart it opens its box again.
  await page.mouse.click(100, 100, { button: "right" });
  await page.locator("#menu .item").click();
  assert.equal(await page.locator("#bar").isVisible(), false);
  await page.keyboard.press("A");
  await page.locator("#overlay.open").waitFor();
  await context.close();
});

test("on a touch screen, the pad's buttons are held keys, and its Shift runs OnShift", async () => {
  const dir = stageOf("walk");
  const { page, context } = await openPage(exportPage(dir, join(work, "pages", "touch")), { hasTouch: true, isMobile: true });
  assert.equal(await page.locator("#pad").isVisible(), true);
  // Real touches, held and lifted: the browser makes them the pointer events a finger gives.
  const cdp = await context.newCDPSession(page);
  const touches = new Map();
  const hold = async (code, down) => {
    if (down) {
      const b = await page.locator(`#pad button[data-key="${code}"]`).boundingBox();
      touches.set(code, { x: b.x + b.width / 2, y: b.y + b.height / 2, id: code });
    } else {
      touches.delete(code);
    }
    // The device's active points after the change: a point missing from them is lifted.
    await cdp.send("Input.dispatchTouchEvent", {
      type: down ? "touchStart" : touches.size === 0 ? "touchEnd" : "touchMove",
      touchPoints: [...touches.values()],
    });
  };
  await waitTicks(page, 1);
  await hold(39, true);
  await waitTicks(page, 3);
  await hold(16, true);
  await waitTicks(page, 1);
  await hold(16, false);
  await hold(39, false);
  await waitTicks(page, 1);
  const shown = await replayMatches(page, dir);
  const events = shown.recording.split("\n").filter((l) => /^\d+ key/.test(l)).map((l) => l.replace(/^\d+ /, ""));
  assert.deepEqual(events, ["keydown Right", "keydown Shift", "keyup Shift", "keyup Right"]);
  const native = nativeRun(dir, { input: shown.recording });
  assert.equal(native.dump.charas[1].length, 8, "OnShift then OnNoShift ran");
  await context.close();
});

test("keys held when the page loses the keyboard are let go, as the window does", async () => {
  const dir = stageOf("walk");
  const { page, context } = await openPage(exportPage(dir, join(work, "pages", "blur")));
  await page.keyboard.down("ArrowRight");
  await waitTicks(page, 2);
  await page.evaluate(() => window.dispatchEvent(new Event("blur")));
  await waitTicks(page, 2);
  const shown = await replayMatches(page, dir);
  assert.match(shown.recording, /^\d+ keyup Right$/m);
  await context.close();
});

// Bitmaps for the two readers: the fuzz target's seeds (every depth, palette, bit-field, RLE, OS/2,
// V4 and V5 variant, and broken ones), pictures made here, and mutants of them all, made by a
// seeded generator: header fields set to edge values, bytes changed anywhere, files cut short.
function bitmapsToCompare() {
  const seeds = readdirSync(join(sourceDir, "fuzz", "corpus", "fuzz_bmp")).sort()
    .map((name) => [name, readFileSync(join(sourceDir, "fuzz", "corpus", "fuzz_bmp", name))]);
  seeds.push(["made24.bmp", bmp24(13, 7, (x, y) => (x * 40) << 16 | (y * 30) << 8 | (x ^ y))],
    ["made16.bmp", bmp16(9, 5, (x, y) => (x * 28) << 16 | (y * 50))],
    ["madeRle8.bmp", bmpRle8(21, 6, [0x102030, 0xffeedd, 0x00ff00], (x, y) => (x * y) % 3)]);
  let state = 20261212;
  const random = (n) => {  // mulberry32
    state = (state + 0x6d2b79f5) | 0;
    let t = Math.imul(state ^ (state >>> 15), 1 | state);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) % n;
  };
  const edges = [0, 1, 2, 3, 4, 8, 15, 16, 24, 31, 32, 255, 256, 0x7fff, 0x8000, 0xffff, 0x7fffffff, 0x80000000, 0xffffffff];
  const files = [...seeds];
  for (let round = 0; round < 80; ++round)
    for (const [name, bytes] of seeds) {
      const b = Buffer.from(bytes);
      const kind = random(4);
      if (kind === 0 && b.length >= 58) {  // a 32-bit header field (sizes, offsets, counts, masks)
        const at = 2 + 4 * random(Math.min(16, (b.length - 6) >> 2));
        b.writeUInt32LE(edges[random(edges.length)] >>> 0, at);
      } else if (kind === 1 && b.length >= 30) {  // a 16-bit field: planes, bits a pixel, OS/2 sizes
        b.writeUInt16LE(edges[random(9)], [18, 20, 22, 24, 26, 28][random(6)]);
      } else if (kind === 2) {  // bytes anywhere, the pixel data and RLE streams included
        for (let n = 1 + random(4); n > 0; --n) b[random(b.length)] = random(256);
      }
      const cut = kind === 3 ? random(b.length + 1) : b.length;
      files.push([`${round}-${name}`, b.subarray(0, cut)]);
    }
  return files;
}

test("the page's reader gives every bitmap the native reader's pixels or refusal", async () => {
  const folder = join(work, "bitmaps");
  mkdirSync(folder, { recursive: true });
  const files = bitmapsToCompare();
  for (const [name, bytes] of files) writeFileSync(join(folder, name), bytes);
  const out = spawnSync(bmpDecode, files.map(([name]) => join(folder, name)), { encoding: "utf8", maxBuffer: 1 << 26 });
  assert.equal(out.status, 0, out.stderr);
  const native = out.stdout.trimEnd().split("\n").map((line) => line.slice(folder.length + 1));
  const { page, context, problems } = await openPage(exportPage(stageOf("walk"), join(work, "pages", "reader")));
  const web = await page.evaluate(async (list) => {
    const lines = [];
    for (const [name, base64] of list) {
      const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
      const r = await window.quenwick.decodeBitmap(bytes);
      if (r.refused !== undefined) { lines.push(`${name} refused ${r.refused}`); continue; }
      let hash = 2166136261;
      for (const b of r.pixels) hash = Math.imul(hash ^ b, 16777619) >>> 0;
      lines.push(`${name} ${r.width}x${r.height} ${hash.toString(16).padStart(8, "0")}`);
    }
    return lines;
  }, files.map(([name, bytes]) => [name, Buffer.from(bytes).toString("base64")]));
  assert.equal(web.length, native.length);
  for (let i = 0; i < native.length; ++i) assert.equal(web[i], native[i]);
  // The mutants reach both sides of the reader: pictures and refusals of many kinds.
  const refusals = new Set(native.filter((l) => l.includes(" refused ")).map((l) => l.split(" ")[2]));
  assert.ok(native.length - native.filter((l) => l.includes(" refused ")).length > 100, "decoded pictures");
  assert.ok(refusals.size >= 8, `refused for ${refusals.size} different checks`);
  assert.deepEqual(problems, []);
  await context.close();
});

test("--export-web refuses what it cannot export, and replaces an earlier export", async () => {
  const empty = join(work, "stages", "empty");
  mkdirSync(empty, { recursive: true });
  const none = run(["--export-web", join(work, "out-none"), empty]);
  assert.equal(none.status, 2);
  assert.match(none.stderr, /^quenwick: there is no Stage4\.dat in .*\n$/);
  assert.equal(existsSync(join(work, "out-none")), false, "nothing is left behind");

  const dir = stageOf("walk");
  const busy = join(work, "out-busy");
  mkdirSync(busy, { recursive: true });
  writeFileSync(join(busy, "notes.txt"), "mine");
  const refused = run(["--export-web", busy, dir]);
  assert.equal(refused.status, 2);
  assert.match(refused.stderr, /is not empty and holds no earlier export/);
  assert.equal(readFileSync(join(busy, "notes.txt"), "utf8"), "mine");

  // A folder too large for a page: refused before anything is read (the file is sparse).
  const huge = join(work, "stages", "huge");
  writeStage(huge, { "Stage4.dat": "/Start\n" });
  writeFileSync(join(huge, "big.bin"), "");
  truncateSync(join(huge, "big.bin"), 257 * 1024 * 1024);
  const tooBig = run(["--export-web", join(work, "out-huge"), huge]);
  assert.equal(tooBig.status, 2);
  assert.match(tooBig.stderr, /more than 256 MiB/);
  assert.equal(existsSync(join(work, "out-huge")), false);

  const again = join(work, "out-again");
  assert.equal(run(["--export-web", again, dir]).status, 0);
  assert.equal(run(["--export-web", again, dir]).status, 0);
  // The page is the only file, and holds no trace of the folder it came from.
  assert.equal(readFileSync(join(again, "index.html"), "utf8").includes(dir), false);
});
