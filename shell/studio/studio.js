// The studio's page: a stage folder opened (picker, drop, or a folder the browser lets the page
// keep and watch), its Stage4.dat edited in CodeMirror, the checker's findings by line, the stage
// played in the studio's engine (a worker, as in the player page) with the window's tools, and
// the stage's player page made for sharing. Nothing is sent anywhere: every file stays here.
import { EditorState } from "@codemirror/state";
import { EditorView, keymap, lineNumbers, highlightActiveLine, highlightActiveLineGutter, drawSelection } from "@codemirror/view";
import { defaultKeymap, history, historyKeymap } from "@codemirror/commands";
import { searchKeymap, highlightSelectionMatches } from "@codemirror/search";
import { lintGutter, setDiagnostics } from "@codemirror/lint";

// Bounds of what a folder may bring in: more is refused with a message, never read.
const MAX_FOLDER_BYTES = 256 * 1024 * 1024;
const MAX_FOLDER_FILES = 10000;
// A kept folder is looked at this often for saved changes (the browser sends no events).
const WATCH_MS = 250;
const PERIOD_MS = 125;
const LONG_PRESS_MS = 500;
const SCALE_MAX = 8;
// The studio's keys where the browser keeps the window's (F5, F6, F12) for itself.
const KEYS = { debug: "F3", pause: "F8", step: "F4", back: "F7", gif: "F9", shot: "F2" };
// Keys that, paused, are the studio's time and never reach the game (as F6 and F7 in the window).
const timeKey = (key) => key === KEYS.step || key === KEYS.back;

const $ = (id) => document.getElementById(id);
const canvas = $("picture");
const context = canvas.getContext("2d");
const overlayCanvas = $("marks");
const marks = overlayCanvas.getContext("2d");

// ---- The worker: the studio's engine with the player page's worker script ----

// QuenwickPage: the page-side code the studio shares with the player page (shell/web/
// page-common.js), which comes before this script in the studio's page.
/* global QuenwickPage */
const { worker, send, call } = QuenwickPage.startWorker("engine-worker", (m) => {
  switch (m.type) {
    case "frame":
      drawFrame(m);
      break;
    case "ready":
      menuCaption = m.menu;
      break;
    case "box":
      showBox(m);
      break;
    case "bar":
      showBar(m.text);
      break;
    case "failed":
      failed(m.message);
      break;
  }
});
$("engine-worker").remove();
const streamBytes = (stream) => new Response(stream).arrayBuffer().then((b) => new Uint8Array(b));
const gunzip = (bytes) => streamBytes(new Blob([bytes]).stream().pipeThrough(new DecompressionStream("gzip")));
const gzip = (bytes) => streamBytes(new Blob([bytes]).stream().pipeThrough(new CompressionStream("gzip")));
function takeData(id) {
  const element = $(id);
  const bytes = QuenwickPage.decodeBase64(element.textContent.trim());
  element.remove();
  return bytes;
}
// What a player page is made of, carried here for Share: its template, its engine's script
// (both gzip-compressed) and its engine, as the page carries it (gzip-compressed).
const player = { template: takeData("player-page"), engineJs: takeData("player-engine"), wasmGzip: takeData("player-wasm") };

let engineReady;
const ready = new Promise((resolve, reject) => { engineReady = { resolve, reject }; });
gunzip(takeData("engine-wasm")).then((bytes) => WebAssembly.compile(bytes))
  .then((module) => {
    send({ type: "engine", data: module });
    send({ type: "stage", data: null });  // no stage yet: the author opens one
    performance.mark("quenwick-studio-ready");  // for the start-up benchmark
    engineReady.resolve();
  },
        (error) => failed(String(error.message ?? error)));
worker.onerror = (event) => failed(event.message);

function failed(message) {
  notice("The studio cannot start here: " + message, true);
  engineReady.reject(new Error(message));
}

// ---- The stage folder ----

// The open folder: its name, its files by path ("/" between folders), where they came from.
const folder = { name: "", files: new Map(), kept: null, stageFile: "", utf8: true, crlf: false, stamps: new Map() };
let lastGoodText = null;

const hidden = (path) => path.split("/").some((part) => part.startsWith("."));

// Files of a File list (a picker's or a drop's), paths relative to the folder picked.
async function readFileList(list, stripFirst) {
  const entries = [];
  let total = 0;
  for (const { file, path } of list) {
    const relative = stripFirst ? path.substring(path.indexOf("/") + 1) : path;
    if (!relative || hidden(relative)) continue;
    total += file.size;
    if (entries.length >= MAX_FOLDER_FILES || total > MAX_FOLDER_BYTES)
      throw new Error("the folder holds more than " + MAX_FOLDER_FILES + " files or " + (MAX_FOLDER_BYTES >> 20) + " MiB: open the stage's own folder");
    entries.push({ file, path: relative });
  }
  return Promise.all(entries.map(async ({ file, path }) => ({ path, bytes: new Uint8Array(await file.arrayBuffer()),
                                                              stamp: file.lastModified + ":" + file.size })));
}

