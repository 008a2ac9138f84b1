// The storage check: the site's storage made small (the origin's quota set
// through the browser's own controls, as a nearly full phone has it), then
// ten play-throughs in the same profile, each a new visit
// (?autoplay&runs=1). Until the storage is full each photo is stored and
// counted; from then on:
//   - a photo that could not be stored is never counted ("LastImage" does
//     not move) or announced ("Photo saved!" does not show): the not-saved
//     picture shows instead, and one line of the game says why;
//   - the earlier photos and the progress keys are all still there;
//   - the first stored photo asks the browser to keep the storage
//     (navigator.storage.persist), and the browser's answer is said.
// Throughout: no page errors, and no console errors but the autoplay's own
// "saved no photo" of a run whose photo did not fit.
//
//   node storage_check.mjs --dir build/web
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
const chromium = process.env.CHROMIUM || "/usr/lib/chromium/chromium";

// A phone's storage nearly full: room for the game and a few photos.
const kQuotaBytes = 12 * 1024 * 1024;
const kRuns = 10;
const kViewport = { width: 640, height: 288, deviceScaleFactor: 2 };

let failures = 0;
function check(ok, what) {
  console.log(`storage check: ${ok ? "ok  " : "FAIL"} ${what}`);
  if (!ok) failures++;
}

// ---- the server: our files only, from 127.0.0.1 ----
const { server, origin } = await serveSite(dir);

const profile = fs.mkdtempSync(path.join(os.tmpdir(), "vestalo-storage-profile-"));
const browser = await puppeteer.launch({
  executablePath: chromium,
  headless: true,
  userDataDir: profile,
  args: ["--no-sandbox", "--enable-unsafe-swiftshader", "--use-angle=swiftshader"],
});

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// What the page's storage holds: the prefs file's keys and values, and the photos.
async function stored(page) {
  return page.evaluate(async () => {
    const readAll = (name) => new Promise((resolve, reject) => {
      const open = indexedDB.open(name);
      open.onerror = () => reject(open.error);
      open.onsuccess = () => {
        const db = open.result;
        if (!db.objectStoreNames.contains("FILE_DATA")) {
          db.close();
          return resolve({});
        }
        const out = {};
        const cursor = db.transaction("FILE_DATA").objectStore("FILE_DATA").openCursor();
        cursor.onsuccess = () => {
          const c = cursor.result;
          if (!c) {
            db.close();
            return resolve(out);
          }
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
    const keys = {};
    for (const line of text.split("\n").slice(1)) {
      const eq = line.indexOf("=");
      if (line.length > 2 && eq > 2) keys[line.slice(2, eq)] = line.slice(eq + 1);
    }
    const photos = Object.keys(gallery).filter((k) => /\/Kelvaro\/Vestalo\d+\.png$/.test(k) && gallery[k]).sort();
    return { keys, photos };
  });
}

const number = (photo) => Number(/Vestalo(\d+)\.png$/.exec(photo)[1]);

try {
  let before = { keys: {}, photos: [] };
  let saved = 0, notSaved = 0;
  const asked = [];
  const unexpected = [];
  // One page for every visit: the quota's override lasts as long as the
  // session that set it.
  const page = await browser.newPage();
  let lines = [], run = 0;
  page.on("console", (m) => {
    lines.push(m.text());
    if (m.type() === "error" && !/^\[error\] autoplay: run \d+ saved no photo/.test(m.text()))
      unexpected.push(`run ${run}: console error: ${m.text()}`);
  });
  page.on("pageerror", (e) => unexpected.push(`run ${run}: page error: ${e.message}`));
  await page.setViewport({ ...kViewport, isLandscape: true });
  const cdp = await page.createCDPSession();
  await cdp.send("Storage.overrideQuotaForOrigin", { origin, quotaSize: kQuotaBytes });
  for (run = 1; run <= kRuns; run++) {
    lines = [];
    await page.goto(`${origin}/?autoplay&runs=1&seed=${run}&verbose&scale=2`);
    await page.waitForFunction(() => window.Module && Module.vestaloExitCode !== undefined, { timeout: 600000, polling: 500 });
    const code = await page.evaluate(() => Module.vestaloExitCode);
    // The syncs after the run's last writes land (progress, the log).
    await sleep(1500);
    const after = await stored(page);
    const quota = await cdp.send("Storage.getUsageAndQuota", { origin });
    if (!quota.overrideActive) throw new Error("the quota's override was lost");

    const why = lines.filter((l) => /photo Vestalo\d+\.png not saved: /.test(l));
    const notice = lines.some((l) => /photo: the saved-photo notice shows/.test(l));
    const cloud = lines.some((l) => /photo: the not-saved picture shows/.test(l));
    asked.push(...lines.filter((l) => /^\[info\] storage: (the browser|this browser)/.test(l)));
    const added = after.photos.filter((p) => !before.photos.includes(p));
    const kept = before.photos.every((p) => after.photos.includes(p));
    const keysKept = Object.keys(before.keys).every((k) => k in after.keys);
    const last = Number(after.keys.LastImage || 0), lastBefore = Number(before.keys.LastImage || 0);
    const summary = `run ${run}: exit ${code}, ${after.photos.length} photos stored, LastImage ${last}, ` +
      `${(quota.usage / 1048576).toFixed(1)} MB of ${(quota.quota / 1048576).toFixed(0)} MB used`;
    if (code === 0) {
      saved++;
      check(added.length === 1 && notice && !cloud && why.length === 0 && last === number(added[0]) + 1,
        `${summary}: the photo is stored (${added.join(", ")}), counted and announced`);
    } else {
      notSaved++;
      check(code === 4 && added.length === 0 && !notice && cloud && last === lastBefore,
        `${summary}: a photo that did not fit is not stored, counted or announced; the not-saved picture shows`);
      check(why.length === 1 && /the browser's storage for this site is full/.test(why[0]),
        `run ${run}: one line says why (${why.join(" | ") || "none"})`);
    }
    check(kept && keysKept, `run ${run}: the earlier photos and progress keys are all still there`);
    before = after;
  }
  check(saved > 0 && notSaved > 0, `the storage filled up on the way (${saved} photos stored, ${notSaved} did not fit)`);
  check(asked.length > 0, `a stored photo asked the browser to keep the storage, and its answer was said (${asked[0] || "none"})`);
  for (const e of unexpected) console.log(`storage check: ${e}`);
  check(unexpected.length === 0, "no page errors and no console errors but a full storage's \"saved no photo\"");
} catch (e) {
  check(false, `the check ran to its end: ${e.stack || e}`);
} finally {
  await browser.close();
  server.close();
  fs.rmSync(profile, { recursive: true, force: true });
}
console.log(failures ? `storage check: ${failures} failure(s)` : "storage check: passed");
process.exit(failures ? 1 : 0);
