// What the player page and the studio share on the page's side (the worker has its own script):
// the engine's worker and its calls, base64, the picture's changed rectangles, the map point under
// the pointer, the boxes, the menu and the keys they take, and a headless run's picture. A plain
// script, not a module: the player page has it inline at the start of its script, and the
// studio's script begins with it.
const QuenwickPage = (() => {
  // The worker, made from the text of the element with this id (a blob: URL, so that the page
  // works from file:// too); its "reply" messages answer call(); onMessage hears every message.
  function startWorker(id, onMessage) {
    const worker = new Worker(URL.createObjectURL(new Blob([document.getElementById(id).textContent], { type: "text/javascript" })));
    const send = (message, transfer) => worker.postMessage(message, transfer ?? []);
    const calls = new Map();
    let nextCall = 1;
    const call = (name, args, transfer) => new Promise((resolve, reject) => {
      const id = nextCall++;
      calls.set(id, { resolve, reject });
      send({ type: "call", id, name, args }, transfer);
    });
    worker.onmessage = ({ data: m }) => {
      if (m.type === "reply") {
        const c = calls.get(m.id);
        calls.delete(m.id);
        if (m.error) c.reject(new Error(m.error));
        else c.resolve(m.result);
      }
      onMessage(m);
    };
    return { worker, send, call };
  }

  function decodeBase64(text) {
    if (Uint8Array.fromBase64) return Uint8Array.fromBase64(text);
    const raw = atob(text);
    const bytes = new Uint8Array(raw.length);
    for (let i = 0; i < raw.length; ++i) bytes[i] = raw.charCodeAt(i);
    return bytes;
  }

  // A frame message's changed rectangles put on the canvas (a new size sizes it first: the worker
  // then sends all); returns whether the size changed, and the pixels drawn.
  function drawRects(canvas, context, m) {
    const resized = canvas.width !== m.width || canvas.height !== m.height;
    if (resized) {
      canvas.width = m.width;
      canvas.height = m.height;
    }
    let at = 0;
    for (const { x, y, w, h } of m.rects) {
      context.putImageData(new ImageData(new Uint8ClampedArray(m.pixels, at, w * h * 4), w, h), x, y);
      at += w * h * 4;
    }
    return { resized, pixels: at / 4 };
  }

  // The map pixel under a pointer event, whatever the picture's size on screen.
  function mapPoint(canvas, event) {
    const rect = canvas.getBoundingClientRect();
    return [Math.floor(((event.clientX - rect.left) * canvas.width) / rect.width),
            Math.floor(((event.clientY - rect.top) * canvas.height) / rect.height)];
  }

  // The menu's item with its caption: "&S" marks S as the accelerator, shown underlined.
  function fillMenuItem(item, caption) {
    const amp = caption.indexOf("&");
    item.textContent = "";
    if (amp >= 0 && amp + 1 < caption.length) {
      const u = document.createElement("u");
      u.textContent = caption[amp + 1];
      item.append(caption.substring(0, amp), u, caption.substring(amp + 2));
      item.dataset.accelerator = caption[amp + 1].toLowerCase();
    } else {
      item.textContent = caption;
      delete item.dataset.accelerator;
    }
  }

  // A box from the worker (kind 0: the error box with its stop icon) in the box element.
  function fillBox(element, box) {
    element.querySelector(".caption").textContent = box.caption;
    element.querySelector(".text").textContent = box.text;
    element.querySelector(".stop").style.display = box.kind === 0 ? "" : "none";
    element.querySelector("details").style.display = box.details ? "" : "none";
    element.querySelector("details").open = false;
    element.querySelector(".details").textContent = box.details;
  }

  // A key pressed while a box or the menu is open: they take only the keys they use (the browser
  // keeps its own). Returns whether a box or the menu was open.
  function boxOrMenuKey(event, state) {
    if (state.boxOpen) {
      if (["Enter", "Escape", " "].includes(event.key)) {
        state.closeBox();
        event.preventDefault();
      }
      return true;
    }
    if (!state.menuOpen) return false;
    if (event.key === "Escape") state.closeMenu();
    else if (event.key === "Enter" || event.key.toLowerCase() === state.menuItem.dataset.accelerator) state.chooseMenu();
    else return true;
    event.preventDefault();
    return true;
  }

  // A headless run's answer as the test interface gives it: the picture as a PNG data URL.
  function headlessResult(r) {
    let shot = null;
    if (r.shot) {
      const c = document.createElement("canvas");
      c.width = r.shot.width;
      c.height = r.shot.height;
      if (c.width > 0 && c.height > 0)
        c.getContext("2d").putImageData(new ImageData(new Uint8ClampedArray(r.shot.pixels), c.width, c.height), 0, 0);
      shot = c.toDataURL("image/png");
    }
    return { exit: r.exit, dump: r.dump, shot, stderr: r.stderr };
  }

  return { startWorker, decodeBase64, drawRects, mapPoint, fillMenuItem, fillBox, boxOrMenuKey, headlessResult };
})();