// The files of a folder the browser lets the page keep (File System Access), with their handles.
async function walkKept(dir, prefix = "", out = []) {
  for await (const [name, handle] of dir.entries()) {
    if (name.startsWith(".")) continue;
    const path = prefix + name;
    if (handle.kind === "directory") await walkKept(handle, path + "/", out);
    else out.push({ path, handle });
    if (out.length > MAX_FOLDER_FILES) throw new Error("the folder holds more than " + MAX_FOLDER_FILES + " files: open the stage's own folder");
  }
  return out;
}

async function readKept(dir) {
  const listed = await walkKept(dir);
  const files = await Promise.all(listed.map(async ({ path, handle }) => ({ path, handle, file: await handle.getFile() })));
  if (files.reduce((n, f) => n + f.file.size, 0) > MAX_FOLDER_BYTES)
    throw new Error("the folder holds more than " + (MAX_FOLDER_BYTES >> 20) + " MiB: open the stage's own folder");
  return Promise.all(files.map(async ({ path, handle, file }) => ({ path, handle, bytes: new Uint8Array(await file.arrayBuffer()),
                                                                   stamp: file.lastModified + ":" + file.size })));
}

// Opens the files as the stage folder called name; kept: the folder's handle where the browser
// lets the page keep it (watched, and saved into). Resolves when the stage is open.
async function openFolder(files, name, kept = null) {
  performance.mark("quenwick-studio-open");  // for the benchmark
  await ready;
  stopWatch();
  folder.name = name;
  folder.kept = kept;
  folder.files = new Map(files.map((f) => [f.path, f]));
  const r = await load(false);
  await showStageFile();
  lastGoodText = r.started ? editorText() : null;
  markEdited();
  document.title = name + " · Quenwick studio";
  $("folder-name").textContent = name;
  $("reload").hidden = kept !== null || !$("reload").dataset.canPick;
  $("welcome").hidden = true;
  if (kept) startWatch();
  performance.mark("quenwick-first-frame");
  return r;
}

// The folder's files loaded into the engine; reload: a trial that fails keeps the running stage.
async function load(reload) {
  const files = [...folder.files.values()].map(({ path, bytes }) => ({ path, bytes }));
  const r = await call("load", { files, reload });
  folder.stageFile = r.stageFile;
  // A new game keeps the pause, as a restart in the window does.
  if (r.started) {
    closeBox();
    showBar("");
  }
  showFindings(r.findings);
  if (!r.started) {
    const error = r.findings.find((f) => f.severity === "error");
    showBar(formatFinding(error) + "  (the stage that runs is kept)");
  }
  return r;
}

// Stage4.dat in the editor, as the engine decodes it (UTF-8, else Shift-JIS), line ends noted.
async function showStageFile() {
  const file = folder.files.get(folder.stageFile);
  let text = "";
  if (file) {
    const decoded = await call("decodeText", file.bytes);
    text = decoded.text;
    folder.utf8 = decoded.utf8;
  } else {
    folder.utf8 = true;
  }
  folder.crlf = file ? text.includes("\r\n") : false;
  setEditorText(text.replace(/\r\n/g, "\n"));
  $("file-name").textContent = folder.stageFile || "Stage4.dat (none yet: Apply writes it)";
  $("encoding").textContent = (folder.utf8 ? "UTF-8" : "Shift-JIS") + " · " + (folder.crlf ? "CRLF" : "LF");
  showFindings(findings);
}

// The editor's text as the file's bytes: its encoding and line ends kept. Throws naming the
// line of a character that Shift-JIS lacks.
async function stageBytes(text) {
  const withEnds = folder.crlf ? text.replace(/\n/g, "\r\n") : text;
  if (folder.utf8) return new TextEncoder().encode(withEnds);
  const r = await call("encodeCp932", withEnds);
  if (r.bytes) return r.bytes;
  const line = withEnds.substring(0, r.unencodable).split("\n").length;
  throw new Error(stagePath() + ":" + line + ": Shift-JIS has no \"" + String.fromCodePoint(withEnds.codePointAt(r.unencodable)) +
                  "\": the file is kept as it was");
}

const stagePath = () => folder.stageFile || "Stage4.dat";

