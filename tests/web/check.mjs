// The browser check: serves build/web from 127.0.0.1 and drives Debian's
// chromium (headless) through the page as a player would, then the same
// game in Firefox ESR and WebKitGTK (engines/run.mjs: one autoplay, a
// reload, an offline start each, on a virtual display of its own).
//
//   1. ?autoplay&runs=2&seed=3: two play-throughs to the collection; the
//      console carries the desktop's lines ("played through", the share
//      message); two photos in the page's storage, 1.5 x the canvas's width
//      in device pixels; the first frame of the loading scene within 2 s.
//   2. A reload of the same profile, touch screen, real clock: progress keys
//      and photos are still there; a tap on play starts the dress-up and
//      the audio runs; the canvas is not blank (the README's screenshot);
//      a resize reaches the game; below the device's density the game's
//      screen is still the whole canvas.
//   3. Offline, the same profile: the service worker starts the game; the
//      collection shows the photos (it differs from a fresh profile's).
//   4. A new version of the service worker replaces the old offline copy.
//   5. ?autoplay&runs=1 with a browser that can share files (its share is
//      stood in for and recorded): the grown-ups' check comes before the
//      browser's share sheet; after "Not now" and after a wrong answer
//      nothing is shared, and only the grown-up's answer shares, once.
//   6. The site's storage cleared while the game writes: the sync is tried
//      again, and a later save of the same session lands.
//   7. 300 random taps log no console error (no touch cancelled that the
//      browser says cannot be).
// In 1 and 5 every share comes after a passed grown-ups' check. In 2 the
// game's GL writes of size 0 write nothing and raise no WebGL error.
// Throughout: no page errors, no console errors, no WebGL warnings, no
// request to another site.
// Prints the first frame's time, the bytes of a first visit and the photo's
// longest main-thread hold.
//
//   node check.mjs --dir build/web [--shot docs/screenshots/browser.png] [--engines firefox,webkit]
// (--engines: the engines after Chromium; "none" for Chromium alone)
import http from "node:http";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import puppeteer from "puppeteer-core";
import { readStorage, sharesPassTheCheck as sharesInLines, isWebGLWarning } from "./engines/reads.mjs";
import { runEngines, otherEngines } from "./engines/run.mjs";

const args = process.argv.slice(2);
const option = (name, fallback) => {
  const i = args.indexOf(name);
  return i >= 0 && i + 1 < args.length ? args[i + 1] : fallback;
};
const dir = path.resolve(option("--dir", "build/web"));
const shot = option("--shot", "");
const chromium = process.env.CHROMIUM || "/usr/lib/chromium/chromium";
const engines = option("--engines", otherEngines.join(",")).split(",").filter((e) => otherEngines.includes(e));
const checkStarted = Date.now();

const kFirstFrameLimitMs = 2000;
const kFirstVisitLimitBytes = 2.6 * 1024 * 1024;
// A phone held sideways, at twice the CSS pixels.
const kViewport = { width: 640, height: 288, deviceScaleFactor: 2 };

let failures = 0;
function check(ok, what) {
  console.log(`web check: ${ok ? "ok  " : "FAIL"} ${what}`);
  if (!ok) failures++;
}

// ---- the server: our files only, from 127.0.0.1 ----
const types = {
  ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm", ".data": "application/octet-stream",
  ".png": "image/png", ".webmanifest": "application/manifest+json", ".json": "application/json",
};
// Set late in the check: sw.js comes as the next version of itself.
let nextVersion = false;
// The bytes the server has sent, and the bundle's own: the files the service
// worker keeps (its FILES list; "./" is index.html).
let served = 0;
const bundleFiles = new Set(JSON.parse("[" + /var FILES = \[([^\]]*)\]/.exec(fs.readFileSync(path.join(dir, "sw.js"), "utf8"))[1] + "]")
  .map((f) => (f === "./" ? "index.html" : f.replace(/[?].*/, ""))));
