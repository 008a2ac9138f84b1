// The notch check: a phone held sideways with its notch and rounded corners
// (59 CSS pixels at each side) and its home bar (21 at the bottom), as
// Chromium emulates them (Emulation.setSafeAreaInsetsOverride). Serves
// build/web from 127.0.0.1 and plays a whole autoplay in headless chromium:
//
//   1. the game hears the page's insets (CSS pixels times the canvas's
//      density);
//   2. at every moment sampled (the menu, the dress-up, the show, the share
//      panel, the popups, the collection) no button a finger can press lies
//      under an inset where it rests;
//   3. insets that change while it plays (the phone turned the other way
//      round: the cut-out on the other side) reach the game;
//   4. no page errors, no console errors.
//
//   node insets_check.mjs --dir build/web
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

// An iPhone held sideways: 844 x 390 CSS pixels at 3.
const kViewport = { width: 844, height: 390, deviceScaleFactor: 3 };
const kNotch = { top: 0, left: 59, right: 59, bottom: 21 };
const kTurned = { top: 0, left: 0, right: 47, bottom: 21 };

let failures = 0;
function check(ok, what) {
  console.log(`insets check: ${ok ? "ok  " : "FAIL"} ${what}`);
  if (!ok) failures++;
}
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// ---- the server: our files only, from 127.0.0.1 ----
const { server, origin } = await serveSite(dir);

const profile = fs.mkdtempSync(path.join(os.tmpdir(), "vestalo-insets-profile-"));
const browser = await puppeteer.launch({
  executablePath: chromium,
  headless: true,
  userDataDir: profile,
  args: ["--no-sandbox", "--enable-unsafe-swiftshader", "--use-angle=swiftshader"],
});

const lines = [];
const errors = [];
const waitForLine = async (pattern, timeoutMs, from = 0) => {
  const due = Date.now() + timeoutMs;
  while (Date.now() < due) {
    const i = lines.slice(from).findIndex((l) => pattern.test(l));
    if (i >= 0) return from + i;
    await sleep(100);
  }
  return -1;
};

// Where a target lies under an inset (canvas pixels, from the top left),
// or "" when it is clear of all four. Half a pixel is rounding.
function under(target, frame) {
  const [x, y, w, h] = target;
  const [left, top, right, bottom] = frame.insets;
  const sides = [];
  if (x < left - 0.5) sides.push("left");
  if (y < top - 0.5) sides.push("top");
  if (x + w > frame.width - right + 0.5) sides.push("right");
  if (y + h > frame.height - bottom + 0.5) sides.push("bottom");
  return sides.join(", ");
}