// Apply: the edited text becomes Stage4.dat, the stage restarts from it (a failing load keeps the
// running stage and names its line), and the file is saved into the folder where the browser
// allows it, else offered as a download. Resolves when the new first frame is shown.
async function apply(text = editorText()) {
  if (text !== editorText()) editor.dispatch({ changes: { from: 0, to: editor.state.doc.length, insert: text } });
  let bytes;
  try {
    bytes = await stageBytes(text);
  } catch (error) {
    showBar(error.message);
    return { started: false };
  }
  const path = stagePath();
  const previous = folder.files.get(path);
  folder.files.set(path, { ...previous, path, bytes });
  const r = await load(true);
  if (r.started) lastGoodText = text;
  markEdited();
  await save(path, bytes);
  return r;
}

async function save(path, bytes) {
  const file = folder.files.get(path);
  if (folder.kept) {
    try {
      let handle = file.handle;
      if (!handle) {
        let dir = folder.kept;
        const parts = path.split("/");
        for (const part of parts.slice(0, -1)) dir = await dir.getDirectoryHandle(part, { create: true });
        handle = await dir.getFileHandle(parts[parts.length - 1], { create: true });
        file.handle = handle;
      }
      const writable = await handle.createWritable();
      await writable.write(bytes);
      await writable.close();
      const saved = await handle.getFile();
      file.stamp = saved.lastModified + ":" + saved.size;
      folder.stamps.set(path, file.stamp);
      notice("Saved " + path);
      return;
    } catch (error) {
      notice("Cannot save " + path + " into the folder (" + error.message + "): downloaded instead", true);
    }
  }
  download(new Blob([bytes]), path.substring(path.lastIndexOf("/") + 1));
}

function download(blob, name) {
  const a = document.createElement("a");
  a.href = URL.createObjectURL(blob);
  a.download = name;
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(a.href), 10000);
}

// ---- Watching a kept folder: its files' times polled, a reload after a save ----

let watchTimer = 0;
let watching = false;
function startWatch() {
  folder.stamps = new Map([...folder.files.values()].map((f) => [f.path, f.stamp]));
  watchTimer = setTimeout(poll, WATCH_MS);
}
function stopWatch() {
  clearTimeout(watchTimer);
  watchTimer = 0;
}
async function poll() {
  if (!folder.kept || watching) return;
  watching = true;
  const dir = folder.kept;
  try {
    const listed = await walkKept(dir);
    const now = new Map();
    const changed = [];
    for (const { path, handle } of listed) {
      const file = await handle.getFile();
      const stamp = file.lastModified + ":" + file.size;
      now.set(path, stamp);
      if (folder.stamps.get(path) !== stamp) changed.push({ path, handle, file, stamp });
    }
    const gone = [...folder.stamps.keys()].filter((path) => !now.has(path));
    if (dir === folder.kept && (changed.length > 0 || gone.length > 0)) {
      for (const { path, handle, file, stamp } of changed)
        folder.files.set(path, { path, handle, bytes: new Uint8Array(await file.arrayBuffer()), stamp });
      for (const path of gone) folder.files.delete(path);
      folder.stamps = now;
      const stageChanged = changed.some((f) => f.path === folder.stageFile) || gone.includes(folder.stageFile);
      const r = await load(true);
      if (stageChanged || folder.stageFile !== r.stageFile) await showStageFile();
      if (r.started) lastGoodText = editorText();
      notice(r.started ? "Reloaded after a save" : "The saved stage does not load: the one that runs is kept", !r.started);
    }
  } catch (error) {
    notice("Cannot read the folder: " + error.message, true);
  } finally {
    watching = false;
    if (folder.kept === dir) watchTimer = setTimeout(poll, WATCH_MS);
  }
}

// ---- Findings ----

let findings = [];
const formatFinding = (f) => f.path + (f.line ? ":" + f.line : "") + ": " + f.severity + ": " + f.text;

function showFindings(list) {
  findings = list;
  const ul = $("findings");
  ul.textContent = "";
  for (const f of list) {
    const li = document.createElement("li");
    li.className = f.severity;
    li.tabIndex = 0;
    const where = document.createElement("span");
    where.className = "where";
    where.textContent = f.line ? "line " + f.line : "the file";
    li.append(where, " ", f.text);
    if (f.suggestion) {
      const s = document.createElement("code");
      s.textContent = f.suggestion;
      li.append(" → ", s);
    }
    li.title = formatFinding(f);
    const go = () => f.line && goToLine(f.line, f.column);
    li.addEventListener("click", go);
    li.addEventListener("keydown", (event) => event.key === "Enter" && go());
    ul.append(li);
  }
  $("findings-count").textContent = list.length === 0 ? "No findings" : list.length + (list.length === 1 ? " finding" : " findings");
  const doc = editor.state.doc;
  const diagnostics = list.map((f) => {
    const line = doc.line(Math.min(Math.max(f.line ?? 1, 1), doc.lines));
    return { from: line.from, to: line.to, severity: f.severity, message: f.text };
  });
  editor.dispatch(setDiagnostics(editor.state, diagnostics));
}

