// The web page's tests: stages exported with `quenwick --export-web`, opened from file:// in
// Debian's Chromium (headless) driven by playwright-core. The page's test interface must give what
// the native `--headless` gives for a table of stages; the page as a player sees it must play as
// the window does (keys, the menu, error boxes, the touch pad), checked by replaying the page's
// own recording natively and comparing the pictures pixel for pixel; it carries only the stage's
// files, never freezes, lets no key stick, fits a phone and runs under its security policy.
//
//   node web_test.mjs QUENWICK_BINARY SOURCE_DIR BMP_DECODE
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { mkdtempSync, mkdirSync, writeFileSync, readFileSync, readdirSync, rmSync, existsSync, truncateSync, symlinkSync,
  statSync } from "node:fs";
import { tmpdir } from "node:os";
import { basename, join, resolve } from "node:path";
import { gunzipSync } from "node:zlib";
import { pathToFileURL } from "node:url";
import { chromium } from "playwright-core";
import { bmp16, bmp24, bmpRle8 } from "./bitmaps.mjs";
import { RED, BLUE, GREEN, YELLOW, GREY, testStages } from "./stages.mjs";
import { CHROMIUM, CHROMIUM_ARGS, watchedPage, writeStage, programRunner, differingPixels, carriedBy } from "./common.mjs";

const [quenwick, sourceDir, bmpDecode] = process.argv.slice(2).map((p) => resolve(p));
if (!quenwick || !sourceDir || !bmpDecode) throw new Error("usage: node web_test.mjs QUENWICK_BINARY SOURCE_DIR BMP_DECODE");
const work = mkdtempSync(join(tmpdir(), "quenwick-web-"));
const { run, nativeRun } = programRunner(quenwick, work);
// ---- Fixtures: bitmaps and stage folders made by code ----

// The folder of one of the test stages, written on first use.
function stageOf(name) {
  const dir = join(work, "stages", name);
  if (!existsSync(dir)) writeStage(dir, testStages()[name].files);
  return dir;
}

