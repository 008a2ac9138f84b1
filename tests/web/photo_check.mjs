// The show's photo in the browser: the share panel shows it in its first
// frame, and a page hidden before it is written still keeps it (a phone's
// browser may discard a tab in the background without a word, so what the
// game has still to write when its page is hidden goes to storage at once).
// Serves build/web from 127.0.0.1 and drives Debian's chromium (headless):
//   1. ?autoplay: the show's photo is taken; the first frame drawn with the
//      share panel has the photo in its card (its picture is written to
//      build/web-check/share-first-frame.png, or --panel-shot FILE); after
//      that frame the page gets no more (as a hidden tab gets none), so the
//      photo and the progress are still to be written;
//   2. the page is hidden (another tab comes to the front), then its
//      renderer crashes (Page.crash);
//   3. the site opened again in the same profile: the progress and the
//      photo the game had are in its storage.
// Throughout: no page errors, no console errors but the crash's own.
//
//   node photo_check.mjs --dir build/web [--panel-shot FILE]
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import puppeteer from "puppeteer-core";
import { serveSite } from "./site.mjs";

const args = process.argv.slice(2);
const option = (name, fallback) => {
  const i = args.indexOf(name);
  return i >= 0 && i + 1 < args.length ? args[i + 1] : fallback;
};
const dir = path.resolve(option("--dir", "build/web"));
const panelShot = path.resolve(option("--panel-shot", path.join(dir, "..", "web-check", "share-first-frame.png")));
const chromium = process.env.CHROMIUM || "/usr/lib/chromium/chromium";
const kViewport = { width: 640, height: 288, deviceScaleFactor: 1 };

let failures = 0;
function check(ok, what) {
  console.log(`photo check: ${ok ? "ok  " : "FAIL"} ${what}`);
  if (!ok) failures++;
}

// ---- the server: our files only, from 127.0.0.1 ----
const { server, origin } = await serveSite(dir);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const profile = fs.mkdtempSync(path.join(os.tmpdir(), "vestalo-photo-profile-"));
const launch = () => puppeteer.launch({
  executablePath: chromium,
  headless: true,
  userDataDir: profile,
  args: ["--no-sandbox", "--enable-unsafe-swiftshader", "--use-angle=swiftshader", "--autoplay-policy=no-user-gesture-required"],
});
let browser = await launch();

const lines = [];
const errors = [];
function watch(page, label, { crashes = false } = {}) {
  page.on("console", (m) => {
    lines.push(m.text());
    if (m.type() === "error") errors.push(`${label}: console error: ${m.text()}`);
  });
  page.on("pageerror", (e) => errors.push(`${label}: page error: ${e.message}`));
  if (!crashes) page.on("error", (e) => errors.push(`${label}: ${e.message}`));
}

// The files of the game's storage as the page's own file system has them
// (what the game wrote), or as its database holds them (what is saved):
// path -> { size, head } (the first bytes, for a PNG's signature and width).
function filesInMemory(page) {
  return page.evaluate(() => {
    const out = {};
    const walk = (dir) => {
      for (const name of Module.FS.readdir(dir)) {
        if (name === "." || name === "..") continue;
        const p = `${dir}/${name}`;
        const st = Module.FS.stat(p);
        if (Module.FS.isDir(st.mode)) walk(p);
        else {
          const bytes = Module.FS.readFile(p);
          out[p] = { size: bytes.length, text: p.endsWith(".txt") ? new TextDecoder().decode(bytes) : "", head: Array.from(bytes.slice(0, 24)) };
        }
      }
    };
    walk("/data");
    walk("/gallery");
    return out;
  });
}
function filesInStorage(page) {
  return page.evaluate(async () => {
    const readAll = (name) => new Promise((resolve, reject) => {
      const open = indexedDB.open(name);
      open.onerror = () => reject(open.error);
      open.onsuccess = () => {
        const db = open.result;
        if (!db.objectStoreNames.contains("FILE_DATA")) return resolve({});
        const out = {};
        const cursor = db.transaction("FILE_DATA").objectStore("FILE_DATA").openCursor();
        cursor.onsuccess = () => {
          const c = cursor.result;
          if (!c) {
            db.close();
            return resolve(out);
          }
          if (c.value.contents) {
            const bytes = new Uint8Array(c.value.contents);
            out[c.key] = { size: bytes.length, text: c.key.endsWith(".txt") ? new TextDecoder().decode(bytes) : "", head: Array.from(bytes.slice(0, 24)) };
          }
          c.continue();
        };
        cursor.onerror = () => reject(cursor.error);
      };
    });
    return { ...(await readAll("/data")), ...(await readAll("/gallery")) };
  });
}
const photosOf = (files) => Object.keys(files).filter((p) => /\/Kelvaro\/Vestalo\d+\.png$/.test(p));
const prefsOf = (files) => {
  const file = Object.keys(files).find((p) => p.endsWith("/prefs.txt"));
  return file ? files[file].text.split("\n").slice(1).filter((l) => l.length > 2) : [];
};
const isPng = (head) => head.length >= 24 && head[0] === 0x89 && head[1] === 0x50 && head[2] === 0x4e && head[3] === 0x47;
const pngWidth = (head) => ((head[16] << 24) | (head[17] << 16) | (head[18] << 8) | head[19]) >>> 0;