function goToLine(line, column) {
  const doc = editor.state.doc;
  const l = doc.line(Math.min(Math.max(line, 1), doc.lines));
  const at = Math.min(l.from + Math.max((column ?? 1) - 1, 0), l.to);
  editor.dispatch({ selection: { anchor: at }, effects: EditorView.scrollIntoView(at, { y: "center" }) });
  editor.focus();
}

// Text that names PATH:LINE (an error box's details, the bar): a click goes to the line.
function linkLines(element, text) {
  element.textContent = "";
  const pattern = /([^\s:]+\.dat):(\d+)/gi;
  let at = 0;
  for (const m of text.matchAll(pattern)) {
    element.append(text.substring(at, m.index));
    const a = document.createElement("a");
    a.href = "#";
    a.textContent = m[0];
    a.addEventListener("click", (event) => {
      event.preventDefault();
      closeBox();
      goToLine(Number(m[2]));
    });
    element.append(a);
    at = m.index + m[0].length;
  }
  element.append(text.substring(at));
}

// ---- The editor ----

const applyKeys = [
  { key: "Mod-s", run: () => { apply(); return true; }, preventDefault: true },
  { key: "Mod-Enter", run: () => { apply(); return true; }, preventDefault: true },
];
const extensions = [lineNumbers(), highlightActiveLineGutter(), history(), drawSelection(), highlightActiveLine(),
                    highlightSelectionMatches(), lintGutter(), EditorView.lineWrapping,
                    keymap.of([...applyKeys, ...searchKeymap, ...historyKeymap, ...defaultKeymap]),
                    EditorView.updateListener.of((u) => u.docChanged && markEdited())];
const editor = new EditorView({ parent: $("editor"), state: EditorState.create({ doc: "", extensions }) });
const editorText = () => editor.state.doc.toString();
// A file's text, with an undo history of its own.
function setEditorText(text) {
  editor.setState(EditorState.create({ doc: text, extensions }));
  markEdited();
}
function markEdited() {
  $("apply").classList.toggle("edited", editorText() !== lastGoodText);
}

// ---- The picture ----

let scale = 0;  // a whole number; 0: the largest that fits
function drawFrame(m) {
  if (QuenwickPage.drawRects(canvas, context, m).resized) fit();
  if (debugMode !== 0) drawDebug();
}

// The largest whole number of device pixels a map pixel that fits the view; where not even one
// fits (a small screen), the largest size that fits, still drawn with the nearest pixel.
function fitScale() {
  const room = $("view");
  const dpr = window.devicePixelRatio || 1;
  const exact = Math.min(room.clientWidth / canvas.width, room.clientHeight / canvas.height);
  const whole = Math.floor(exact * dpr);
  return whole >= 1 ? whole / dpr : exact;
}
function fit() {
  const s = scale === 0 ? fitScale() : scale / (window.devicePixelRatio || 1);
  for (const c of [canvas, overlayCanvas]) {
    c.style.width = canvas.width * s + "px";
    c.style.height = canvas.height * s + "px";
  }
  const dpr = window.devicePixelRatio || 1;
  overlayCanvas.width = Math.round(canvas.width * s * dpr);
  overlayCanvas.height = Math.round(canvas.height * s * dpr);
  const shown = s * dpr;
  $("scale-text").textContent = (scale === 0 ? "fit " : "") + "×" + (Number.isInteger(shown) ? shown : shown.toFixed(2));
  if (debugMode !== 0) drawDebug();
}
function setScale(next) {
  scale = Math.max(0, Math.min(SCALE_MAX, next));
  fit();
}

const mapPoint = (event) => QuenwickPage.mapPoint(canvas, event);

// ---- The debug view: what the engine says (shell/author/DebugShapes), drawn over the picture ----

let debugMode = 0;  // 0 off, 1 on, 2 on with the areas tinted
let mouse = null;
let tint = null;  // the tinted areas as a canvas at the map's size
let debugPending = false;
const rgba = ([r, g, b, a]) => `rgba(${r},${g},${b},${a / 255})`;