// A file goes out as its fresh .br beside it when the browser asks for
// brotli, as a host serving the release's compressed copies sends it.
const compressedCopy = (file, acceptEncoding) => {
  const br = `${file}.br`;
  return /\bbr\b/.test(acceptEncoding || "") && fs.existsSync(br) && fs.statSync(br).mtimeMs >= fs.statSync(file).mtimeMs
    ? br : null;
};
const wireSize = (file) => fs.statSync(compressedCopy(file, "br") || file).size;
const bundleBytes = [...bundleFiles].reduce((sum, f) => sum + wireSize(path.join(dir, f)), 0);
const server = http.createServer((req, res) => {
  const url = new URL(req.url, "http://127.0.0.1");
  if (nextVersion && url.pathname === "/sw.js") {
    const text = fs.readFileSync(path.join(dir, "sw.js"), "utf8").replace(/var VERSION = "([^"]*)"/, 'var VERSION = "$1-next"');
    res.writeHead(200, { "Content-Type": "text/javascript", "Cache-Control": "no-cache" });
    res.end(text);
    return;
  }
  const relative = decodeURIComponent(url.pathname).replace(/^\/+/, "") || "index.html";
  const file = path.resolve(dir, relative);
  if (!file.startsWith(dir + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
    res.writeHead(404);
    res.end();
    return;
  }
  const br = compressedCopy(file, req.headers["accept-encoding"]);
  res.writeHead(200, { "Content-Type": types[path.extname(file)] || "application/octet-stream", "Cache-Control": "no-cache",
    "Vary": "Accept-Encoding", ...(br ? { "Content-Encoding": "br" } : {}) });
  served += fs.statSync(br || file).size;
  fs.createReadStream(br || file).pipe(res);
});
await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
const origin = `http://127.0.0.1:${server.address().port}`;

// ---- the download, as the release's brotli copies ----
let download = 0;
const sizes = [];
for (const file of ["vestalo.wasm", "vestalo.js", "vestalo.data"]) {
  const bytes = wireSize(path.join(dir, file));
  download += bytes;
  sizes.push(`${file} ${(bytes / 1048576).toFixed(2)} MB`);
}
console.log(`web check: compressed download ${(download / 1048576).toFixed(2)} MB (${sizes.join(", ")})`);
check(["vestalo.wasm", "vestalo.js", "vestalo.data"].every((f) => compressedCopy(path.join(dir, f), "br")),
  "the game's files have fresh brotli copies beside them");

const profile = fs.mkdtempSync(path.join(os.tmpdir(), "vestalo-web-profile-"));
const browser = await puppeteer.launch({
  executablePath: chromium,
  headless: true,
  userDataDir: profile,
  // Audio waits for a gesture, as on a phone: the tap on play must wake it.
  args: ["--no-sandbox", "--enable-unsafe-swiftshader", "--use-angle=swiftshader", "--autoplay-policy=document-user-activation-required"],
});

const lines = [];
const errors = [];
// Watches a page: its lines, its errors, and every request it makes.
function watch(page, label) {
  page.on("console", (m) => {
    const text = m.text();
    lines.push(text);
    if (m.type() === "error") errors.push(`${label}: console error: ${text}`);
    else if (isWebGLWarning(text)) errors.push(`${label}: WebGL warning: ${text}`);
  });
  page.on("pageerror", (e) => errors.push(`${label}: page error: ${e.message}`));
  page.on("request", (r) => {
    const url = r.url();
    if (!url.startsWith(origin) && !url.startsWith("blob:") && !url.startsWith("data:"))
      errors.push(`${label}: request to another site: ${url}`);
  });
}
const waitForLine = async (pattern, timeoutMs, from = 0) => {
  const due = Date.now() + timeoutMs;
  while (Date.now() < due) {
    const i = lines.slice(from).findIndex((l) => pattern.test(l));
    if (i >= 0) return from + i;
    await new Promise((r) => setTimeout(r, 100));
  }
  return -1;
};
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The grown-ups' check before each share (engines/reads.mjs), in the lines since `from`.
const sharesPassTheCheck = (from) => sharesInLines(lines.slice(from));
// What the page's storage holds: the prefs file's keys and the photos' widths.
const storage = (page) => page.evaluate(readStorage);