function exportPage(stageDir, outDir) {
  const r = run(["--export-web", outDir, stageDir]);
  assert.equal(r.status, 0, r.stderr);
  return pathToFileURL(join(outDir, "index.html")).href;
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

// A page, with its script errors and every breach of its security policy in problems.
async function openPage(url, contextOptions = {}) {
  const context = await browser.newContext({ viewport: { width: 800, height: 600 }, ...contextOptions });
  const { page, problems } = await watchedPage(context);
  await page.goto(url);
  await page.waitForFunction(() => !document.getElementById("picture").hidden);
  return { page, context, problems };
}


// What the page shows now, with the recording that replays its session up to this moment: when
// the recording comes, the picture shows its last tick's frame.
async function snapshot(page) {
  return page.evaluate(async () => {
    const recording = await window.quenwick.recording();
    const picture = document.getElementById("picture").toDataURL("image/png");
    return { recording, picture, ticks: Number(/# ticks (\d+)\n$/.exec(recording)[1]) };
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
  assert.equal(await page.title(), basename(demo), "the page's title is the stage folder's name");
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

test("a page made with --replay plays the run at the game's pace to the native run's state, then the player takes over", async () => {
  const demo = join(sourceDir, "examples", "stage4");
  // A session as Ctrl+F9 saves it: keys, Shift, a click of the probe, to its "# ticks" line.
  const input = "# quenwick session\n0 keydown Right\n4 keyup Right\n5 keydown Shift\n6 keydown Up\n9 keyup Up\n" +
    "9 keyup Shift\n10 click 100 100\n11 keydown Left\n13 keyup Left\n# ticks 16\n";
  const replayFile = join(work, "replay.txt");
  writeFileSync(replayFile, input);
  const out = join(work, "pages", "replay");
  const r = run(["--export-web", out, "--replay", replayFile, demo]);
  assert.equal(r.status, 0, r.stderr);
  const { page, context, problems } = await openPage(pathToFileURL(join(out, "index.html")).href);
  const state = () => page.evaluate(() => window.quenwick.replay());
  const first = await state();
  assert.equal(first.playing, true);
  assert.equal(first.end, 16);
  assert.equal(await page.locator("#takeover").isVisible(), true, "the take-over button shows");
  // The player's keys do nothing while the replay plays.
  await page.keyboard.down("ArrowDown");
  await page.waitForTimeout(600);
  await page.keyboard.up("ArrowDown");
  const meanwhile = await state();
  assert.ok(meanwhile.ticks >= 2 && meanwhile.ticks <= 12, `the game's pace: ${meanwhile.ticks} ticks after 0.6 s`);
  for (let waited = 0; (await state()).ticks < 16; waited += 50) {
    assert.ok(waited < 20000, "the replay reaches its end");
    await page.waitForTimeout(50);
  }
  await page.waitForTimeout(400);
  assert.equal((await state()).ticks, 16, "the replay holds at its end");
  assert.equal(await page.locator("#overlay.open").count(), 0, "the replay's click shows no box");
  const native = nativeRun(demo, { input });
  assert.equal(native.exit, 0, native.stderr);
  const dump = await page.evaluate(() => window.quenwick.dump());
  assert.deepEqual(dump, native.dump);
  assert.deepEqual(dump.messages, [["Position", "100,100"]], "the click's message is kept");
  const picture = await page.evaluate(() => document.getElementById("picture").toDataURL("image/png"));
  assert.equal(await differingPixels(page, picture, native.shot), 0, "the page shows the native run's last frame");

  // Taken over, the game plays on as the player's.
  await page.locator("#takeover").click();
  assert.equal(await page.locator("#takeover").isVisible(), false);
  const y = dump.charas[1].y;
  await page.keyboard.down("ArrowUp");
  await waitTicks(page, 3);
  await page.keyboard.up("ArrowUp");
  const after = await page.evaluate(() => window.quenwick.dump());
  assert.ok(after.ticks > 16, "the clock goes on");
  assert.ok(after.charas[1].y < y, "the player's own keys walk");
  assert.equal((await state()).playing, false);
  assert.deepEqual(problems, []);
  await context.close();
});

test("a player's page has no probe: a left click or a tap opens no box, and the clock goes on", async () => {
  const dir = stageOf("walk");
  for (const touch of [false, true]) {
    const { page, context } = await openPage(exportPage(dir, join(work, "pages", "probe")), { hasTouch: touch, isMobile: touch });
    await waitTicks(page, 1);
    const box = await page.locator("#picture").boundingBox();
    if (touch) await page.touchscreen.tap(box.x + 10, box.y + 10);
    else await page.mouse.click(box.x + 10, box.y + 10);
    await waitTicks(page, 3);
    assert.equal(await page.locator("#overlay.open").count(), 0, "no box");
    assert.equal(await page.locator("#menu.open").count(), 0, "no menu");
    const shown = await replayMatches(page, dir);
    assert.doesNotMatch(shown.recording, /click/, "the game saw no click");
    await context.close();
  }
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
  // The engine answers from its worker: the bar goes when the restart's answer comes.
  await page.locator("#bar").waitFor({ state: "hidden", timeout: 5000 });
  await page.keyboard.press("A");
  await page.locator("#overlay.open").waitFor();
  await context.close();
});

test("on a touch screen, the pad's buttons are held keys, and its Shift runs OnShift", async () => {
  const dir = stageOf("walk");
  const { page, context } = await openPage(exportPage(dir, join(work, "pages", "touch")), { hasTouch: true, isMobile: true });
  assert.equal(await page.locator("#arrows").isVisible(), true);
  assert.equal(await page.locator("#buttons").isVisible(), true);
  // Real touches, held and lifted: the browser makes them the pointer events a finger gives.
  const cdp = await context.newCDPSession(page);
  const touches = new Map();
  const hold = async (code, down) => {
    if (down) {
      const b = await page.locator(`.pad button[data-key="${code}"]`).boundingBox();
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

  // Files too large for a page: refused before anything is read (the file is sparse).
  const huge = join(work, "stages", "huge");
  writeStage(huge, { "Stage4.dat": "/Start\nBack,big.bin\n" });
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


test("the page carries Stage4.dat and the files its lines can load, and nothing else of the folder", async () => {
  const dir = join(work, "stages", "carried");
  const outside = join(work, "stages", "outside");
  const stage = testStages().walk.files;
  writeStage(outside, { "key.bmp": "a file outside the stage folder" });
  writeStage(dir, {
    // The walk stage, its sheet named in another letter case, its background through a link
    // inside the folder, a picture named only in a handler's handler; names in lines that never
    // run (before the first tag, in a * block) are not carried.
    "Stage4.dat": "old.bmp and notes.txt, before the first tag\n" +
      stage["Stage4.dat"].replace("Image,hero.bmp", "Image,HERO.BMP").replace("Back,back.bmp", "Back=alias.bmp") +
      "/*unused\nBack,old.bmp\n/Evt Later\nOnTouch,\"OnEnd,\"\"Back,art\\deep.bmp\"\"\"\n",
    "map.bmp": stage["map.bmp"], "back.bmp": stage["back.bmp"], "hero.bmp": stage["hero.bmp"],
    "old.bmp": stage["back.bmp"], "notes.txt": "notes",
    ".env": "API_KEY=do-not-publish", "Stage4.dat~": "an editor's backup", ".Stage4.dat.swp": "vim's",
  });
  writeStage(join(dir, "art"), { "deep.bmp": stage["back.bmp"] });
  writeStage(join(dir, ".git"), { "config": "[user]\n\tname = Author\n\temail = author@example.org\n" });
  writeStage(join(dir, ".git", "objects", "ab"), { "cdef": "history" });
  writeFileSync(join(dir, "video.mp4"), "");
  truncateSync(join(dir, "video.mp4"), 30 * 1024 * 1024);  // unrelated and big (sparse)
  exportPage(stageOf("walk"), join(dir, "earlier-export"));
  symlinkSync(join(outside, "key.bmp"), join(dir, "linked-out.bmp"));  // never named
  symlinkSync(outside, join(dir, "shared"));                            // never named
  symlinkSync("back.bmp", join(dir, "alias.bmp"));

  const out = join(work, "pages", "carried");
  const r = run(["--export-web", out, "--title", "Carried <stage>", dir]);
  assert.equal(r.status, 0, r.stderr);
  const carried = carriedBy(join(out, "index.html"));
  assert.deepEqual([...carried.keys()].sort(), ["Stage4.dat", "alias.bmp", "art/deep.bmp", "hero.bmp", "map.bmp"]);
  assert.equal([...carried.keys()][0], "Stage4.dat");
  for (const [name, bytes] of carried)
    assert.deepEqual(bytes, readFileSync(join(dir, name)), name);
  // What the export printed: each file with its size, the total and the page's size.
  for (const name of carried.keys())
    assert.match(r.stdout, new RegExp(`^${name.replace(".", "\\.")} +${statSync(join(dir, name)).size} bytes$`, "m"));
  const total = [...carried.values()].reduce((sum, b) => sum + b.length, 0);
  assert.match(r.stdout, new RegExp(`^5 files, ${total} bytes in all; the page .*index\\.html: ${statSync(join(out, "index.html")).size} bytes$`, "m"));

  // The page plays from what it carries, as the folder does natively.
  const { page, context, problems } = await openPage(pathToFileURL(join(out, "index.html")).href);
  assert.equal(await page.title(), "Carried <stage>");
  const native = nativeRun(dir, { ticks: 6 });
  const web = await page.evaluate(() => window.quenwick.headless({ ticks: 6, shot: true }));
  assert.equal(web.exit, 0, web.stderr);
  assert.deepEqual(web.dump, native.dump);
  assert.equal(await differingPixels(page, web.shot, native.shot), 0);
  assert.deepEqual(problems, []);
  await context.close();

  // A named file that a link or a path puts outside the folder: refused, naming it and its line.
  const lines = await Promise.all([
    ["Back,linked-out.bmp", "linked-out.bmp"], ["Back,shared\\key.bmp", "shared\\key.bmp"],
    ["Back,..\\outside\\key.bmp", "..\\outside\\key.bmp"], [`Back,${join(outside, "key.bmp")}`, join(outside, "key.bmp")],
  ]);
  for (const [line, named] of lines) {
    writeFileSync(join(dir, "Stage4.dat"), `/Start\n${line}\n`);
    const refused = run(["--export-web", join(work, "pages", "refused"), dir]);
    assert.equal(refused.status, 2, line);
    assert.equal(refused.stderr, `quenwick: Stage4.dat:2: ${named} reaches ${join(outside, "key.bmp")}` +
      `${line.includes("..") || line.includes(outside) ? "" : " through a link"}, outside the stage folder: a page carries ` +
      "only the folder's own files; copy the file into the folder and name it from there\n");
    assert.equal(existsSync(join(work, "pages", "refused")), false);
  }
});

// A stage with a wide walkable map: the player walks left for a long while.
function writeLongWalk(dir, extra = "") {
  writeStage(dir, {
    "Stage4.dat": "/Chr Player\nImage,hero.bmp,16,16\nPos,180,20\nLength,4\n" + extra + "/Start\nData,map.bmp\n",
    "map.bmp": bmp24(200, 40, () => RED),
    "hero.bmp": testStages().walk.files["hero.bmp"],
  });
}

// The player's x in a native replay of the page's session so far (which must show the same).
async function playerX(page, dir) {
  const shown = await replayMatches(page, dir);
  return { x: nativeRun(dir, { input: shown.recording }).dump.charas[1].x, recording: shown.recording };
}

test("no key sticks: held keys and pad buttons are let go when the menu or a box opens", async () => {
  const dir = join(work, "stages", "long-walk");
  writeLongWalk(dir, "OnShift,\"Back,missing.bmp\"\n");
  const ways = {
    // Hold Left, open the menu with a right click, release Left, close the menu.
    async menu(page) {
      const b = await page.locator("#picture").boundingBox();
      await page.mouse.click(b.x + 10, b.y + 10, { button: "right" });
      await page.locator("#menu.open").waitFor();
      await page.keyboard.up("ArrowLeft");
      await page.keyboard.press("Escape");
    },
    // Hold Left, Shift opens an error box, release Left and Shift, close the box.
    async box(page) {
      await page.keyboard.down("Shift");
      await page.locator("#overlay.open").waitFor();
      await page.keyboard.up("ArrowLeft");
      await page.keyboard.up("Shift");
      await page.keyboard.press("Enter");
    },
  };
  for (const [name, open] of Object.entries(ways)) {
    const { page, context } = await openPage(exportPage(dir, join(work, "pages", "stuck-" + name)));
    await waitTicks(page, 1);
    await page.keyboard.down("ArrowLeft");
    await waitTicks(page, 3);
    await open(page);
    await waitTicks(page, 2);
    const first = await playerX(page, dir);
    assert.ok(first.x < 180, `${name}: the player walked`);
    assert.match(first.recording, /^\d+ keyup Left$/m, `${name}: the release is recorded`);
    await waitTicks(page, 3);
    assert.equal((await playerX(page, dir)).x, first.x, `${name}: the player stopped`);
    await context.close();
  }

  // The pad: hold ◀, a long press on the picture opens the menu, lift both, close the menu.
  const { page, context } = await openPage(exportPage(dir, join(work, "pages", "stuck-pad")), { hasTouch: true, isMobile: true });
  const cdp = await context.newCDPSession(page);
  const centre = async (selector) => {
    const b = await page.locator(selector).boundingBox();
    return { x: b.x + b.width / 2, y: b.y + b.height / 2 };
  };
  await waitTicks(page, 1);
  const left = { ...(await centre('#arrows button[data-key="37"]')), id: 1 };
  const picture = { ...(await centre("#picture")), id: 2 };
  await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [left] });
  await waitTicks(page, 3);
  await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [left, picture] });
  await page.locator("#menu.open").waitFor();
  assert.equal(await page.locator(".pad button.held").count(), 0, "the pad's buttons are let go");
  await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
  await page.keyboard.press("Escape");
  await waitTicks(page, 2);
  const first = await playerX(page, dir);
  assert.ok(first.x < 180, "pad: the player walked");
  await waitTicks(page, 3);
  assert.equal((await playerX(page, dir)).x, first.x, "pad: the player stopped");
  await context.close();
});

test("a box and the menu take only the keys they use: the browser keeps its own shortcuts", async () => {
  const dir = join(work, "stages", "shortcuts");
  writeStage(dir, { "Stage4.dat": "/Chr Player\nOnShift,\"Back,missing.bmp\"\n/Start\nData,map.bmp\n",
                    "map.bmp": bmp24(40, 30, () => RED) });
  const { page, context } = await openPage(exportPage(dir, join(work, "pages", "shortcuts")));
  // Whether the page lets the browser have each key (the event is not cancelled); Enter, which
  // the box and the menu use, comes last and closes them.
  const browserGets = () => page.evaluate(() => [
    { key: "F5" }, { key: "F11" }, { key: "F12" }, { key: "w", ctrlKey: true }, { key: "+", ctrlKey: true },
    { key: "Enter" },
  ].map((init) => window.dispatchEvent(new KeyboardEvent("keydown", { ...init, cancelable: true }))));
  await waitTicks(page, 1);
  await page.mouse.click(20, 20, { button: "right" });
  await page.locator("#menu.open").waitFor();
  assert.deepEqual(await browserGets(), [true, true, true, true, true, false], "the menu");
  assert.equal(await page.locator("#menu.open").count(), 0, "Enter chose the menu's item");
  await page.keyboard.press("Shift");
  await page.locator("#overlay.open").waitFor();
  assert.deepEqual(await browserGets(), [true, true, true, true, true, false], "a box");
  assert.equal(await page.locator("#overlay.open").count(), 0, "Enter closed the box");
  await context.close();
});

test("a script that runs until the work bound stops it never freezes the page: a notice, then the window's box", async () => {
  // Shift runs a chain of blocks that each call the next twice: endless, but for the bound.
  const dir = join(work, "stages", "runaway");
  let stage = "/Chr Player\nPos,10,10\nOnShift,\"Loop1\"\n";
  for (let i = 1; i < 50; ++i) stage += `/Evt Loop${i}\nLoop${i + 1}\nLoop${i + 1}\n`;
  writeStage(dir, { "Stage4.dat": stage + "/Evt Loop50\nHide\n/Start\nData,map.bmp\n", "map.bmp": bmp24(40, 30, () => RED) });
  const { page, context, problems } = await openPage(exportPage(dir, join(work, "pages", "runaway")));
  // A bound that keeps the engine busy for a few seconds; larger on a machine where it does not.
  for (let limit = 20_000_000; ; limit *= 4) {
    await page.evaluate((n) => window.quenwick.setWorkLimit(n), limit);
    await page.keyboard.press("Shift");
    const box = page.locator("#overlay.open");
    const notice = page.locator("#busy.open");
    await Promise.race([box.waitFor(), notice.waitFor()]);
    if (await box.count()) {  // over before the notice: try again with more work
      await page.keyboard.press("Enter");
      continue;
    }
    // Busy: the page answers meanwhile. Its menu opens and closes, and its own script runs.
    assert.equal(await page.evaluate(() => 6 * 7), 42);
    const b = await page.locator("#picture").boundingBox();
    await page.mouse.click(b.x + 5, b.y + 5, { button: "right" });
    await page.locator("#menu.open").waitFor();
    await page.keyboard.press("Escape");
    assert.equal(await page.locator("#menu.open").count(), 0);
    await box.waitFor({ timeout: 120_000 });
    assert.equal(await notice.count(), 0, "the notice goes when the engine answers");
    assert.equal(await box.locator(".caption").innerText(), "quenwick");
    assert.equal(await box.locator(".text").innerText(), "ｽｸﾘﾌﾟﾄの実行が長すぎます.");
    assert.equal(await box.locator(".stop").isVisible(), true);
    assert.match(await box.locator(".details").textContent(),
      new RegExp(`^The command at line \\d+ of Stage4\\.dat failed\\.\\nthe scripts did more than ${limit} units of work in one load, tick or key .*, in the block Loop\\d+ `));
    await page.keyboard.press("Enter");
    await waitTicks(page, 1);
    break;
  }
  assert.deepEqual(problems, []);
  await context.close();
});

test("the picture fills the screen: the largest whole scale in device pixels, or on a phone the largest that fits", async () => {
  const demo = join(sourceDir, "examples", "stage4");
  const url = exportPage(demo, join(work, "pages", "screens"));
  const phone = { hasTouch: true, isMobile: true, deviceScaleFactor: 3 };
  const cases = [
    // A desktop window: 640 x 480 at 1 device pixel a map pixel.
    { what: "desktop", options: { viewport: { width: 800, height: 600 } }, size: [640, 480] },
    { what: "desktop, twice the room", options: { viewport: { width: 1400, height: 1100 } }, size: [1280, 960] },
    // A phone upright: 1x (640 of 1170 device pixels) would leave more than a third empty; the
    // map fills the width.
    { what: "phone, portrait", options: { ...phone, viewport: { width: 390, height: 844 } }, size: [390, 292.5], padBelow: true },
    // Lying down: 2 device pixels a map pixel fill the height beside the pad.
    { what: "phone, landscape", options: { ...phone, viewport: { width: 844, height: 390 } }, size: [1280 / 3, 320], padBeside: true },
  ];
  for (const c of cases) {
    const { page, context } = await openPage(url, c.options);
    const picture = await page.locator("#picture").boundingBox();
    assert.deepEqual([picture.width, picture.height].map((v) => Math.round(v * 2) / 2), c.size.map((v) => Math.round(v * 2) / 2), c.what);
    assert.equal(await page.locator("#picture").evaluate((e) => getComputedStyle(e).imageRendering), "pixelated");
    assert.ok(picture.x >= 0 && picture.y >= 0 && picture.x + picture.width <= c.options.viewport.width + 0.5 &&
      picture.y + picture.height <= c.options.viewport.height + 0.5, `${c.what}: inside the view`);
    assert.match(await page.locator("#keys").innerText(), /Shift/, `${c.what}: a line says the keys`);
    assert.equal(await page.locator("#fullscreen").isVisible(), true);
    if (c.padBelow || c.padBeside) {
      const arrows = await page.locator("#arrows").boundingBox();
      const buttons = await page.locator("#buttons").boundingBox();
      if (c.padBelow) assert.ok(arrows.y >= picture.y + picture.height && buttons.y >= picture.y + picture.height, c.what);
      else assert.ok(arrows.x + arrows.width <= picture.x && buttons.x >= picture.x + picture.width, c.what);
      assert.equal(await page.locator("#restart").isVisible(), true);
      // The pad's restart button opens the same menu.
      await page.locator("#restart").tap();
      assert.equal(await page.locator("#menu.open .item").innerText(), "さいしょから(S)");
      await page.locator("#menu .item").tap();
      await waitTicks(page, 1);
      assert.match((await page.evaluate(() => window.quenwick.recording())), /^\d+ menu$/m, c.what);
    } else {
      assert.equal(await page.locator("#arrows").isVisible(), false);
    }
    await context.close();
  }
});

test("a hidden tab holds the game: no ticks until it shows again, then on from where it was", async () => {
  const dir = stageOf("walk");
  const { page, context } = await openPage(exportPage(dir, join(work, "pages", "hidden")));
  // Headless Chromium never hides a tab: the page is told as the browser tells it.
  const showTab = (visible) => page.evaluate((v) => {
    Object.defineProperty(document, "hidden", { configurable: true, get: () => !v });
    Object.defineProperty(document, "visibilityState", { configurable: true, get: () => (v ? "visible" : "hidden") });
    document.dispatchEvent(new Event("visibilitychange"));
  }, visible);
  await page.keyboard.down("ArrowRight");
  await waitTicks(page, 2);
  await showTab(false);
  const held = await page.evaluate(() => window.quenwick.tickCount());
  await page.waitForTimeout(1000);
  assert.equal(await page.evaluate(() => window.quenwick.tickCount()), held, "no tick while hidden");
  assert.equal(await page.locator("#busy.open").count(), 0, "a hidden tab is not a busy stage");
  await showTab(true);
  await waitTicks(page, 2);
  const shown = await replayMatches(page, dir);
  // The held arrow was let go when the tab hid; the game went on from the tick it was at.
  assert.match(shown.recording, new RegExp(`^${held} keyup Right$`, "m"));
  await context.close();
});

test("the page runs under its policy: its own script, its WebAssembly and its worker, nothing from elsewhere", async () => {
  const dir = stageOf("walk");
  const { page, context, problems } = await openPage(exportPage(dir, join(work, "pages", "policy")));
  const policy = await page.locator('meta[http-equiv="Content-Security-Policy"]').getAttribute("content");
  assert.match(policy, /^default-src 'none'; script-src 'sha256-[A-Za-z0-9+/]{43}=' 'wasm-unsafe-eval'; worker-src blob:;/);
  await page.keyboard.down("ArrowRight");
  await waitTicks(page, 3);
  await page.keyboard.up("ArrowRight");
  await page.evaluate(() => window.quenwick.headless({ ticks: 3, shot: true }));
  await replayMatches(page, dir);
  assert.deepEqual(problems, [], "playing breaches nothing");
  // What the policy forbids does not happen, and is reported.
  const tried = await page.evaluate(async () => {
    const results = {};
    // Code made from text, run by the page itself (this evaluation's own eval is the debugger's).
    setTimeout("window.madeFromText = true", 0);
    await new Promise((r) => setTimeout(r, 50));
    results.eval = window.madeFromText === true;
    const s = document.createElement("script");
    s.textContent = "window.injected = true";
    document.body.append(s);
    results.injected = window.injected === true;
    results.fetch = await fetch("https://example.org/").then(() => "loaded", () => "refused");
    return results;
  });
  assert.deepEqual(tried, { eval: false, injected: false, fetch: "refused" });
  await page.waitForTimeout(200);
  assert.ok(problems.some((p) => p.startsWith("policy: script-src")), problems.join("\n"));
  assert.ok(problems.some((p) => p.startsWith("policy: connect-src")), problems.join("\n"));
  await context.close();
});

test("the drawing loops give the native program's pixels in the page, with vectors and without", async () => {
  // Sprites with holes, over each other and over every edge. Their cells cover the frame less than
  // once, about 6 and about 19 times over: back to front on every path, then front to back with
  // vectors only (from 4 times over), then front to back on both (from 16).
  const sheet = bmp24(64, 24, (x, y) => ((x * 7 + y * 3) % 11 < 3 ? YELLOW : 0x102030 * (1 + (x % 5)) + y));
  const files = { "map.bmp": bmp24(101, 67, () => RED), "back.bmp": bmp24(101, 67, (x, y) => ((x ^ y) & 8 ? YELLOW : GREY)),
                  "sheet.bmp": sheet };
  const runs = {};
  for (const [name, count] of [["sparse", 6], ["crowded", 400], ["packed", 1200]]) {
    let s = "/Chr Player\nImage,sheet.bmp,21,23\nPos,50,30\nMotion,0,1,2\n";
    for (let i = 0; i < count; ++i)
      s += `/Chr C${i}\nImage,sheet.bmp,${5 + (i % 17)},${3 + (i % 21)}\nPos,${(i * 37) % 121 - 10},${(i * 23) % 87 - 10}\nMotion,0,1,2\n`;
    const dir = join(work, "stages", "loops-" + name);
    writeStage(dir, { ...files, "Stage4.dat": s + "/Start\nBack,back.bmp\nData,map.bmp\n" });
    runs[name] = dir;
  }
  for (const [name, dir] of Object.entries(runs)) {
    const { page, context } = await openPage(exportPage(dir, join(work, "pages", "loops-" + name)));
    assert.equal(await page.evaluate(() => window.quenwick.pixelPath()), "simd128", "the page draws with vectors");
    for (const ticks of [1, 2, 3]) {
      const native = nativeRun(dir, { ticks });
      for (const pixelPath of ["simd128", "portable"]) {
        const web = await page.evaluate((o) => window.quenwick.headless(o), { ticks, shot: true, pixelPath });
        assert.equal(await differingPixels(page, web.shot, native.shot), 0, `${name}, ${ticks} ticks, ${pixelPath}`);
      }
    }
    assert.equal(await page.evaluate(() => window.quenwick.pixelPath()), "simd128", "a run's loops are put back");
    await context.close();
  }
});