async function drawDebug() {
  if (debugPending) return;
  debugPending = true;
  const view = await call("debugView", mouse);
  if (debugMode === 2 && !tint) tint = await tintCanvas(view.colours);
  debugPending = false;
  const k = overlayCanvas.width / canvas.width;
  marks.clearRect(0, 0, overlayCanvas.width, overlayCanvas.height);
  if (debugMode === 0) return;
  marks.imageSmoothingEnabled = false;
  if (debugMode === 2 && tint) marks.drawImage(tint, 0, 0, tint.width * k, tint.height * k);
  const c = view.colours;
  marks.lineWidth = 1;
  marks.font = "12px sans-serif";
  marks.textBaseline = "top";
  const px = (v) => Math.round(v * k) + 0.5;
  for (const s of view.sprites) {
    const [left, top, width, height] = s.rect;
    marks.strokeStyle = rgba(c.rectangle);
    marks.setLineDash([]);
    marks.strokeRect(px(left), px(top), width * k, height * k);
    const labelWidth = marks.measureText(s.label).width + 4;
    marks.fillStyle = rgba(c.labelBackground);
    marks.fillRect(px(left), px(top), labelWidth, 15);
    marks.fillStyle = rgba(c.label);
    marks.fillText(s.label, px(left) + 2, px(top) + 1);
    marks.strokeStyle = rgba(c.areaBottom);
    marks.setLineDash([4, 2]);
    marks.beginPath();
    marks.moveTo(px(s.bottom[0]), px(s.bottom[2]));
    marks.lineTo(px(s.bottom[1]), px(s.bottom[2]));
    marks.stroke();
    marks.setLineDash([]);
    if (s.circle) {
      marks.strokeStyle = rgba(c.circle);
      marks.beginPath();
      marks.arc(px(s.circle[0]), px(s.circle[1]), Math.min(s.circle[2] * k, 1e6), 0, 2 * Math.PI);
      marks.stroke();
    }
    const arm = view.hotPointArm;
    marks.strokeStyle = rgba(c.hotPoint);
    marks.beginPath();
    marks.moveTo(px(s.hot[0]) - arm, px(s.hot[1]));
    marks.lineTo(px(s.hot[0]) + arm, px(s.hot[1]));
    marks.moveTo(px(s.hot[0]), px(s.hot[1]) - arm);
    marks.lineTo(px(s.hot[0]), px(s.hot[1]) + arm);
    marks.stroke();
  }
  const lineHeight = 15;
  const width = Math.max(...view.lines.map((l) => marks.measureText(l).width)) + 8;
  marks.fillStyle = rgba(c.panel);
  marks.fillRect(4, 4, width, lineHeight * view.lines.length + 6);
  marks.fillStyle = "#fff";
  view.lines.forEach((l, i) => marks.fillText(l, 8, 7 + i * lineHeight));
}

async function tintCanvas(colours) {
  const areas = await call("areas");
  if (areas.width === 0) return null;
  const c = document.createElement("canvas");
  c.width = areas.width;
  c.height = areas.height;
  const image = new ImageData(areas.width, areas.height);
  for (let i = 0; i < areas.kinds.length; ++i) {
    if (areas.kinds[i] === 0) continue;
    const [r, g, b, a] = areas.kinds[i] === 1 ? colours.walk : colours.behind;
    image.data.set([r, g, b, a], i * 4);
  }
  c.getContext("2d").putImageData(image, 0, 0);
  return c;
}

function cycleDebug() {
  debugMode = (debugMode + 1) % 3;
  tint = null;
  $("debug").setAttribute("aria-pressed", String(debugMode !== 0));
  $("debug").textContent = ["Debug view", "Debug view: on", "Debug view: tinted"][debugMode];
  if (debugMode === 0) marks.clearRect(0, 0, overlayCanvas.width, overlayCanvas.height);
  else drawDebug();
}

// ---- Pause, one tick, the GIF, the screenshot ----

let paused = false;
function setPaused(on) {
  paused = on;
  call("hold", on);
  $("pause").setAttribute("aria-pressed", String(on));
  $("pause").textContent = on ? "Resume" : "Pause";
  $("step").disabled = !on;
  $("back").disabled = !on;
}
// Paused, one tick on (after steps back, the ticks stepped back from replay until a new event
// starts another future), or one tick back, never before the last load.
async function step() {
  if (!paused) return;
  await call("step");
}
async function stepBack() {
  if (!paused) return;
  await call("stepBack");
}

const stamp = () => {
  const d = new Date();
  const two = (n) => String(n).padStart(2, "0");
  return `${d.getFullYear()}${two(d.getMonth() + 1)}${two(d.getDate())}-${two(d.getHours())}${two(d.getMinutes())}${two(d.getSeconds())}`;
};

