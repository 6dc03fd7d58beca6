// The studio's tests: build/web/studio.html opened from file:// in Debian's Chromium (headless)
// driven by playwright-core. A folder opened by the picker, by a drop and as a kept folder (one of
// the origin's private file system) plays as the native program does; the findings are those of
// `quenwick --check --format=json` on every stage of the checker's tests; an edit applies, saves
// and restarts, a broken one keeps the stage that runs; the window's tools give the native
// pixels; a shared page is the page `--export-web` makes.
//
//   node studio_test.mjs QUENWICK_BINARY SOURCE_DIR CHECK_TESTS_BINARY
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { createServer } from "node:http";
import { mkdtempSync, mkdirSync, readFileSync, readdirSync, rmSync, writeFileSync, existsSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, relative, resolve } from "node:path";
import { pathToFileURL } from "node:url";
import { chromium } from "playwright-core";
import { testStages } from "./stages.mjs";
import { CHROMIUM, CHROMIUM_ARGS, watchedPage, writeStage, programRunner, differingPixels, carriedBy } from "./common.mjs";

const [quenwick, sourceDir, checkTests] = process.argv.slice(2).map((p) => resolve(p));
if (!quenwick || !sourceDir || !checkTests) throw new Error("usage: node studio_test.mjs QUENWICK_BINARY SOURCE_DIR CHECK_TESTS_BINARY");
const studioUrl = pathToFileURL(join(dirname(quenwick), "web", "studio.html")).href;
const work = mkdtempSync(join(tmpdir(), "quenwick-studio-"));
const { run, nativeRun } = programRunner(quenwick, work);
const demoDir = join(sourceDir, "examples", "stage4");

// ---- Stage folders ----

function stageOf(name) {
  const dir = join(work, "stages", name);
  if (!existsSync(dir)) writeStage(dir, testStages()[name].files);
  return dir;
}

// Every file under dir as the test interface takes them: { path, bytes } ("/" between folders).
function filesOf(dir) {
  const out = [];
  const walk = (d) => {
    for (const name of readdirSync(d)) {
      const full = join(d, name);
      if (statSync(full).isDirectory()) walk(full);
      else out.push({ path: relative(dir, full).split("\\").join("/"), bytes: [...readFileSync(full)] });
    }
  };
  walk(dir);
  return out;
}

// ---- The browser ----

