// The web page against the native program, in one run of this script: the tick of bench_tick's
// busy stage (500 animated 64 x 64 sprites on a 640 x 480 keyed background), the time the
// exported demo page takes to its first frame in headless Chromium from file:// against the
// native window's first paint (under Xvfb), the page's weight against the demo folder, and the
// cost of a frame of a 4096 x 4096 map in the page (the engine's step in its worker: the tick and
// what changed of the picture; then the page's drawing of it); and the studio: its weight, its
// start with the demo folder against the demo page's, and an apply of an edit.
//
//   node bench/web_bench.mjs build/quenwick [ROUNDS]     (after npm ci --prefix tests/web)
import { execSync, spawnSync } from "node:child_process";
import { mkdtempSync, mkdirSync, writeFileSync, statSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { gzipSync } from "node:zlib";
import { tmpdir } from "node:os";
import { join, resolve, dirname } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { bmp24 } from "../tests/web/bitmaps.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const { chromium } = await import(pathToFileURL(join(here, "..", "tests", "web", "node_modules", "playwright-core", "index.mjs")).href);
const quenwick = resolve(process.argv[2] ?? "build/quenwick");
const rounds = Number(process.argv[3] ?? 5);
const work = mkdtempSync(join(tmpdir(), "quenwick-webbench-"));
const demo = join(here, "..", "examples", "stage4");

// bench_tick's stage: the same background, sheet, map and 500 characters (colours as 0xRRGGBB).
function writeBusyStage(dir) {
  const W = 640, H = 480, CELL = 64, N = 500, YELLOW = 0xffff00;
  mkdirSync(dir, { recursive: true });
  writeFileSync(join(dir, "bg.bmp"), bmp24(W, H, (x, y) => {
    const sky = y < 150, cx = (x % 80) - 40, cy = (y % 80) - 40;
    return sky || (cx * cx + cy * cy < 24 * 24) ? YELLOW : 0x206020 + (x & 31);
  }));
  const sheet = bmp24(CELL * 4, CELL, (x, y) => {
    const cx = (x % CELL) - 32, cy = y - 32;
    return cx * cx + cy * cy < 28 * 28 ? 0xc05030 + Math.floor(x / CELL) * 0x100000 : YELLOW;
  });
  writeFileSync(join(dir, "spr.bmp"), sheet);
  writeFileSync(join(dir, "hero.bmp"), sheet);
  writeFileSync(join(dir, "map.bmp"), bmp24(W, H, () => 0xff0000));
  let s = "/Chr Player\nImage,hero.bmp,64,64\nPos,320,240\nMotion,0,1,2,3\nRadius,10\n";
  for (let i = 0; i < N; ++i)
    s += `/Chr C${i}\nImage,spr.bmp,64,64\nPos,${((i * 97) % (W + 64)) - 32},${((i * 53) % (H + 64)) - 32}\nMotion,0,1,2,3\n`;
  writeFileSync(join(dir, "Stage4.dat"), s + "/Start\nBack,bg.bmp\nData,map.bmp\n");
}

const stats = (v) => {
  const s = [...v].sort((a, b) => a - b);
  return { min: s[0], median: s[Math.floor(s.length / 2)], max: s[s.length - 1] };
};
const fmt = (x) => x.toFixed(3);
const show = (name, v, unit = "") => {
  const s = stats(v);
  console.log(`${name}: median ${fmt(s.median)}${unit} (min ${fmt(s.min)} .. max ${fmt(s.max)}, ${v.length} rounds)`);
  return s;
};
const wall = (args, opts) => {
  const t0 = process.hrtime.bigint();
  const r = spawnSync(quenwick, args, { stdio: "ignore", ...opts });
  if (r.status !== 0) throw new Error(`quenwick ${args.join(" ")} exited ${r.status}`);
  return Number(process.hrtime.bigint() - t0) / 1e6;
};

// A 4096 x 4096 map with a few animated sprites far apart.
function writeBigStage(dir) {
  const S = 4096, CELL = 64, YELLOW = 0xffff00;
  mkdirSync(dir, { recursive: true });
  writeFileSync(join(dir, "bg.bmp"), bmp24(S, S, (x, y) => ((x >> 5) + (y >> 5)) % 7 === 0 ? YELLOW : 0x206020 + ((x ^ y) & 63)));
  writeFileSync(join(dir, "map.bmp"), bmp24(S, S, () => 0xff0000));
  writeFileSync(join(dir, "spr.bmp"), bmp24(CELL * 4, CELL, (x, y) => {
    const cx = (x % CELL) - 32, cy = y - 32;
    return cx * cx + cy * cy < 28 * 28 ? 0xc05030 + Math.floor(x / CELL) * 0x100000 : YELLOW;
  }));
  let s = "/Chr Player\nImage,spr.bmp,64,64\nPos,2000,2000\nMotion,0,1,2,3\n";
  for (let i = 0; i < 8; ++i) s += `/Chr C${i}\nImage,spr.bmp,64,64\nPos,${300 + i * 450},${500 + i * 400}\nMotion,0,1,2,3\n`;
  writeFileSync(join(dir, "Stage4.dat"), s + "/Start\nBack,bg.bmp\nData,map.bmp\n");
}

console.log(`CPU: ${execSync("lscpu").toString().match(/Model name:\s*(.*)/)?.[1] ?? "?"}, ${execSync("nproc").toString().trim()} cores`);

// Enough ticks that a process start's jitter (tens of ms) stays small beside the ticking itself.
const TICKS = 2000;
const busy = join(work, "busy");
writeBusyStage(busy);
const exportPage = (stage, out) => {
  const r = spawnSync(quenwick, ["--export-web", out, stage], { encoding: "utf8" });
  if (r.status !== 0) throw new Error(r.stderr);
  return pathToFileURL(join(out, "index.html")).href;
};
const busyPage = exportPage(busy, join(work, "busy-page"));
const demoPage = exportPage(demo, join(work, "demo-page"));

const browser = await chromium.launch({ executablePath: "/usr/bin/chromium",
  args: ["--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
         "--disable-component-update", "--disable-sync"] });
const page = await browser.newPage();
await page.goto(busyPage);
await page.waitForFunction(() => !document.getElementById("picture").hidden);

// The tick: a run of TICKS periods less a run of none (the load), per period; page and native
// rounds interleaved.
const nativeTick = [], pageTick = [], ratio = [];
for (let r = 0; r < rounds; ++r) {
  const n = (wall(["--headless", "--ticks", String(TICKS)], { cwd: busy }) - wall(["--headless"], { cwd: busy })) / TICKS;
  const p = await page.evaluate(async (ticks) => {
    const time = async (t) => { const t0 = performance.now(); await window.quenwick.headless({ ticks: t }); return performance.now() - t0; };
    return ((await time(ticks)) - (await time(0))) / ticks;
  }, TICKS);
  nativeTick.push(n * 1000);
  pageTick.push(p * 1000);
  ratio.push(p / n);
}
show("native tick, 500 sprites", nativeTick, " us");
show("page tick, 500 sprites", pageTick, " us");
show("page tick / native tick", ratio);

// Start-up: the page to its first frame, the native window to its first paint.
const display = ":" + (90 + Math.floor(Math.random() * 100));
const xvfb = spawnSync("sh", ["-c", `Xvfb ${display} -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 & echo $!`], { encoding: "utf8" });
await new Promise((r) => setTimeout(r, 1000));
const nativeOpen = [], pageOpen = [], openRatio = [];
for (let r = 0; r < rounds; ++r) {
  const n = wall([demo], { env: { ...process.env, DISPLAY: display, QUENWICK_QUIT_AFTER_FIRST_FRAME: "paint" } });
  const fresh = await browser.newPage();
  await fresh.goto(demoPage);
  await fresh.waitForFunction(() => performance.getEntriesByName("quenwick-first-frame").length > 0);
  const p = await fresh.evaluate(() => performance.getEntriesByName("quenwick-first-frame")[0].startTime);
  await fresh.close();
  nativeOpen.push(n);
  pageOpen.push(p);
  openRatio.push(p / n);
}
spawnSync("kill", [xvfb.stdout.trim()]);
show("native window to its first paint", nativeOpen, " ms");
show("page to its first frame", pageOpen, " ms");
show("page start / native start", openRatio);

const folderBytes = (dir) => readdirSync(dir, { withFileTypes: true }).reduce(
  (sum, e) => sum + (e.isDirectory() ? folderBytes(join(dir, e.name)) : statSync(join(dir, e.name)).size), 0);
const pageBytes = statSync(join(work, "demo-page", "index.html")).size;
const demoBytes = folderBytes(demo);
console.log(`demo page ${pageBytes} bytes, demo folder ${demoBytes} bytes: ${fmt(pageBytes / demoBytes)}x`);

// A frame of a 4096 x 4096 map: the page plays it for two seconds a round; each round gives the
// medians of its frames.
const big = join(work, "big");
writeBigStage(big);
const bigPage = await browser.newPage({ viewport: { width: 1024, height: 768 } });
await bigPage.goto(exportPage(big, join(work, "big-page")));
await bigPage.waitForFunction(() => !document.getElementById("picture").hidden, null, { timeout: 300_000 });
const step = [], drawn = [], frame = [];
for (let r = 0; r < rounds; ++r) {
  await bigPage.evaluate(() => window.quenwick.frameTimes());
  await bigPage.waitForTimeout(2000);
  const times = await bigPage.evaluate(() => window.quenwick.frameTimes());
  step.push(stats(times.map((t) => t.tick)).median);
  drawn.push(stats(times.map((t) => t.draw)).median);
  frame.push(stats(times.map((t) => t.tick + t.draw)).median);
}
show("4096 x 4096: the engine's step (tick, changes)", step, " ms");
show("4096 x 4096: the page's drawing", drawn, " ms");
show("4096 x 4096: a frame in all", frame, " ms");
await bigPage.close();

// The studio: its file's weight; opening the demo folder to its first frame (the page ready, then
// the folder picked to its first frame) against the exported demo page's first frame, in
// interleaved rounds; an apply of an edited Stage4.dat to the new first frame, findings shown.
const studioFile = join(dirname(quenwick), "web", "studio.html");
const studioBytes = statSync(studioFile).size;
console.log(`studio.html ${studioBytes} bytes (${fmt(studioBytes / (1 << 20))} MiB; at most 2 MiB)`);
const gz = (f) => gzipSync(readFileSync(join(dirname(quenwick), "web", f)), { level: 9 }).length;
const toolsBytes = Math.ceil((gz("quenwick-studio-engine.wasm") - gz("quenwick-engine.wasm")) / 3) * 4;
console.log(`the player engine with the authoring tools added would make the demo page ${pageBytes + toolsBytes} bytes: ` +
            `${fmt((pageBytes + toolsBytes) / demoBytes)}x the demo folder (at most 0.4)`);
const studioOpen = [], exportedOpen = [], studioRatio = [], applyMs = [];
const demoText = readFileSync(join(demo, "Stage4.dat"), "utf8");
for (let r = 0; r < rounds; ++r) {
  const exported = await browser.newPage();
  await exported.goto(demoPage);
  await exported.waitForFunction(() => performance.getEntriesByName("quenwick-first-frame").length > 0);
  const e = await exported.evaluate(() => performance.getEntriesByName("quenwick-first-frame")[0].startTime);
  await exported.close();
  const studio = await browser.newPage({ viewport: { width: 1366, height: 768 } });
  await studio.goto(pathToFileURL(studioFile).href);
  await studio.evaluate(() => window.quenwick.ready);
  await studio.setInputFiles("#folder-input", demo);
  await studio.waitForFunction(() => performance.getEntriesByName("quenwick-first-frame").length > 0);
  const s = await studio.evaluate(() => {
    const at = (name) => performance.getEntriesByName(name)[0].startTime;
    return at("quenwick-studio-ready") + at("quenwick-first-frame") - at("quenwick-studio-picked");
  });
  studioOpen.push(s);
  exportedOpen.push(e);
  studioRatio.push(s / e);
  for (let k = 0; k < 5; ++k) {
    const text = demoText.replace("Pos,330,440", `Pos,${330 + k},440`);
    applyMs.push(await studio.evaluate(async (t) => {
      const t0 = performance.now();
      await window.quenwick.studio.apply(t);
      return performance.now() - t0;
    }, text));
  }
  await studio.close();
}
show("exported demo page to its first frame", exportedOpen, " ms");
show("studio: ready, then the demo folder to its first frame", studioOpen, " ms");
show("studio open / exported page", studioRatio);
show("studio: apply an edit of the demo to the new first frame, findings shown", applyMs, " ms");
await browser.close();
rmSync(work, { recursive: true, force: true });