// The picture at the map's size as PNG bytes: the same pixels as the window's F12.
async function screenshot() {
  const p = await call("picture");
  const c = document.createElement("canvas");
  c.width = p.width;
  c.height = p.height;
  c.getContext("2d").putImageData(new ImageData(new Uint8ClampedArray(p.pixels.buffer), p.width, p.height), 0, 0);
  const blob = await new Promise((resolve) => c.toBlob(resolve, "image/png"));
  return new Uint8Array(await blob.arrayBuffer());
}
async function saveShot() {
  const png = await screenshot();
  const name = "quenwick-" + stamp() + ".png";
  download(new Blob([png], { type: "image/png" }), name);
  notice("Saved the frame as " + name);
}
async function saveGif() {
  const r = await call("gif");
  if (r.error) return notice("No clip: " + r.error, true);
  const name = "quenwick-" + stamp() + ".gif";
  download(new Blob([r.bytes], { type: "image/gif" }), name);
  notice(`Saved the last ${r.frames} frames as ${name}`);
}
async function saveRecording() {
  const name = "quenwick-" + stamp() + ".txt";
  download(new Blob([await call("sessionInput")], { type: "text/plain" }), name);
  notice("Saved the session's events as " + name);
}

// ---- Share: the stage's player page, as quenwick --export-web makes it ----

// options.replay: the page replays this session (the events that led to the tick in view), as
// quenwick --export-web --replay makes it, until the player takes the keys.
async function sharePage(options = {}) {
  await ready;
  const carried = await call("carried");
  if (carried.refusal) throw new Error(carried.refusal);
  const replay = options.replay ? await call("sessionInput") : null;
  const page = await call("playerPage", { template: await gunzip(player.template), engineJs: await gunzip(player.engineJs),
                                          wasmGzip: player.wasmGzip, stageGzip: await gzip(carried.archive), title: folder.name,
                                          replay });
  if (!page) throw new Error("the player page's template is damaged");
  return page;
}
async function share(options = {}) {
  const name = (folder.name || "stage") + (options.replay ? "-replay" : "") + ".html";
  try {
    const page = await sharePage(options);
    download(new Blob([page], { type: "text/html" }), name);
    notice("Downloaded the player page " + name + (options.replay ? ", which replays this session" : "") +
           ": put it on any web host, or send it");
  } catch (error) {
    notice("No player page: " + error.message, true);
  }
}

// ---- New stage: the starter stage of quenwick --new ----

async function newStage() {
  await ready;
  const archive = await call("starter");
  const files = [];
  const view = new DataView(archive.buffer, archive.byteOffset, archive.byteLength);
  for (let at = 4; at < archive.length;) {
    const nameLength = view.getUint32(at, true);
    const path = new TextDecoder().decode(archive.subarray(at + 4, at + 4 + nameLength));
    at += 4 + nameLength;
    const size = view.getUint32(at, true);
    files.push({ path, bytes: archive.slice(at + 4, at + 4 + size) });
    at += 4 + size;
  }
  return openFolder(files, "mystage");
}

// ---- Boxes, the bar, the menu, notices ----

let boxOpen = false;
let menuOpen = false;
let menuCaption = "";
const box = $("box");
function showBox(m) {
  closeMenu();
  boxOpen = true;
  QuenwickPage.fillBox(box, m);
  // For the author, an error box's details are open, and their PATH:LINE goes to the line.
  box.querySelector("details").open = m.kind === 0;
  linkLines(box.querySelector(".details"), m.details);
  box.classList.add("open");
  box.querySelector("button").focus();
}
function closeBox() {
  if (!boxOpen) return;
  box.classList.remove("open");
  boxOpen = false;
  send({ type: "boxClosed" });
}
function showBar(text) {
  const bar = $("bar");
  linkLines(bar, text);
  bar.hidden = text === "";
}
let noticeTimer = 0;
function notice(text, warning = false) {
  const n = $("notice");
  n.textContent = text;
  n.classList.toggle("warning", warning);
  n.hidden = false;
  clearTimeout(noticeTimer);
  noticeTimer = setTimeout(() => { n.hidden = true; }, 5000);
}

const menu = $("menu");
const menuItem = menu.querySelector(".item");
function openMenu(x, y) {
  QuenwickPage.fillMenuItem(menuItem, menuCaption);
  menu.style.left = Math.max(0, Math.min(x, window.innerWidth - 180)) + "px";
  menu.style.top = Math.max(0, Math.min(y, window.innerHeight - 40)) + "px";
  menu.classList.add("open");
  menuOpen = true;
  send({ type: "release" });
  menuItem.focus();
}
function closeMenu() {
  if (!menuOpen) return;
  menu.classList.remove("open");
  menuOpen = false;
  canvas.focus();
}
function chooseMenu() {
  closeMenu();
  send({ type: "menu" });
}

