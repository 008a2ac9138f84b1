// The privacy notice in the browser: serves build/web from 127.0.0.1 and
// drives Debian's chromium (headless).
//
//   1. The site's privacy page (privacy.html) is served, is in the offline
//      copy (the service worker's FILES) and loads nothing but itself.
//   2. ?autoplay&runs=1: the consent's privacy button opens the game's own
//      notice only after a passed grown-ups' check, and the play-through
//      shows no advert (each counted moment says so in the console).
// Throughout: no page errors, no console errors, no request to another site.
//
//   node privacy_check.mjs --dir build/web [--shot build/web-check/privacy.png]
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
const shot = option("--shot", "");
const chromium = process.env.CHROMIUM || "/usr/lib/chromium/chromium";

let failures = 0;
function check(ok, what) {
  console.log(`privacy check: ${ok ? "ok  " : "FAIL"} ${what}`);
  if (!ok) failures++;
}

const { server, origin } = await serveSite(dir);

const swFiles = JSON.parse("[" + /var FILES = \[([^\]]*)\]/.exec(fs.readFileSync(path.join(dir, "sw.js"), "utf8"))[1] + "]");
check(swFiles.includes("privacy.html"), "the offline copy keeps privacy.html");

const profile = fs.mkdtempSync(path.join(os.tmpdir(), "vestalo-privacy-profile-"));
const browser = await puppeteer.launch({
  executablePath: chromium,
  headless: true,
  userDataDir: profile,
  args: ["--no-sandbox", "--enable-unsafe-swiftshader", "--use-angle=swiftshader"],
});
const lines = [];
const errors = [];
function watch(page, label) {
  page.on("console", (m) => {
    lines.push(m.text());
    if (m.type() === "error") errors.push(`${label}: console error: ${m.text()}`);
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

try {
  // ---- 1. the site's page ----
  {
    const page = await browser.newPage();
    watch(page, "privacy.html");
    const requests = [];
    page.on("request", (r) => requests.push(r.url()));
    const response = await page.goto(`${origin}/privacy.html`, { waitUntil: "load" });
    check(response && response.status() === 200, "privacy.html is served");
    const text = await page.evaluate(() => document.body.innerText);
    check(/no network calls/.test(text) && /grown-up/.test(text), "privacy.html reads as the notice");
    check(requests.every((u) => u.startsWith(origin)), `privacy.html loads only its own site (${requests.length} requests)`);
    await page.close();
  }

  // ---- 2. the notice in the game, after the grown-ups' check ----
  {
    const page = await browser.newPage();
    await page.setViewport({ width: 640, height: 288, deviceScaleFactor: 2 });
    watch(page, "autoplay");
    const start = lines.length;
    await page.goto(`${origin}/?autoplay&runs=1&seed=4&verbose`);
    const open = await waitForLine(/menu: the privacy notice is open/, 90000, start);
    check(open >= 0, "the consent's privacy button opens the game's own notice");
    if (open >= 0) {
      const before = lines.slice(start, open);
      const asked = before.map((l, i) => (/Grown-ups' check: What is/.test(l) ? i : -1)).filter((i) => i >= 0);
      const passed = before.findIndex((l) => /Grown-ups' check: passed/.test(l));
      check(asked.length > 0 && passed > asked[asked.length - 1], "after a passed grown-ups' check");
      if (shot) {
        fs.mkdirSync(path.dirname(path.resolve(shot)), { recursive: true });
        await page.screenshot({ path: path.resolve(shot) });
      }
    }
    const done = await waitForLine(/autoplay: run 1 played through/, 240000, start);
    check(done >= 0, "the play-through reaches the collection");
    const played = lines.slice(start);
    check(played.some((l) => /ads: no advert shown for Interstitial_Android \(no ad network is set\)/.test(l)),
      "leaving the show asks for an interstitial and none is shown");
    check(!played.some((l) => /Ad Loaded:/.test(l)), "no advert is loaded");
    await page.close();
  }
} finally {
  for (const e of errors) console.log(`privacy check: ${e}`);
  check(errors.length === 0, "no page error, no console error, no request to another site");
  await browser.close();
  server.close();
  fs.rmSync(profile, { recursive: true, force: true });
}
process.exit(failures ? 1 : 0);