try {
  const page = await browser.newPage();
  page.on("console", (m) => {
    lines.push(m.text());
    if (m.type() === "error") errors.push(`console error: ${m.text()}`);
  });
  page.on("pageerror", (e) => errors.push(`page error: ${e.message}`));
  await page.setViewport({ ...kViewport, hasTouch: true, isMobile: true, isLandscape: true });
  const cdp = await page.createCDPSession();
  await cdp.send("Emulation.setSafeAreaInsetsOverride", { insets: kNotch });
  await page.goto(`${origin}/?autoplay&runs=1&seed=3`);
  await page.waitForFunction(() => window.Module && Module.vestaloFirstFrame !== undefined, { timeout: 30000 });
  await page.evaluate(() => { Module.vestaloWatchTargets = true; });

  // 1. The page's insets, as CSS pixels, and as the game has them.
  const css = await page.evaluate(() => Module.vestaloSafeArea);
  check(JSON.stringify(css) === JSON.stringify([kNotch.left, kNotch.top, kNotch.right, kNotch.bottom]),
    `the page reads the emulated insets (${JSON.stringify(css)} CSS pixels)`);
  // Read at the game's own frame: the insets it lays out by, and the canvas's density then.
  const heard = async (want) => {
    for (let i = 0; i < 50; i++) {
      const seen = await page.evaluate(() => {
        const t = Module.vestaloTouchTargets;
        return t ? { insets: t.insets, width: t.width, css: innerWidth } : null;
      });
      if (seen) {
        const density = seen.width / seen.css;
        const expected = [want.left, want.top, want.right, want.bottom].map((v) => Math.round(v * density));
        if (JSON.stringify(seen.insets) === JSON.stringify(expected)) return { ok: true, seen, expected };
        if (i === 49) return { ok: false, seen, expected };
      }
      await sleep(100);
    }
    return { ok: false, seen: null, expected: null };
  };
  const first = await heard(kNotch);
  check(first.ok, `the game lays out by the insets times the canvas's density ` +
    `(${JSON.stringify(first.seen && first.seen.insets)}, expected ${JSON.stringify(first.expected)})`);

  // 2. Every few moments to the end of the play-through: the buttons shown are clear of the insets.
  // A button is judged where it rests: at the same place in two samples
  // running (one sliding in from the screen's edge passes the inset).
  const scenes = new Set(), paths = new Set(), faults = new Map();
  let samples = 0, turned = false, turnedHeard = null, before = new Map();
  const started = Date.now();
  while (Date.now() - started < 600000) {
    const state = await page.evaluate(() => ({ done: Module.vestaloExitCode !== undefined, frame: Module.vestaloTouchTargets }));
    if (state.frame && state.frame.targets.length) {
      samples++;
      scenes.add(state.frame.scene);
      const now = new Map();
      for (const t of state.frame.targets) {
        paths.add(t[4]);
        const place = t.slice(0, 4).map((v) => Math.round(v)).join(",") + " " + state.frame.insets.join(",");
        now.set(t[4], place);
        const sides = under(t, state.frame);
        if (sides && before.get(t[4]) === place && !faults.has(t[4]))
          faults.set(t[4], `${t[4]} (${t.slice(0, 4).map((v) => Math.round(v)).join(", ")}) under the ${sides} inset ` +
            `(insets ${state.frame.insets.join(", ")} of ${state.frame.width} x ${state.frame.height}, scene ${state.frame.scene})`);
      }
      before = now;
    }
    if (state.done) break;
    // 3. Halfway into the dress-up the phone is turned round: the cut-out on the other side.
    if (!turned && state.frame && state.frame.scene === 1 && samples > 20) {
      turned = true;
      await cdp.send("Emulation.setSafeAreaInsetsOverride", { insets: kTurned });
      turnedHeard = await heard(kTurned);
    }
    await sleep(150);
  }
  check((await page.evaluate(() => Module.vestaloExitCode)) === 0, "the autoplay finished with exit code 0");
  console.log(`insets check: ${samples} moments sampled in scenes ${[...scenes].sort().join(", ")}, ${paths.size} buttons seen`);
  check([1, 2, 3].every((s) => scenes.has(s)) && paths.size >= 10, "the samples cover the menu's, the dress-up's and the collection's buttons");
  check(turned && turnedHeard && turnedHeard.ok, `insets changed while playing reach the game ` +
    `(${JSON.stringify(turnedHeard && turnedHeard.seen && turnedHeard.seen.insets)}, expected ` +
    `${JSON.stringify(turnedHeard && turnedHeard.expected)})`);
  for (const fault of faults.values()) console.log(`insets check:   ${fault}`);
  check(faults.size === 0, `no button lies under an inset (${faults.size} did)`);
  check((await waitForLine(/web: safe area insets/, 1000)) >= 0, "the game says which insets it lays out by");
  await page.close();
} catch (e) {
  check(false, `the check ran to its end: ${e.stack || e}`);
  console.log("insets check: the page's last lines:\n  " + lines.slice(-25).join("\n  "));
} finally {
  for (const e of errors) console.log(`insets check: ${e}`);
  check(errors.length === 0, "no page errors or console errors");
  await browser.close();
  server.close();
  fs.rmSync(profile, { recursive: true, force: true });
}
console.log(failures ? `insets check: ${failures} failure(s)` : "insets check: passed");
process.exit(failures ? 1 : 0);