// ---- Keys and the mouse ----

// The tools' keys and buttons; a tool key reaches the game first when the picture has the keys,
// as in the window.
const tools = {
  [KEYS.debug]: cycleDebug,
  [KEYS.pause]: () => setPaused(!paused),
  [KEYS.step]: step,
  [KEYS.back]: stepBack,
  [KEYS.gif]: saveGif,
  [KEYS.shot]: saveShot,
};
const KEPT_FROM_BROWSER = new Set([16, 32, 37, 38, 39, 40]);

function listen() {
  window.addEventListener("keydown", (event) => {
    if (QuenwickPage.boxOrMenuKey(event, { boxOpen, menuOpen, closeBox, closeMenu, chooseMenu, menuItem })) return;
    const tool = event.ctrlKey && event.key === "F9" ? saveRecording : !event.ctrlKey && !event.altKey ? tools[event.key] : null;
    const onPicture = document.activeElement === canvas;
    // One tick never reaches the game while paused, as F6 in the window.
    if (onPicture && !(paused && timeKey(event.key))) send({ type: "key", down: true, code: event.keyCode, shift: event.shiftKey });
    if (tool) {
      event.preventDefault();
      if (!event.repeat || timeKey(event.key)) tool();
    } else if (onPicture && KEPT_FROM_BROWSER.has(event.keyCode)) {
      event.preventDefault();
    }
  });
  window.addEventListener("keyup", (event) => {
    if (boxOpen || menuOpen || document.activeElement !== canvas) return;
    if (paused && timeKey(event.key)) return;
    send({ type: "key", down: false, code: event.keyCode, shift: event.shiftKey });
    if (KEPT_FROM_BROWSER.has(event.keyCode) || tools[event.key]) event.preventDefault();
  });
  canvas.addEventListener("blur", () => send({ type: "release" }));
  document.addEventListener("visibilitychange", () => send({ type: "visible", visible: !document.hidden }));

  // The mouse: a left click is the probe's (the game shows the position), a right click the
  // game's and then the menu.
  canvas.addEventListener("mousedown", (event) => {
    if (boxOpen || menuOpen) return;
    event.preventDefault();
    canvas.focus();
    const [x, y] = mapPoint(event);
    send({ type: "click", button: event.button === 2 ? 1 : event.button === 1 ? 2 : 0, x, y, shift: event.shiftKey });
    if (event.button === 2) openMenu(event.clientX, event.clientY);
  });
  canvas.addEventListener("contextmenu", (event) => event.preventDefault());
  canvas.addEventListener("mousemove", (event) => {
    const [x, y] = mapPoint(event);
    mouse = { x, y };
    if (debugMode !== 0) drawDebug();
  });
  canvas.addEventListener("mouseleave", () => {
    mouse = null;
    if (debugMode !== 0) drawDebug();
  });
  let press = null;
  canvas.addEventListener("pointerdown", (event) => {
    if (event.pointerType === "mouse" || boxOpen || menuOpen) return;
    const [x, y] = mapPoint(event);
    const at = { x: event.clientX, y: event.clientY };
    clearTimeout(press);
    press = setTimeout(() => {
      send({ type: "click", button: 1, x, y, shift: false });
      openMenu(at.x, at.y);
    }, LONG_PRESS_MS);
  });
  for (const type of ["pointerup", "pointercancel"]) canvas.addEventListener(type, () => clearTimeout(press));
  menuItem.addEventListener("click", chooseMenu);
  document.addEventListener("pointerdown", (event) => {
    if (menuOpen && !menu.contains(event.target)) closeMenu();
  }, true);
  box.querySelector("button").addEventListener("click", () => {
    closeBox();
    canvas.focus();
  });
  window.addEventListener("resize", fit);
  new ResizeObserver(fit).observe($("view"));

  // The buttons.
  const button = (id, f) => $(id).addEventListener("click", () => {
    f();
    if (!["open", "open-input", "new", "share", "share-replay", "reload"].includes(id)) canvas.focus();
  });
  button("apply", () => apply());
  button("debug", cycleDebug);
  button("pause", () => setPaused(!paused));
  button("step", step);
  button("back", stepBack);
  button("gif", saveGif);
  button("shot", saveShot);
  button("record", saveRecording);
  button("restart", () => { if (!boxOpen) chooseMenu(); });
  const current = () => (scale === 0 ? Math.max(1, Math.floor(fitScale() * (window.devicePixelRatio || 1))) : scale);
  button("smaller", () => setScale(Math.max(1, current() - 1)));
  button("larger", () => setScale(current() + 1));
  button("fit", () => setScale(0));
  button("fullscreen", () => {
    if (document.fullscreenElement) document.exitFullscreen();
    else $("play").requestFullscreen().catch(() => {});
  });
  button("new", () => newStage().catch((error) => notice(error.message, true)));
  button("share", () => share());
  button("share-replay", () => share({ replay: true }));

  // Opening a folder: kept where the browser lets a page keep one, else the folder picker.
  const input = $("folder-input");
  const canKeep = typeof window.showDirectoryPicker === "function";
  $("reload").dataset.canPick = "1";
  button("open", async () => {
    if (!canKeep) return input.click();
    try {
      const dir = await window.showDirectoryPicker({ mode: "readwrite" });
      await openKept(dir);
    } catch (error) {
      if (error.name !== "AbortError") notice(error.message, true);
    }
  });
  button("open-input", () => input.click());
  button("reload", () => input.click());
  input.addEventListener("change", async () => {
    performance.mark("quenwick-studio-picked");
    const list = [...input.files].map((file) => ({ file, path: file.webkitRelativePath || file.name }));
    input.value = "";
    if (list.length === 0) return;
    const name = list[0].path.split("/")[0];
    try {
      await openFolder(await readFileList(list, true), name);
    } catch (error) {
      notice(error.message, true);
    }
  });

  // A folder dropped on the page: kept where the browser hands over its handle.
  document.addEventListener("dragover", (event) => {
    event.preventDefault();
    document.body.classList.add("dropping");
  });
  document.addEventListener("dragleave", (event) => {
    if (event.relatedTarget === null) document.body.classList.remove("dropping");
  });
  document.addEventListener("drop", async (event) => {
    event.preventDefault();
    document.body.classList.remove("dropping");
    const item = [...event.dataTransfer.items].find((i) => i.kind === "file");
    if (!item) return;
    try {
      const handle = item.getAsFileSystemHandle ? await item.getAsFileSystemHandle() : null;
      if (handle && handle.kind === "directory") return await openKept(handle);
      const entry = item.webkitGetAsEntry?.();
      if (!entry || !entry.isDirectory) return notice("Drop a stage folder (the folder that holds Stage4.dat)", true);
      await openFolder(await readFileList(await entryFiles(entry), false), entry.name);
    } catch (error) {
      notice(error.message, true);
    }
  });
}