// How much a PNG (base64) varies: distinct colours over a grid, and its pixels.
async function pixels(page, base64) {
  return page.evaluate(async (b64) => {
    const blob = await (await fetch("data:image/png;base64," + b64)).blob();
    const bitmap = await createImageBitmap(blob);
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
    const ctx = canvas.getContext("2d");
    ctx.drawImage(bitmap, 0, 0);
    const data = ctx.getImageData(0, 0, bitmap.width, bitmap.height).data;
    const colours = new Set();
    for (let i = 0; i < data.length; i += 4 * 97) colours.add((data[i] << 16) | (data[i + 1] << 8) | data[i + 2]);
    return { colours: colours.size, data: Array.from(data.filter((_, i) => i % 4 !== 3 && i % 16 === 0)) };
  }, base64);
}

async function canvasShot(page) {
  const canvas = await page.$("#canvas");
  return canvas.screenshot({ encoding: "base64" });
}

// A tap at reference pixels (2400 x 1080, from the centre, y up) of the
// game's layout on this viewport.
async function tapAt(page, x, y) {
  const scale = kViewport.width / 2400;
  await page.touchscreen.tap(kViewport.width / 2 + x * scale, kViewport.height / 2 - y * scale);
}

// Opens the page. Puppeteer's evaluations count as user gestures, so a page
// whose audio must wait for a real tap is watched only through its console.
async function openPage(query, { touch = false, context = browser, noGestures = false } = {}) {
  const page = await context.newPage();
  watch(page, query || "the page");
  await page.setViewport({ ...kViewport, hasTouch: touch, isMobile: touch, isLandscape: true });
  const start = lines.length;
  await page.goto(`${origin}/${query}`);
  if (noGestures) {
    if ((await waitForLine(/audio: sound device open/, 30000, start)) < 0) throw new Error("the sound device never opened");
  } else {
    await page.waitForFunction(() => window.Module && Module.vestaloFirstFrame !== undefined, { timeout: 30000 });
  }
  return { page, start };
}