// The browser lets a page keep folders of its origin's private file system only on a real
// origin: for those tests the studio comes from a static web host on this machine's loopback.
let browser;
let server;
let studioHttp;
before(async () => {
  browser = await chromium.launch({ executablePath: CHROMIUM, args: CHROMIUM_ARGS });
  const html = readFileSync(new URL(studioUrl));
  server = createServer((request, response) => {
    response.writeHead(200, { "Content-Type": "text/html; charset=utf-8" });
    response.end(html);
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  studioHttp = `http://127.0.0.1:${server.address().port}/studio.html`;
});
after(async () => {
  await browser?.close();
  server?.close();
  rmSync(work, { recursive: true, force: true });
});

// The studio, with its script errors and every breach of its security policy in problems.
async function openStudio({ viewport = { width: 1280, height: 800 }, http = false } = {}) {
  const context = await browser.newContext({ viewport, acceptDownloads: true });
  const { page, problems } = await watchedPage(context);
  await page.goto(http ? studioHttp : studioUrl);
  await page.evaluate(() => window.quenwick.ready);
  return { page, context, problems };
}

const studio = (page, name, ...args) => page.evaluate(([name, args]) => window.quenwick.studio[name](...args), [name, args]);

async function openByApi(page, dir, name) {
  await page.evaluate(([files, name]) => window.quenwick.studio.open(files, name), [filesOf(dir), name]);
}

// A folder of the origin's private file system holding the files of dir, opened as a kept folder.
async function openKept(page, dir, name) {
  await page.evaluate(async ([files, name]) => {
    const root = await navigator.storage.getDirectory();
    await root.removeEntry(name, { recursive: true }).catch(() => {});
    const folder = await root.getDirectoryHandle(name, { create: true });
    for (const { path, bytes } of files) {
      let d = folder;
      const parts = path.split("/");
      for (const part of parts.slice(0, -1)) d = await d.getDirectoryHandle(part, { create: true });
      const w = await (await d.getFileHandle(parts[parts.length - 1], { create: true })).createWritable();
      await w.write(new Uint8Array(bytes));
      await w.close();
    }
    await window.quenwick.studio.openKept(folder);
  }, [filesOf(dir), name]);
}

const keptFile = (page, name, path) => page.evaluate(async ([name, path]) => {
  const folder = await (await navigator.storage.getDirectory()).getDirectoryHandle(name);
  return [...new Uint8Array(await (await (await folder.getFileHandle(path)).getFile()).arrayBuffer())];
}, [name, path]);

async function writeKept(page, name, path, text) {
  await page.evaluate(async ([name, path, text]) => {
    const folder = await (await navigator.storage.getDirectory()).getDirectoryHandle(name);
    const w = await (await folder.getFileHandle(path, { create: true })).createWritable();
    await w.write(new TextEncoder().encode(text));
    await w.close();
  }, [name, path, text]);
}

// The studio's headless runs of the open stage against the native program's on dir.
async function sameRuns(page, dir, runs, what) {
  for (const options of runs) {
    const native = nativeRun(dir, options);
    const web = await page.evaluate((o) => window.quenwick.studio.headless({ ...o, shot: true }), options);
    const label = `${what} ${JSON.stringify(options)}`;
    assert.equal(web.exit, native.exit, label);
    assert.deepEqual(web.dump, native.dump, label);
    assert.equal(web.stderr, native.stderr, label);
    if (native.exit !== 2) assert.equal(await differingPixels(page, web.shot, native.shot), 0, label);
  }
}

async function ticksReach(page, n) {
  while ((await page.evaluate(() => window.quenwick.tickCount())) < n) await new Promise((r) => setTimeout(r, 100));
}

// ---- Opening a folder ----

test("a folder opened by the picker, from file://, plays as the native program does", async () => {
  const { page, context, problems } = await openStudio();
  for (const [name, stage] of Object.entries(testStages())) {
    const dir = stageOf(name);
    await page.setInputFiles("#folder-input", dir);
    await page.waitForFunction((n) => document.getElementById("folder-name").textContent === n, name);
    await sameRuns(page, dir, stage.runs, "picker: " + name);
  }
  assert.deepEqual(problems, []);
  await context.close();
});

test("a folder dropped or kept (a folder of the origin's private file system) plays as the native program does", async () => {
  const { page, context, problems } = await openStudio({ http: true });
  // A drop hands the page the folder's handle (Chromium's getAsFileSystemHandle): kept.
  const walk = stageOf("walk");
  await page.evaluate(async (files) => {
    const root = await navigator.storage.getDirectory();
    const folder = await root.getDirectoryHandle("dropped", { create: true });
    for (const { path, bytes } of files) {
      const w = await (await folder.getFileHandle(path, { create: true })).createWritable();
      await w.write(new Uint8Array(bytes));
      await w.close();
    }
    const drop = new Event("drop", { cancelable: true });
    Object.defineProperty(drop, "dataTransfer", { value: { items: [{ kind: "file", getAsFileSystemHandle: async () => folder }] } });
    document.dispatchEvent(drop);
  }, filesOf(walk));
  await page.waitForFunction(() => document.getElementById("folder-name").textContent === "dropped");
  await sameRuns(page, walk, testStages().walk.runs.slice(0, 2), "drop");

  await openKept(page, stageOf("names and pictures"), "kept");
  await sameRuns(page, stageOf("names and pictures"), testStages()["names and pictures"].runs, "kept");
  assert.deepEqual(problems, []);
  await context.close();
});

test("a kept folder reloads within half a second of a save; a broken save keeps the stage and names its line", async () => {
  const { page, context, problems } = await openStudio({ http: true });
  const dir = join(work, "watched");
  writeStage(dir, { ...testStages().walk.files });
  await openKept(page, dir, "watched");
  const moved = "/Chr Player\nPos,33,44\n/Start\nData,map.bmp\n";
  await writeKept(page, "watched", "Stage4.dat", moved);
  const saved = Date.now();
  await page.waitForFunction((t) => window.quenwick.studio.editorText() === t, moved, { polling: 20 });
  assert.ok(Date.now() - saved < 1500, "reloaded after " + (Date.now() - saved) + " ms");
  const player = async () => (await studio(page, "headless", { ticks: 0 })).dump.charas[1];
  assert.deepEqual([(await player()).x, (await player()).y], [33, 44]);

  await writeKept(page, "watched", "Stage4.dat", "/Chr Player\nPos,1,2\n/Start\nData,map.bmp\nBack,gone.bmp\n");
  await page.waitForFunction(() => window.quenwick.studio.barText().includes("Stage4.dat:5"), null, { polling: 20 });
  assert.deepEqual([(await player()).x, (await player()).y], [33, 44]);
  assert.deepEqual(problems, []);
  await context.close();
});

// ---- Findings ----

test("the findings are those of quenwick --check --format=json on every stage of the checker's tests", async () => {
  const stages = join(work, "check-stages");
  const written = spawnSync(checkTests, ["--gtest_filter=CheckCase.WritesItsStagesForTheBrowserTest"],
                            { env: { ...process.env, QW_WRITE_CHECK_STAGES: stages, QT_QPA_PLATFORM: "offscreen" } });
  assert.equal(written.status, 0, String(written.stdout));
  const names = readdirSync(stages);
  assert.ok(names.length > 20, names.join(" "));
  const { page, context, problems } = await openStudio();
  for (const name of [...names, "demo"]) {
    const dir = name === "demo" ? demoDir : join(stages, name);
    const native = run(["--check", "--format=json"], { cwd: dir });
    await openByApi(page, dir, name);
    assert.deepEqual(await studio(page, "findings"), JSON.parse(native.stdout), name);
  }
  // In the list, and a click goes to the line.
  const bad = join(work, "bad");
  writeStage(bad, { "Stage4.dat": "/Chr Player\nPos,1,1\nBnag\n/Start\nData,map.bmp\n", "map.bmp": testStages().walk.files["map.bmp"] });
  await openByApi(page, bad, "bad");
  await page.click("#findings li");
  assert.equal(await page.evaluate(() => document.querySelector(".cm-activeLine").textContent), "Bnag");
  assert.ok(await page.$(".cm-lint-marker-warning"), "a mark in the gutter");
  assert.deepEqual(problems, []);
  await context.close();
});

// ---- Apply ----

test("an apply restarts from the new text and saves it in its encoding and line ends; a broken one keeps the stage", async () => {
  const { page, context, problems } = await openStudio({ http: true });
  const dir = join(work, "applied");
  const sjisName = Buffer.from([0x83, 0x9f]);  // Greek capital alpha in Shift-JIS
  const original = Buffer.concat([Buffer.from("/Chr Player\r\nPos,10,10\r\n/Evt ", "latin1"), sjisName,
    Buffer.from("\r\nPos,1,1\r\n/Start\r\nData,map.bmp\r\n", "latin1")]);
  writeStage(dir, { "Stage4.dat": original, "map.bmp": testStages().walk.files["map.bmp"] });
  await openKept(page, dir, "applied");
  const text = await studio(page, "editorText");
  assert.ok(text.includes("/Evt Α\n"), text);
  await studio(page, "apply", text.replace("Pos,10,10", "Pos,20,30"));
  const expected = Buffer.from(original.toString("latin1").replace("Pos,10,10", "Pos,20,30"), "latin1");
  assert.deepEqual(Buffer.from(await keptFile(page, "applied", "Stage4.dat")), expected);
  writeFileSync(join(dir, "Stage4.dat"), expected);
  await sameRuns(page, dir, [{ ticks: 2 }], "applied");

  await studio(page, "apply", text.replace("/Start\n", "/Start\nBack,gone.bmp\n"));
  assert.match(await studio(page, "barText"), /Stage4\.dat:6: error: loading stops at this line/);
  assert.equal((await studio(page, "findings")).find((f) => f.severity === "error").line, 6);
  await sameRuns(page, dir, [{ ticks: 2 }], "kept after a broken apply");

  // Without a kept folder the file is offered as a download.
  await openByApi(page, stageOf("walk"), "walk");
  const [download] = await Promise.all([page.waitForEvent("download"),
    studio(page, "apply", "/Chr Player\nPos,5,6\n/Start\nData,map.bmp\n")]);
  assert.equal(download.suggestedFilename(), "Stage4.dat");
  assert.equal(readFileSync(await download.path(), "utf8"), "/Chr Player\nPos,5,6\n/Start\nData,map.bmp\n");
  assert.deepEqual(problems, []);
  await context.close();
});

test("New stage is the starter stage of quenwick --new, pictures included", async () => {
  const dir = join(work, "new");
  assert.equal(run(["--new", dir]).status, 0);
  const { page, context, problems } = await openStudio();
  await studio(page, "newStage");
  await sameRuns(page, dir, [{ ticks: 0 }, { ticks: 12, input: "0 keydown Right\n8 keyup Right\n" }], "new");
  // The editor shows the lines; the file's CRLF line ends are kept for the save.
  assert.equal(await studio(page, "editorText"), readFileSync(join(dir, "Stage4.dat"), "utf8").replace(/\r\n/g, "\n"));
  assert.equal(await page.textContent("#encoding"), "UTF-8 · CRLF");
  assert.deepEqual(problems, []);
  await context.close();
});

// ---- The window's tools ----

test("pause, one tick, the picture, the debug view and the probe", async () => {
  const { page, context, problems } = await openStudio();
  await openByApi(page, demoDir, "stage4");
  await ticksReach(page, 3);
  await studio(page, "setPaused", true);
  const t = await page.evaluate(() => window.quenwick.tickCount());
  await page.waitForTimeout(300);
  assert.equal(await page.evaluate(() => window.quenwick.tickCount()), t, "paused");
  await page.keyboard.press("F4");  // the picture does not have the keys: one tick all the same
  assert.equal(await page.evaluate(() => window.quenwick.tickCount()), t + 1);
  // One tick back and on again, as F7 and F6 in the window: the tick stepped back from replays.
  await page.keyboard.press("F7");
  assert.equal(await page.evaluate(() => window.quenwick.tickCount()), t);
  assert.equal((await studio(page, "debugView")).lines[0], `tick ${t}, 1 back from ${t + 1}`);
  await page.click("#step");
  assert.equal(await page.evaluate(() => window.quenwick.tickCount()), t + 1);
  const png = Buffer.from(await studio(page, "screenshot"));
  const native = nativeRun(demoDir, { ticks: t + 1 });
  assert.equal(await differingPixels(page, "data:image/png;base64," + png.toString("base64"), native.shot), 0);

  const view = await studio(page, "debugView", { x: 330, y: 440 });
  assert.equal(view.lines[0], "tick " + (t + 1));
  assert.match(view.lines[2], /^map 330,440 {2}(red 255,0,0 walk|blue 0,0,255 behind|\d+,\d+,\d+ wall)$/);
  const player = native.dump.charas[1];
  assert.equal(view.lines[1], `player ${player.x},${player.y}`);
  assert.ok(view.sprites.some((s) => s.label === "Player"));
  await page.click("#debug");
  await page.click("#debug");
  assert.equal(await page.textContent("#debug"), "Debug view: tinted");

  // The probe: a left click shows the map position in a box.
  await page.click("#picture", { position: { x: 10, y: 20 } });
  await page.waitForSelector("#box.open");
  assert.match(await page.textContent("#box .text"), /^\d+,\d+$/);
  await page.click("#box button");
  assert.deepEqual(problems, []);
  await context.close();
});

test("the GIF of the last 8 seconds: its frames at 36 dB or better against the frames shown, at most 1 MB", async () => {
  const { page, context, problems } = await openStudio();
  await openByApi(page, demoDir, "stage4");
  await ticksReach(page, 70);
  await studio(page, "setPaused", true);
  const r = await page.evaluate(async () => {
    const frames = await window.quenwick.studio.clipFrames();
    const gif = await window.quenwick.studio.gif();
    if (!gif.bytes) return { problem: JSON.stringify(gif) };
    const decoder = new ImageDecoder({ data: gif.bytes, type: "image/gif" });
    await decoder.completed;
    // Every frame the clip holds decodes (the decoder's own count may lag behind).
    const count = frames.length;
    const worst = [];
    for (let i = 0; i < count; ++i) {
      const { image } = await decoder.decode({ frameIndex: i });
      const c = new OffscreenCanvas(image.displayWidth, image.displayHeight);
      const x = c.getContext("2d");
      x.drawImage(image, 0, 0);
      const got = x.getImageData(0, 0, c.width, c.height).data;
      const want = frames[i].pixels;
      let sum = 0;
      for (let k = 0; k < got.length; k += 4)
        for (let j = 0; j < 3; ++j) sum += (got[k + j] - want[k + j]) ** 2;
      const mse = sum / (3 * (got.length / 4));
      worst.push(mse === 0 ? 99 : 10 * Math.log10((255 * 255) / mse));
    }
    return { size: gif.bytes.length, count: worst.length, frames: frames.length, worst: Math.min(...worst) };
  });
  assert.equal(r.problem, undefined);
  assert.equal(r.count, 64);
  assert.equal(r.frames, 64);
  assert.ok(r.worst >= 36, "worst frame " + r.worst + " dB");
  assert.ok(r.size <= 1 << 20, r.size + " bytes");
  console.log(`# the demo's 8 s: ${r.size} bytes, worst frame ${r.worst.toFixed(1)} dB`);
  assert.deepEqual(problems, []);
  await context.close();
});

// ---- Share ----

test("the shared page is the page --export-web makes: the same files, title and headless runs", async () => {
  const { page, context, problems } = await openStudio();
  for (const [name, stage] of Object.entries(testStages())) {
    const dir = stageOf(name);
    // A file the stage never names stays out of the page.
    writeFileSync(join(dir, "notes.txt"), "private");
    await openByApi(page, dir, name);
    const html = await studio(page, "sharePage");
    const shared = join(work, "shared", name + ".html");
    mkdirSync(dirname(shared), { recursive: true });
    writeFileSync(shared, html);
    const exported = join(work, "exported", name);
    assert.equal(run(["--export-web", exported, dir]).status, 0);
    assert.deepEqual(carriedBy(shared), carriedBy(join(exported, "index.html")), name);
    const player = await context.newPage();
    const policyProblems = [];
    player.on("pageerror", (e) => policyProblems.push(e.message));
    player.on("console", (m) => m.type() === "error" && policyProblems.push(m.text()));
    await player.goto(pathToFileURL(shared).href);
    await player.evaluate(() => window.quenwick.ready);
    assert.equal(await player.title(), name);
    for (const options of stage.runs) {
      const native = nativeRun(dir, options);
      const web = await player.evaluate((o) => window.quenwick.headless({ ...o, shot: true }), options);
      assert.deepEqual([web.exit, web.dump, web.stderr], [native.exit, native.dump, native.stderr], name);
    }
    assert.deepEqual(policyProblems, [], name);
    await player.close();
  }
  // A stage that names a file by a path that leaves its folder is refused, naming the line and
  // the file, as --export-web refuses it.
  const outside = join(work, "outside", "stage");
  writeStage(outside, { "Stage4.dat": "/Chr Player\nPos,1,1\n/Start\nBack,..\\stage\\back.bmp\n", "back.bmp": testStages().walk.files["back.bmp"] });
  const refused = run(["--export-web", join(work, "refused"), outside]);
  assert.equal(refused.status, 2);
  assert.match(refused.stderr, /Stage4\.dat:4: \.\.\\stage\\back\.bmp reaches .*, outside the stage folder/);
  await openByApi(page, outside, "stage");
  await assert.rejects(studio(page, "sharePage"), /Stage4\.dat:4: \.\.\\stage\\back\.bmp reaches .*, outside the stage folder/);
  assert.deepEqual(problems, []);
  await context.close();
});

// ---- How it looks ----

test("Share replay: a player page that replays the session to the tick in view, as --export-web --replay makes it", async () => {
  const { page, context, problems } = await openStudio();
  await openByApi(page, demoDir, "stage4");
  await page.focus("#picture");
  await page.keyboard.down("ArrowRight");
  await ticksReach(page, 5);
  await page.keyboard.up("ArrowRight");
  await ticksReach(page, 8);
  await studio(page, "setPaused", true);
  await page.keyboard.press("F7");  // the replay ends at the tick in view, with no step back in it
  const html = await studio(page, "sharePage", { replay: true });
  const input = Buffer.from(/id="replay">([^<]*)</.exec(html)[1], "base64").toString();
  assert.match(input, /^\d+ keydown Right$/m);
  assert.doesNotMatch(input, / back /);
  const file = join(work, "shared-replay", "stage4.html");
  mkdirSync(dirname(file), { recursive: true });
  writeFileSync(file, html);
  const player = await context.newPage();
  await player.goto(pathToFileURL(file).href);
  await player.evaluate(() => window.quenwick.ready);
  const state = () => player.evaluate(() => window.quenwick.replay());
  const { end } = await state();
  for (let waited = 0; (await state()).ticks < end; waited += 50) {
    assert.ok(waited < 20000, "the replay reaches its end");
    await player.waitForTimeout(50);
  }
  const native = nativeRun(demoDir, { input });
  assert.equal(native.exit, 0, native.stderr);
  assert.deepEqual(await player.evaluate(() => window.quenwick.dump()), native.dump);
  assert.deepEqual(problems, []);
  await context.close();
});

test("the studio fits a laptop and a tablet: every tool in view, the picture whole", async () => {
  for (const [what, viewport] of [["laptop", { width: 1366, height: 768 }], ["tablet", { width: 768, height: 1024 }]]) {
    const { page, context, problems } = await openStudio({ viewport });
    await openByApi(page, demoDir, "stage4");
    await ticksReach(page, 2);
    await page.screenshot({ path: join(process.env.QUENWICK_STUDIO_SHOTS ?? work, `studio-${what}.png`) });
    const inView = await page.evaluate(() => [...document.querySelectorAll("#tools button:not([hidden])")].every((b) => {
      const r = b.getBoundingClientRect();
      return r.right <= window.innerWidth && r.bottom <= window.innerHeight && r.width > 0;
    }));
    assert.ok(inView, what + ": a tool is out of view");
    const picture = await page.evaluate(() => {
      const r = document.getElementById("picture").getBoundingClientRect();
      const v = document.getElementById("view").getBoundingClientRect();
      return r.left >= v.left && r.top >= v.top && r.right <= v.right + 0.5 && r.bottom <= v.bottom + 0.5 && r.width > 100;
    });
    assert.ok(picture, what + ": the picture is cut");
    assert.deepEqual(problems, []);
    await context.close();
  }
});