async function openKept(dir) {
  return openFolder(await readKept(dir), dir.name, dir);
}

// The files under a dropped folder's entry, paths relative to it.
async function entryFiles(entry, prefix = "", out = []) {
  const reader = entry.createReader();
  for (;;) {
    const batch = await new Promise((resolve, reject) => reader.readEntries(resolve, reject));
    if (batch.length === 0) break;
    for (const e of batch) {
      if (e.isDirectory) await entryFiles(e, prefix + e.name + "/", out);
      else out.push({ file: await new Promise((resolve, reject) => e.file(resolve, reject)), path: prefix + e.name });
      if (out.length > MAX_FOLDER_FILES) throw new Error("the folder holds more than " + MAX_FOLDER_FILES + " files: open the stage's own folder");
    }
  }
  return out;
}

// ---- The test interface (web.md), beside the player page's ----

async function headless(options = {}) {
  await ready;
  return QuenwickPage.headlessResult(await call("headless", { ticks: options.ticks, input: options.input, shot: !!options.shot }));
}

window.quenwick = {
  headless,
  recording: () => ready.then(() => call("recording")),
  tickCount: () => ready.then(() => call("tickCount")),
  studio: {
    async open(files, name) {
      await openFolder(files.map(({ path, bytes }) => ({ path, bytes: new Uint8Array(bytes) })), name);
    },
    findings: async () => structuredClone(findings),
    async apply(text) {
      await apply(text);
    },
    sharePage,
    headless,
    // For tests: a folder handle (one of the origin's private file system) opened as a kept
    // folder, watched and saved into as a folder the author picked.
    openKept,
    newStage,
    screenshot,
    gif: () => call("gif"),
    clipFrames: () => call("clipFrames"),
    setPaused: (on) => setPaused(on),
    step,
    debugView: (point) => call("debugView", point ?? null),
    editorText,
    barText: () => ($("bar").hidden ? "" : $("bar").textContent),
    keys: KEYS,
  },
  ready,
};

$("keys").textContent = `Arrows and Shift: play · left click: position · right click: menu · ${KEYS.debug} debug view · ` +
  `${KEYS.pause} pause (the window's F5) · ${KEYS.step} one tick (F6) · ${KEYS.back} one tick back · ${KEYS.gif} GIF · ${KEYS.shot} picture (F12) · ` +
  "Ctrl+F9 input file · Ctrl+S or Ctrl+Enter in the editor: apply";
listen();
fit();
