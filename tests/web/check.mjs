// The browser check: serves build/web from 127.0.0.1 and drives Debian's
// chromium (headless) through the page as a player would.
//
//   1. ?autoplay&runs=2&seed=3: two play-throughs to the collection; the
//      console carries the desktop's lines ("played through", the share
//      message); two photos in the page's storage, 1.5 x the canvas's width
//      in device pixels; the first frame of the loading scene within 2 s.
//   2. A reload of the same profile, touch screen, real clock: progress keys
//      and photos are still there; a tap on play starts the dress-up and
//      the audio runs; the canvas is not blank (the README's screenshot);
//      a resize reaches the game.
//   3. Offline, the same profile: the service worker starts the game; the
//      collection shows the photos (it differs from a fresh profile's).
//   4. A new version of the service worker replaces the old offline copy.
// Throughout: no page errors, no console errors, no request to another site.
// Prints the first frame's time, the gzipped download and the photo's
// longest main-thread hold.
//
//   node check.mjs --dir build/web [--shot docs/screenshots/browser.png]
import http from "node:http";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import zlib from "node:zlib";
import puppeteer from "puppeteer-core";

const args = process.argv.slice(2);
const option = (name, fallback) => {
  const i = args.indexOf(name);
  return i >= 0 && i + 1 < args.length ? args[i + 1] : fallback;
};
const dir = path.resolve(option("--dir", "build/web"));
const shot = option("--shot", "");
const chromium = process.env.CHROMIUM || "/usr/lib/chromium/chromium";

const kFirstFrameLimitMs = 2000;
const kDownloadLimitBytes = 3 * 1024 * 1024;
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
const bundleBytes = [...bundleFiles].reduce((sum, f) => sum + fs.statSync(path.join(dir, f)).size, 0);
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
  res.writeHead(200, { "Content-Type": types[path.extname(file)] || "application/octet-stream", "Cache-Control": "no-cache" });
  served += fs.statSync(file).size;
  fs.createReadStream(file).pipe(res);
});
await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
const origin = `http://127.0.0.1:${server.address().port}`;

// ---- the download, gzipped ----
let download = 0;
const sizes = [];
for (const file of ["vestalo.wasm", "vestalo.js", "vestalo.data"]) {
  const bytes = zlib.gzipSync(fs.readFileSync(path.join(dir, file)), { level: 9 }).length;
  download += bytes;
  sizes.push(`${file} ${(bytes / 1048576).toFixed(2)} MB`);
}
console.log(`web check: gzipped download ${(download / 1048576).toFixed(2)} MB (${sizes.join(", ")}; limit 3 MB)`);
check(download <= kDownloadLimitBytes, "the gzipped download is at most 3 MB");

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

// What the page's storage holds: the prefs file's keys and the photos' widths.
async function storage(page) {
  return page.evaluate(async () => {
    const readAll = (name) => new Promise((resolve, reject) => {
      const open = indexedDB.open(name);
      open.onerror = () => reject(open.error);
      open.onsuccess = () => {
        const db = open.result;
        if (!db.objectStoreNames.contains("FILE_DATA")) return resolve({});
        const store = db.transaction("FILE_DATA").objectStore("FILE_DATA");
        const out = {};
        const cursor = store.openCursor();
        cursor.onsuccess = () => {
          const c = cursor.result;
          if (!c) return resolve(out);
          out[c.key] = c.value.contents ? new Uint8Array(c.value.contents) : null;
          c.continue();
        };
        cursor.onerror = () => reject(cursor.error);
      };
    });
    const data = await readAll("/data");
    const gallery = await readAll("/gallery");
    const prefsFile = Object.keys(data).find((k) => k.endsWith("/prefs.txt"));
    const text = prefsFile && data[prefsFile] ? new TextDecoder().decode(data[prefsFile]) : "";
    const keys = text.split("\n").slice(1).filter((l) => l.length > 2).map((l) => l.slice(2, l.indexOf("=")));
    const photos = {};
    for (const [name, bytes] of Object.entries(gallery)) {
      if (!/\/Kelvaro\/Vestalo\d+\.png$/.test(name) || !bytes) continue;
      // The PNG header's width, big-endian at byte 16.
      photos[name] = bytes.length > 24 ? new DataView(bytes.buffer).getUint32(16) : 0;
    }
    return { keys, photos };
  });
}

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
  const { page, start } = await openPage("?autoplay&runs=2&seed=3");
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
  await page.close();

  // ---- 2. reload, touch, real clock: play ----
  const touch = await openPage("?verbose", { touch: true, noGestures: true });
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
} catch (e) {
  check(false, `the check ran to its end: ${e.stack || e}`);
} finally {
  for (const e of errors) console.log(`web check: ${e}`);
  check(errors.length === 0, "no page errors, console errors or requests to other sites");
  await browser.close();
  server.close();
  fs.rmSync(profile, { recursive: true, force: true });
}
console.log(failures ? `web check: ${failures} failure(s)` : "web check: passed");
process.exit(failures ? 1 : 0);