try {
  // ---- 1. the photo taken, and no frame after it ----
  const page = await browser.newPage();
  watch(page, "the hidden page", { crashes: true });
  await page.setViewport({ ...kViewport, isLandscape: true });
  await page.evaluateOnNewDocument(() => {
    // The first frame drawn with the photo taken (the share panel opens in
    // the photo's own frame) is kept as a picture, and it is the game's last
    // (its main loop paused, as a hidden tab gets no frames).
    window.vestaloFramesStopped = false;
    window.vestaloPanelFrame = "";
    const log = console.log;
    console.log = function (...line) {
      if (!window.vestaloFramesStopped && /render: photo \d+x\d+/.test(String(line[0]))) {
        Module.onVestaloFrameDrawn = () => {
          if (window.vestaloFramesStopped) return;
          window.vestaloFramesStopped = true;
          window.vestaloPanelFrame = document.getElementById("canvas").toDataURL("image/png");
          Module.pauseMainLoop();
        };
      }
      return log.apply(this, line);
    };
  });
  await page.goto(`${origin}/?autoplay&runs=1&seed=3&verbose&scale=1`);
  await page.waitForFunction(() => window.vestaloFramesStopped, { timeout: 600000, polling: 200 });
  await sleep(300);
  // The photo's place in the card (reference pixels of the 2400 x 1080
  // layout: 600 x 150 around the photo's middle) holds the photo, faint
  // under the camera's flash, not an empty card (one colour).
  const panelFrame = await page.evaluate(() => window.vestaloPanelFrame);
  fs.mkdirSync(path.dirname(panelShot), { recursive: true });
  fs.writeFileSync(panelShot, Buffer.from(panelFrame.split(",")[1] || "", "base64"));
  const colours = await page.evaluate(async (url) => {
    const bitmap = await createImageBitmap(await (await fetch(url)).blob());
    const W = bitmap.width, H = bitmap.height, k = H / 1080;
    const canvas = new OffscreenCanvas(W, H);
    const g = canvas.getContext("2d");
    g.drawImage(bitmap, 0, 0);
    const d = g.getImageData(Math.round(W / 2 - 300 * k), Math.round(H / 2 - 160 * k), Math.round(600 * k), Math.round(150 * k)).data;
    const seen = new Set();
    for (let i = 0; i < d.length; i += 4) seen.add((d[i] << 16) | (d[i + 1] << 8) | d[i + 2]);
    return seen.size;
  }, panelFrame);
  check(colours > 40, `the share panel's first frame shows the photo in its card (${colours} colours where it goes; ` +
    `the picture: ${path.relative(process.cwd(), panelShot)})`);
  // Only the photo's own write counts: the start-up's tidy of the album is
  // written through the same gallery before it.
  const photoLine = lines.findIndex((l) => /render: photo \d+x\d+/.test(l));
  const writtenBefore = photoLine >= 0 && lines.slice(photoLine).some((l) => /web: gallery written/.test(l));
  check(!writtenBefore, "the photo was still to be written when the frames stopped");

  // ---- 2. hidden, then crashed ----
  const syncsBefore = await page.evaluate(() => Module.vestaloSyncs);
  const other = await browser.newPage();
  await other.bringToFront();
  const hidden = await page.evaluate(() => document.visibilityState);
  check(hidden === "hidden", `another tab in front hides the page (${hidden})`);
  // The sync the hide started lands in a moment (IndexedDB answers asynchronously).
  let synced = false;
  for (let i = 0; i < 100 && !synced; i++) {
    await sleep(100);
    synced = (await page.evaluate(() => Module.vestaloSyncs)) > syncsBefore;
  }
  check(synced, "hidden, the page synced its storage with no frame to run");
  check(lines.some((l) => /web: the page is hidden or left: the gallery written/.test(l)), "hidden, the page wrote the gallery at once");
  const had = await filesInMemory(page);
  const cdp = await page.createCDPSession();
  await cdp.send("Page.crash").catch(() => {});  // the renderer goes; its answer may never come
  await sleep(500);
  await page.close().catch(() => {});

  // ---- 3. the site again ----
  // A crashed renderer sometimes takes the whole browser down with it (seen
  // on a loaded machine); the browser then starts again on the same profile,
  // as a phone's would, and the storage must still hold everything.
  let again;
  try {
    again = await browser.newPage();
  } catch {
    console.log("photo check: the browser went down with its renderer; starting it again on the same profile");
    browser.process()?.kill("SIGKILL");
    browser = await launch();
    again = await browser.newPage();
  }
  watch(again, "the site again");
  await again.setViewport({ ...kViewport, isLandscape: true });
  await again.goto(`${origin}/?scale=1`);
  await again.waitForFunction(() => window.Module && Module.vestaloFirstFrame !== undefined, { timeout: 60000 });
  const kept = await filesInStorage(again);
  const photosHad = photosOf(had);
  check(photosHad.length === 1 && isPng(had[photosHad[0]].head), `the game had written its photo (${photosHad.join(", ")})`);
  const photosKept = photosOf(kept);
  check(photosHad.length > 0 && photosHad.every((p) => kept[p] && kept[p].size === had[p].size && isPng(kept[p].head) &&
    pngWidth(kept[p].head) === pngWidth(had[p].head)),
    `after the crash the photo is in the storage, whole (${photosKept.map((p) => `${path.basename(p)} ${kept[p].size} bytes, ` +
      `${pngWidth(kept[p].head)} wide`).join("; ") || "none"})`);
  const prefsHad = prefsOf(had), prefsKept = prefsOf(kept);
  // A photo counts once its save has reported back, on a frame; a page hidden
  // before that keeps the photo, and the counter never claims more photos
  // than the storage holds (the next photo numbers past the kept one anyway).
  const counted = Number((prefsOf(kept).find((l) => /^i LastImage=/.test(l)) || "i LastImage=0").split("=")[1]);
  check(counted <= photosKept.length,
    `the stored counter claims no photo the storage lacks (LastImage ${counted}, ${photosKept.length} kept)`);
  check(prefsHad.length > 0 && prefsHad.every((l) => prefsKept.includes(l)),
    `after the crash the progress is in the storage, every key as the game had it (${prefsKept.length} of ${prefsHad.length})`);
  await again.close();
} catch (e) {
  check(false, `the check ran to its end: ${e.stack || e}`);
  console.log("photo check: the page's last lines:\n  " + lines.slice(-25).join("\n  "));
} finally {
  for (const e of errors) console.log(`photo check: ${e}`);
  check(errors.length === 0, "no page errors or console errors");
  if (browser.connected) await browser.close();
  else browser.process()?.kill("SIGKILL");
  server.close();
  fs.rmSync(profile, { recursive: true, force: true });
}
console.log(failures ? `photo check: ${failures} failure(s)` : "photo check: passed");
process.exit(failures ? 1 : 0);