try {
  // ---- 1. two play-throughs ----
  const started = Date.now();
  const { page, start } = await openPage("?autoplay&runs=2&seed=3&scale=2");
  const firstFrame = await page.evaluate(() => Module.vestaloFirstFrame);
  const canvasWidth = await page.evaluate(() => document.getElementById("canvas").width);
  // A time is measured and printed, never asserted (a busy machine is slower).
  console.log(`web check: first frame of the loading scene ${Math.round(firstFrame)} ms after page load ` +
    `(${firstFrame <= kFirstFrameLimitMs ? "within" : "OVER"} the ${kFirstFrameLimitMs} ms aim)`);
  check(canvasWidth === kViewport.width * kViewport.deviceScaleFactor,
    `the canvas is the page's width in device pixels (${canvasWidth})`);
  await page.waitForFunction(() => Module.vestaloExitCode !== undefined, { timeout: 600000, polling: 500 });
  check((await page.evaluate(() => Module.vestaloExitCode)) === 0, "the autoplay finished with exit code 0");
  console.log(`web check: two play-throughs in ${Math.round((Date.now() - started) / 1000)} s`);
  const played = lines.slice(start).filter((l) => /^autoplay: run \d played through/.test(l));
  check(played.length === 2, `the console carries both "played through" lines (${played.length})`);
  check(lines.slice(start).some((l) => /Share sheet: "In Vestalo/.test(l)), "the console carries the share message");
  const gate = sharesPassTheCheck(start);
  check(gate.ok && gate.shares === 2 && gate.refusals === 4,
    `each share sheet opened only after a grown-up passed the check; "Not now" and a wrong answer shared nothing ` +
    `(${gate.shares} shares, ${gate.refusals} refusals)`);
  const holds = lines.slice(start).map((l) => /longest main-thread hold ([\d.]+) ms/.exec(l)).filter(Boolean).map((m) => +m[1]);
  if (holds.length) console.log(`web check: photo written after frames, longest main-thread hold ${Math.max(...holds).toFixed(1)} ms`);
  check(holds.length >= 2, "each photo was written in slices after frames");
  // The storage syncs after the last write; give it a moment to land.
  let stored = { keys: [], photos: {} };
  for (let i = 0; i < 50 && Object.keys(stored.photos).length < 2; i++) {
    await sleep(200);
    stored = await storage(page);
  }
  const widths = Object.values(stored.photos);
  check(widths.length === 2, `two photos in the page's storage (${Object.keys(stored.photos).join(", ")})`);
  check(widths.every((w) => w === canvasWidth * 1.5), `the photos are 1.5 x the canvas's width (${widths.join(", ")})`);
  check(stored.keys.length > 0, `progress keys in the page's storage (${stored.keys.length})`);
  // The offline copy is made from what the visit already downloaded.
  await page.evaluate(async () => { await navigator.serviceWorker.ready; });
  const firstVisit = served / bundleBytes;
  check(firstVisit <= 1.1, `a first visit moves the bundle once (${(served / 1048576).toFixed(2)} MB, ` +
    `${firstVisit.toFixed(2)} x the bundle's ${(bundleBytes / 1048576).toFixed(2)} MB; at most 1.1 x)`);
  check(served <= kFirstVisitLimitBytes, `a first visit is at most 2.6 MB on the wire (${(served / 1048576).toFixed(2)} MB)`);
  await page.close();

  // ---- 2. reload, touch, real clock: play ----
  const touch = await openPage("?verbose&scale=2", { touch: true, noGestures: true });
  check((await waitForLine(/world: scene 2 loading/, 20000, touch.start)) >= 0, "the menu follows the loading scene");
  await sleep(1500);
  const audioBefore = await touch.page.evaluate(() => Module.SDL2 && Module.SDL2.audioContext && Module.SDL2.audioContext.state);
  const beforeTap = lines.length;
  await tapAt(touch.page, 330, -90);
  check((await waitForLine(/world: scene 1 loading/, 5000, beforeTap)) >= 0, "a tap on play starts the dress-up");
  await sleep(300);
  const audio = await touch.page.evaluate(() => Module.SDL2 && Module.SDL2.audioContext && Module.SDL2.audioContext.state);
  check(audioBefore !== "running" && audio === "running", `the tap woke the audio (${audioBefore} before, ${audio} after)`);
  const kept = await storage(touch.page);
  check(stored.keys.every((k) => kept.keys.includes(k)), "a reload keeps the progress keys");
  check(Object.keys(stored.photos).every((p) => p in kept.photos), "a reload keeps the photos");
  await sleep(2500);
  const shotData = await canvasShot(touch.page);
  const look = await pixels(touch.page, shotData);
  check(look.colours > 50, `the canvas is not blank (${look.colours} colours)`);
  if (shot) {
    fs.mkdirSync(path.dirname(shot), { recursive: true });
    fs.writeFileSync(shot, Buffer.from(shotData, "base64"));
  }
  // Turned or resized, the page's new size reaches the game.
  const resizedFrom = lines.length;
  await touch.page.setViewport({ width: 720, height: 360, deviceScaleFactor: 2, hasTouch: true, isMobile: true, isLandscape: true });
  const resized = await waitForLine(/app: screen 1440x720/, 5000, resizedFrom);
  const canvasAfter = await touch.page.evaluate(() => document.getElementById("canvas").width);
  check(resized >= 0 && canvasAfter === 1440, `a resize reaches the game (canvas ${canvasAfter} wide)`);
  const controlled = await touch.page.evaluate(async () => {
    await navigator.serviceWorker.ready;
    return !!navigator.serviceWorker.controller;
  });
  check(controlled, "the service worker holds the page");
  await touch.page.close();

  // Below the device's density (as when frames are slow) the game draws
  // the whole canvas: its screen is the canvas's pixels, not the device's.
  const low = await openPage("?verbose&scale=1");
  const lowScreen = await waitForLine(new RegExp(`app: (window|screen) ${kViewport.width}x${kViewport.height}\\b`), 5000, low.start);
  const lowCanvas = await low.page.evaluate(() => document.getElementById("canvas").width);
  check(lowScreen >= 0 && lowCanvas === kViewport.width,
    `at 1 pixel a CSS pixel the game's screen is the canvas (${lowCanvas} wide, ${lowScreen >= 0 ? "" : "not "}heard)`);
  // The game's GL writes of size 0 (SDL's renderer makes them for a batch
  // that draws nothing) write nothing, raise no error, and an empty
  // buffer's data is not the rest of the memory.
  const zeroWrites = await low.page.evaluate(() => {
    const gl = document.getElementById("canvas").getContext("webgl2");
    const kArrayBuffer = 0x8892, kStreamDraw = 0x88e0, somewhere = 1024;
    const previous = gl.getParameter(gl.ARRAY_BUFFER_BINDING);
    const buffer = gl.createBuffer();
    gl.bindBuffer(gl.ARRAY_BUFFER, buffer);
    gl.getError();
    _emscripten_glBufferData(kArrayBuffer, 16, 0, kStreamDraw);
    _emscripten_glBufferSubData(kArrayBuffer, 0, 0, somewhere);
    const afterSub = gl.getError();
    _emscripten_glBufferData(kArrayBuffer, 0, somewhere, kStreamDraw);
    const afterData = gl.getError();
    const size = gl.getBufferParameter(gl.ARRAY_BUFFER, gl.BUFFER_SIZE);
    gl.bindBuffer(gl.ARRAY_BUFFER, previous);
    gl.deleteBuffer(buffer);
    return { afterSub, afterData, size };
  });
  check(zeroWrites.afterSub === 0 && zeroWrites.afterData === 0 && zeroWrites.size === 0,
    `GL writes of size 0 write nothing (errors ${zeroWrites.afterSub}, ${zeroWrites.afterData}; an empty buffer holds ${zeroWrites.size} bytes)`);
  // Small pictures are made together in a sheet and cut apart: each has the
  // pixels it has made alone (edges rounded alike within 3 of 255), its own
  // gradient among others of the same id.
  const sheet = await low.page.evaluate(async () => {
    const doc = (colour, w, h) =>
      `<?xml version="1.0"?><svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 60" width="${w}" height="${h}" preserveAspectRatio="none">` +
      `<defs><linearGradient id="fill"><stop offset="0" stop-color="${colour}"/><stop offset="1" stop-color="#ffffff" stop-opacity="0.3"/></linearGradient></defs>` +
      `<ellipse cx="50" cy="30" rx="48" ry="28" fill="url(#fill)" stroke="#4a2c40" stroke-width="4"/></svg>`;
    const pieces = [["#ff4f9a", 161, 97], ["#3aa0ff", 300, 180], ["#38c172", 97, 61], ["#ffb000", 512, 307]]
      .map(([c, w, h]) => ({ text: doc(c, w, h), width: w, height: h }));
    const read = (bitmap) => {
      const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
      const g = canvas.getContext("2d");
      g.drawImage(bitmap, 0, 0);
      return g.getImageData(0, 0, bitmap.width, bitmap.height).data;
    };
    const together = await Module.vestaloSheet.makeSheet(pieces);
    let worst = 0, sizes = true;
    for (let i = 0; i < pieces.length; i++) {
      const alone = await Module.vestaloSheet.makeOne(pieces[i].text, pieces[i].width, pieces[i].height);
      sizes = sizes && together[i].width === alone.width && together[i].height === alone.height;
      const a = read(alone), b = read(together[i]);
      for (let k = 0; k < a.length && k < b.length; k++) worst = Math.max(worst, Math.abs(a[k] - b[k]));
    }
    return { sizes, worst };
  });
  check(sheet.sizes && sheet.worst <= 3,
    `pictures made together in a sheet have the pixels each has alone, within the 3 of 255 the readers differ by ` +
    `(largest difference ${sheet.worst})`);
  await low.page.close();

  // ---- 3. offline, same profile: the collection ----
  async function collection(context, offline) {
    const page = await context.newPage();
    watch(page, offline ? "offline" : "a fresh profile");
    if (offline) await page.setOfflineMode(true);
    await page.setViewport({ ...kViewport, hasTouch: true, isMobile: true, isLandscape: true });
    const from = lines.length;
    await page.goto(`${origin}/?verbose`);
    await page.waitForFunction(() => window.Module && Module.vestaloFirstFrame !== undefined, { timeout: 30000 });
    const menu = await waitForLine(/world: scene 2 loading/, 20000, from);
    await sleep(1500);
    // A fresh profile asks for consent first.
    if (!offline) {
      await tapAt(page, 177, -200);
      await sleep(800);
    }
    const beforeTap = lines.length;
    await tapAt(page, 130, -330);
    const opened = await waitForLine(/world: scene 3 loading/, 5000, beforeTap);
    await sleep(1500);
    const picture = await pixels(page, await canvasShot(page));
    await page.close();
    return { menu, opened, picture };
  }
  const offline = await collection(browser, true);
  check(offline.menu >= 0, "offline, the service worker starts the game");
  check(offline.opened >= 0, "offline, a tap opens the collection");
  const fresh = await collection(await browser.createBrowserContext(), false);
  let differing = 0;
  for (let i = 0; i < Math.min(fresh.picture.data.length, offline.picture.data.length); i++)
    if (Math.abs(fresh.picture.data[i] - offline.picture.data[i]) > 24) differing++;
  const share = differing / Math.max(1, offline.picture.data.length);
  check(fresh.opened >= 0 && share > 0.05,
    `the collection shows the kept photos (${(share * 100).toFixed(0)} % differs from a fresh profile's)`);

  // ---- 4. a new version replaces the old offline copy ----
  const before = await openPage("");
  const oldCaches = await before.page.evaluate(() => caches.keys());
  nextVersion = true;
  const caches = await before.page.evaluate(async () => {
    const registration = await navigator.serviceWorker.getRegistration();
    await registration.update();
    for (let i = 0; i < 100; i++) {
      const names = await caches.keys();
      if (names.length === 1 && names[0].endsWith("-next")) return names;
      await new Promise((r) => setTimeout(r, 100));
    }
    return caches.keys();
  });
  check(oldCaches.length === 1 && caches.length === 1 && caches[0] === oldCaches[0] + "-next",
    `a new version replaces the old offline copy (${oldCaches.join(", ")} -> ${caches.join(", ")})`);
  await before.page.close();

  // ---- 5. the browser's own share sheet stands behind the grown-ups' check ----
  {
    const shareContext = await browser.createBrowserContext();
    const page = await shareContext.newPage();
    watch(page, "the browser's share");
    // A browser that can share files; its share is recorded, not shown.
    await page.evaluateOnNewDocument(() => {
      window.vestaloShared = [];
      navigator.canShare = () => true;
      navigator.share = (data) => {
        window.vestaloShared.push({ text: data.text, files: data.files.length, type: data.files[0].type });
        console.log("[test] navigator.share: " + data.text);
        return Promise.resolve();
      };
    });
    await page.setViewport({ ...kViewport, hasTouch: true, isMobile: true, isLandscape: true });
    const from = lines.length;
    await page.goto(`${origin}/?autoplay&runs=1&seed=4`);
    await page.waitForFunction(() => window.Module && Module.vestaloExitCode !== undefined, { timeout: 600000, polling: 500 });
    const shared = await page.evaluate(() => window.vestaloShared);
    const passed = sharesPassTheCheck(from);
    check(shared.length === 1 && shared[0].files === 1 && shared[0].type === "image/png" && /^In Vestalo I Achieve {2}/.test(shared[0].text),
      `the browser's share got the photo and the message once (${JSON.stringify(shared)})`);
    check(passed.ok && passed.shares === 1 && passed.refusals === 2,
      `the browser's share came only after a grown-up passed the check; "Not now" and a wrong answer shared nothing ` +
      `(${passed.shares} shares, ${passed.refusals} refusals)`);
    check(!lines.slice(from).some((l) => /Share sheet: "/.test(l)), "where the browser can share, the game's own sheet stays closed");
    await page.close();
    await shareContext.close();
  }
  // ---- 6. the site's storage cleared during a write ----
  const cleared = await openPage("?scale=1", { touch: true });
  const cdp = await cleared.page.createCDPSession();
  const syncs = () => cleared.page.evaluate(() => Module.vestaloSyncs);
  // A file written and synced, and the storage cleared as the sync runs (at
  // a few moments into it, so one of them lands mid-write).
  for (const delay of [0, 1, 3, 8, 20]) {
    await cleared.page.evaluate((n) => {
      Module.FS.writeFile(`/data/vestalo-check-${n}.txt`, "x".repeat(200000));
      Module.vestaloSyncStorage();
    }, delay);
    await sleep(delay);
    await cdp.send("Storage.clearDataForOrigin", { origin, storageTypes: "indexeddb" });
  }
  await sleep(500);
  const syncsBefore = await syncs();
  await cleared.page.evaluate(() => {
    Module.FS.writeFile("/data/vestalo-check-after.txt", "after the clear");
    Module.vestaloSyncStorage();
  });
  let landed = false;
  for (let i = 0; i < 100 && !landed; i++) {
    await sleep(200);
    landed = (await syncs()) > syncsBefore && await cleared.page.evaluate(() => new Promise((resolve) => {
      const open = indexedDB.open("/data");
      open.onerror = () => resolve(false);
      open.onsuccess = () => {
        const db = open.result;
        if (!db.objectStoreNames.contains("FILE_DATA")) return resolve(false);
        const get = db.transaction("FILE_DATA").objectStore("FILE_DATA").get("/data/vestalo-check-after.txt");
        get.onsuccess = () => { db.close(); resolve(!!get.result); };
        get.onerror = () => { db.close(); resolve(false); };
      };
    }));
  }
  const failures = await cleared.page.evaluate(() => Module.vestaloSyncFailures);
  check(landed, `a save after the storage was cleared mid-write lands (${failures} failed syncs tried again)`);

  // ---- 7. random taps ----
  let seed = 7;
  const random = () => ((seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648);
  // The store and policy pages stay shut: a wild tap may reach their buttons.
  await cleared.page.evaluate(() => { window.open = () => null; });
  const tapsFrom = errors.length;
  for (let i = 0; i < 300; i++) {
    await cleared.page.touchscreen.tap(random() * kViewport.width, random() * kViewport.height);
    await sleep(random() * 40);
  }
  const tapErrors = errors.slice(tapsFrom).filter((e) => /cancel/i.test(e));
  check(tapErrors.length === 0, `300 random taps cancel no touch that cannot be cancelled (${tapErrors.length} console errors)`);
  await cleared.page.close();
} catch (e) {
  check(false, `the check ran to its end: ${e.stack || e}`);
  console.log("web check: the page's last lines:\n  " + lines.slice(-25).join("\n  "));
} finally {
  for (const e of errors) console.log(`web check: ${e}`);
  check(errors.length === 0, "no page errors, console errors, WebGL warnings or requests to other sites");
  await browser.close();
  server.close();
  fs.rmSync(profile, { recursive: true, force: true });
}
const seconds = { chromium: Math.round((Date.now() - checkStarted) / 1000) };
if (engines.length) Object.assign(seconds, await runEngines(engines, { dir, check }));
console.log(`web check: seconds per engine: ${Object.entries(seconds).map(([e, s]) => `${e} ${s}`).join(", ")}`);
console.log(failures ? `web check: ${failures} failure(s)` : "web check: passed");
process.exit(failures ? 1 : 0);
