// What the browser tests share: Chromium's place and flags, stage folders written from tables,
// the native program's runs to compare with, pictures compared pixel for pixel, and the files a
// player page carries.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { gunzipSync } from "node:zlib";

export const CHROMIUM = process.env.QUENWICK_CHROMIUM || "/usr/bin/chromium";
// As root, in a machine without network: no sandbox, and none of Chromium's own connections.
export const CHROMIUM_ARGS = ["--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
  "--disable-background-networking", "--disable-component-update", "--disable-sync"];

// A new page of context whose script errors and policy violations are kept in problems, which a
// test expects to stay empty.
export async function watchedPage(context) {
  const page = await context.newPage();
  const problems = [];
  page.on("pageerror", (e) => problems.push(e.message));
  await page.exposeFunction("quenwickTestViolation", (what) => problems.push("policy: " + what));
  await page.addInitScript(() => document.addEventListener("securitypolicyviolation",
    (e) => window.quenwickTestViolation(`${e.violatedDirective} ${e.blockedURI}`)));
  return { page, problems };
}

export function writeStage(dir, files) {
  mkdirSync(dir, { recursive: true });
  for (const [name, content] of Object.entries(files)) writeFileSync(join(dir, name), content);
}

// The program's runs: run(args, options) as a user runs it, and nativeRun(stageDir, options),
// the headless run that the page's test interface describes. work: a folder for the shot.
export function programRunner(quenwick, work) {
  function run(args, options = {}) {
    const r = spawnSync(quenwick, args, { encoding: "buffer", env: { ...process.env, QT_QPA_PLATFORM: "offscreen" }, ...options });
    return { status: r.status, stdout: r.stdout.toString("utf8"), stderr: r.stderr.toString("utf8") };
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
  return { run, nativeRun };
}

// Pixels of two PNG images (data URLs or base64) compared in the page: the number that differ.
export async function differingPixels(page, a, b) {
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

// The stage files a page carries, decoded from its archive: name -> bytes (a folder: null).
export function carriedBy(pageFile) {
  const html = readFileSync(pageFile, "utf8");
  const data = /<script type="application\/octet-stream" id="stage-files">([^<]*)<\/script>/.exec(html)[1];
  const archive = gunzipSync(Buffer.from(data.trim(), "base64"));
  assert.equal(archive.subarray(0, 4).toString("latin1"), "QWS1");
  const files = new Map();
  for (let at = 4; at < archive.length;) {
    const nameLength = archive.readUInt32LE(at);
    const name = archive.subarray(at + 4, at + 4 + nameLength).toString("utf8");
    at += 4 + nameLength;
    const size = archive.readUInt32LE(at);
    files.set(name, name.endsWith("/") ? null : Buffer.from(archive.subarray(at + 4, at + 4 + size)));
    at += 4 + size;
  }
  return files;
}
