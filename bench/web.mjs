// The browser build as a phone meets it: build/web served from 127.0.0.1 in
// Debian's chromium (headless), on a phone's viewport held sideways (915 x
// 412 CSS pixels) at the phone's density (2.625) and at 1, with the CPU at
// full speed and slowed four times. Each run is a first visit (a fresh
// profile) that plays one play-through (the autoplay) and prints:
//   - the first frame and the menu's first frame (ms after navigation);
//   - the main thread's long tasks (over 50 ms) after the first frame: the
//     longest, how many, and the time they took;
//   - the frame pacing: frames a second, median / p95 / longest interval,
//     intervals over 33 and 100 ms; the canvas's density at the end;
//   - the show's drawn frames (from the show's first frame to the photo):
//     the share drawn at each density;
//   - the bytes of the first visit (page and service worker, as sent).
// Figures are printed, never asserted; the goals are printed beside them.
//
//   node bench/web.mjs [--dir build/web] [--seconds 90] [--only phone-x1] [--tasks] [--shots DIR] [--log DIR] [--profile DIR]
//   node bench/web.mjs --engine chromium|firefox|webkit[,...]
// (--engine: the same phone, 915 x 412 at density 2, in each engine named,
// one play-through each, as the browser check drives them (tests/web/engines;
// Firefox and WebKit on a virtual display of their own): the first frame,
// the menu, the longest gap between display frames after the first frame,
// and the density the canvas has reached by the end of the play-through.)
// (tablet-x1: a tablet held sideways, 1180 x 820 at 2)
// Uses the browser check's puppeteer-core (tests/web: scripts/web --test
// installs it).
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { createRequire } from "node:module";

const require = createRequire(new URL("../tests/web/package.json", import.meta.url));
const puppeteer = require("puppeteer-core");

const args = process.argv.slice(2);
const option = (name, fallback) => {
  const i = args.indexOf(name);
  return i >= 0 && i + 1 < args.length ? args[i + 1] : fallback;
};
const dir = path.resolve(option("--dir", "build/web"));
const seconds = Number(option("--seconds", "90"));
const only = option("--only", "");
// --tasks: each long task after the first frame, with the game's log lines just before and during it.
const showTasks = args.includes("--tasks");
const chromium = process.env.CHROMIUM || "/usr/lib/chromium/chromium";
if (!fs.existsSync(path.join(dir, "vestalo.wasm"))) {
  console.error(`web bench: no build in ${dir} (scripts/web builds one)`);
  process.exit(2);
}

// ---- --engine: one play-through in each engine, side by side ----
async function benchEngines(names) {
  const { serveWatched } = await import("../tests/web/engines/server.mjs");
  const { startXvfb } = await import("../tests/web/engines/xvfb.mjs");
  const { takeNews } = await import("../tests/web/engines/lean.mjs");
  const { openChromium } = await import("../tests/web/engines/chromium.mjs");
  const { openFirefox } = await import("../tests/web/engines/firefox.mjs");
  const { openWebKit } = await import("../tests/web/engines/webkit.mjs");
  const size = { width: 915, height: 412, scale: 2 };
  const server = await serveWatched(dir);
  const xvfb = names.some((n) => n !== "chromium") ? await startXvfb({ width: 2800, height: 2000 }) : null;
  const open = {
    chromium: () => openChromium(puppeteer, size),
    firefox: () => openFirefox(puppeteer, { ...size, display: xvfb.display }),
    webkit: () => openWebKit({ ...size, display: xvfb.display }),
  };
  console.log(`web bench: ${dir}, a phone held sideways (${size.width} x ${size.height} at ${size.scale}), one play-through an engine (at most ${seconds} s), a fresh profile each`);
  console.log("engine     first     menu   longest gap after first   density reached   frames a second   engine version");
  for (const name of names) {
    const driver = await open[name]();
    try {
      const started = Date.now();
      await driver.open(`${server.origin}/?autoplay&runs=1&seed=3&verbose`);
      const lines = [], times = [], frames = [];
      let first = null, density = 0, exit = null;
      while (Date.now() - started < seconds * 1000) {
        const news = await driver.run(takeNews);
        lines.push(...news.lines);
        times.push(...news.times);
        frames.push(...news.frames);
        if (news.first !== null) first = news.first;
        exit = news.exit;
        if (exit !== null) break;  // the page's canvas once the game ends is not the game's
        density = news.density;
        await sleep(500);
      }
      const menuAt = lines.findIndex((l) => /world: scene 2 loading/.test(l));
      const play = first === null ? [] : frames.filter((t) => t > first);
      const gaps = play.slice(1).map((t, i) => t - play[i]);
      const span = play.length > 1 ? (play[play.length - 1] - play[0]) / 1000 : 0;
      const pad = (v, n) => String(v).padStart(n);
      console.log(`${name.padEnd(9)} ${pad(ms(first), 7)} ${pad(ms(menuAt >= 0 ? times[menuAt] : undefined), 8)}` +
        `   ${pad(ms(gaps.length ? Math.max(...gaps) : undefined), 12)}              ${pad(density.toFixed(2), 6)}` +
        `            ${pad(span ? ((play.length - 1) / span).toFixed(1) : "-", 5)}          ${driver.version}` +
        `${exit === 0 ? "" : `  (play-through cut at ${Math.round((Date.now() - started) / 1000)} s)`}`);
    } finally {
      await driver.close();
    }
    if (driver.errors.length) console.log(`  ${name}: ${driver.errors.length} WebGL warnings`);
  }
  if (xvfb) await xvfb.stop();
  await server.close();
}
// --shots DIR: a screenshot of the page every few seconds of each run (DIR/<run>-<second>s.png).
const shotsDir = option("--shots", "");
// --log DIR: the game's log lines of each run, with their time (DIR/<run>.log).
const logDir = option("--log", "");
// --profile DIR: the main thread's CPU profile from navigation to the menu
// (DIR/<run>.cpuprofile, for the browser's DevTools) and its functions by
// self time, printed.
const profileDir = option("--profile", "");
const phone = { width: 915, height: 412 };
const tablet = { width: 1180, height: 820 };
const runs = [
  { name: "phone-x1", ...phone, scale: 2.625, cpu: 1 },
  { name: "phone-x4", ...phone, scale: 2.625, cpu: 4 },
  { name: "1x-x1", ...phone, scale: 1, cpu: 1 },
  { name: "1x-x4", ...phone, scale: 1, cpu: 4 },
  // A tablet held sideways at 2.
  { name: "tablet-x1", ...tablet, scale: 2, cpu: 1 },
].filter((r) => (only ? only.split(",").includes(r.name) : !r.optional));

// ---- our files only, from 127.0.0.1 ----
const { serveSite } = await import("../tests/web/site.mjs");
const { server, origin } = await serveSite(dir);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Installed before the page's own scripts: long tasks and display frames.
function watchThePage() {
  window.vestaloBench = { longTasks: [], frames: [] };
  try {
    new PerformanceObserver((list) => {
      for (const e of list.getEntries()) window.vestaloBench.longTasks.push({ start: e.startTime, ms: e.duration });
    }).observe({ type: "longtask", buffered: true });
  } catch (e) { /* no long tasks here */ }
  // When the game's lines say a scene starts loading (the verbose log).
  window.vestaloBench.loads = [];
  window.vestaloBench.lines = [];
  const log = console.log;
  console.log = function (...line) {
    const now = performance.now();
    const m = /world: scene (\d+) loading/.exec(String(line[0]));
    if (m) window.vestaloBench.loads.push({ scene: +m[1], t: now });
    window.vestaloBench.lines.push({ t: now, text: String(line[0]).slice(0, 400) });
    return log.apply(this, line);
  };
  const tick = (t) => {
    window.vestaloBench.frames.push(t);
    requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
}

const quantile = (sorted, q) => (sorted.length ? sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))] : 0);
const ms = (v) => (v === undefined || v === null ? "-" : `${Math.round(v)} ms`);

const engineNames = option("--engine", "");
if (engineNames) {
  const names = engineNames.split(",");
  const unknown = names.filter((n) => !["chromium", "firefox", "webkit"].includes(n));
  if (unknown.length) {
    console.error(`web bench: --engine takes chromium, firefox or webkit, not ${unknown.join(", ")}`);
    process.exit(2);
  }
  await benchEngines(names);
  process.exit(0);
}

// The functions that held the main thread longest in a CPU profile, by self time.
function printSelfTimes(name, cpu) {
  const byId = new Map(cpu.nodes.map((n) => [n.id, n]));
  const self = new Map();
  let total = 0;
  cpu.samples.forEach((id, i) => {
    const dt = (cpu.timeDeltas[i + 1] ?? 0) / 1000;
    const f = byId.get(id).callFrame;
    const key = `${f.functionName || "(anonymous)"} ${f.url ? path.basename(f.url) : ""}`.trim();
    self.set(key, (self.get(key) || 0) + dt);
    total += dt;
  });
  const top = [...self.entries()].filter(([k]) => k !== "(idle)").sort((a, b) => b[1] - a[1]).slice(0, 25);
  console.log(`  ${name}: profile to the menu, ${Math.round(total)} ms sampled, ${Math.round(self.get("(idle)") || 0)} ms idle; by self time:`);
  for (const [k, v] of top) console.log(`    ${v.toFixed(1).padStart(7)} ms  ${k}`);
}

async function run(config) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "vestalo-web-bench-"));
  const browser = await puppeteer.launch({
    executablePath: chromium,
    headless: true,
    userDataDir: profile,
    args: ["--no-sandbox", "--enable-unsafe-swiftshader", "--use-angle=swiftshader", "--autoplay-policy=no-user-gesture-required"],
  });
  // Bytes as sent, the page's and the service worker's (it fetches the bundle for offline play).
  let bytes = 0;
  const counted = new Set();
  const countBytes = async (session) => {
    session.on("Network.loadingFinished", (e) => {
      if (!counted.has(e.requestId)) {
        counted.add(e.requestId);
        bytes += e.encodedDataLength;
      }
    });
    await session.send("Network.enable");
  };
  browser.on("targetcreated", async (target) => {
    if (target.type() !== "service_worker") return;
    try {
      await countBytes(await target.createCDPSession());
    } catch (e) { /* gone already */ }
  });
  const errors = [];
  try {
    const page = await browser.newPage();
    page.on("pageerror", (e) => errors.push(e.message));
    page.on("console", (m) => {
      if (m.type() === "error") errors.push(m.text());
    });
    const cdp = await page.createCDPSession();
    await countBytes(cdp);
    await cdp.send("Emulation.setCPUThrottlingRate", { rate: config.cpu });
    await page.setViewport({ width: config.width, height: config.height, deviceScaleFactor: config.scale, isMobile: true, hasTouch: true, isLandscape: true });
    await page.evaluateOnNewDocument(watchThePage);
    if (profileDir) {
      await cdp.send("Profiler.enable");
      await cdp.send("Profiler.setSamplingInterval", { interval: 200 });
      await cdp.send("Profiler.start");
    }
    const started = Date.now();
    await page.goto(`${origin}/?autoplay&runs=1&seed=3&verbose`);
    await page.waitForFunction(() => window.Module && Module.vestaloFirstFrame !== undefined, { timeout: 60000, polling: 50 });
    // Each drawn frame's density, as the game tells it.
    await page.evaluate(() => {
      window.vestaloBench.drawn = [];
      Module.onVestaloFrameDrawn = (density) => window.vestaloBench.drawn.push([performance.now(), density]);
    });
    let finished = false;
    let nextShot = 0;
    let profiling = !!profileDir;
    while (Date.now() - started < seconds * 1000) {
      if (profiling && (await page.evaluate(() => window.vestaloBench.loads.some((s) => s.scene === 2)))) {
        profiling = false;
        const { profile: cpu } = await cdp.send("Profiler.stop");
        fs.mkdirSync(profileDir, { recursive: true });
        fs.writeFileSync(path.join(profileDir, `${config.name}.cpuprofile`), JSON.stringify(cpu));
        printSelfTimes(config.name, cpu);
      }
      finished = await page.evaluate(() => Module.vestaloExitCode !== undefined);
      if (finished) break;
      const second = (Date.now() - started) / 1000;
      if (shotsDir && second >= nextShot) {
        fs.mkdirSync(shotsDir, { recursive: true });
        await page.screenshot({ path: path.join(shotsDir, `${config.name}-${String(Math.round(second)).padStart(3, "0")}s.png`) });
        nextShot = second + 3;
      }
      await sleep(500);
    }
    // The offline copy lands after the page: wait for the service worker.
    await page.evaluate(() => Promise.race([navigator.serviceWorker.ready, new Promise((r) => setTimeout(r, 5000))]));
    await sleep(1500);
    const seen = await page.evaluate(() => ({
      first: Module.vestaloFirstFrame,
      scenes: Module.vestaloSceneFrames || [],
      loads: window.vestaloBench.loads,
      lines: window.vestaloBench.lines,
      longTasks: window.vestaloBench.longTasks,
      frames: window.vestaloBench.frames,
      drawn: window.vestaloBench.drawn,
      canvas: document.getElementById("canvas").width,
      css: window.innerWidth,
      exit: Module.vestaloExitCode,
    }));
    if (logDir) {
      fs.mkdirSync(logDir, { recursive: true });
      fs.writeFileSync(path.join(logDir, `${config.name}.log`), seen.lines.map((l) => `${Math.round(l.t)} ${l.text}\n`).join(""));
    }
    // The menu: when the loading scene asks for it (the game's line), and
    // its first frame drawn (where the game tells).
    const menu = seen.loads.find((s) => s.scene === 2);
    const menuDrawn = seen.scenes.find((s) => s.scene === 2);
    const after = seen.longTasks.filter((t) => t.start > seen.first);
    if (showTasks) {
      for (const t of after) {
        console.log(`  task at ${Math.round(t.start)} ms, ${Math.round(t.ms)} ms long`);
        const before = seen.lines.filter((l) => l.t <= t.start).slice(-3);
        const during = seen.lines.filter((l) => l.t > t.start && l.t <= t.start + t.ms);
        for (const l of before) console.log(`      before ${Math.round(l.t)}: ${l.text}`);
        for (const l of during) console.log(`      during ${Math.round(l.t)}: ${l.text}`);
      }
    }
    // The show: from its stage's first frame to the photo.
    const showStart = seen.scenes.find((s) => s.stage > 0);
    const photo = seen.lines.find((l) => /render: photo \d+x\d+/.test(l.text));
    const showDrawn = showStart ? seen.drawn.filter(([t]) => t >= showStart.t && (!photo || t < photo.t)) : [];
    const byDensity = new Map();
    for (const [, d] of showDrawn) byDensity.set(d, (byDensity.get(d) || 0) + 1);
    const longest = after.reduce((m, t) => Math.max(m, t.ms), 0);
    const total = after.reduce((m, t) => m + t.ms, 0);
    const play = seen.frames.filter((t) => t > seen.first);
    const gaps = play.slice(1).map((t, i) => t - play[i]).sort((a, b) => a - b);
    const span = play.length > 1 ? (play[play.length - 1] - play[0]) / 1000 : 0;
    return {
      ...config,
      first: seen.first,
      menu: menu ? menu.t : undefined,
      menuDrawn: menuDrawn ? menuDrawn.t : undefined,
      longest,
      longCount: after.length,
      longTotal: total,
      fps: span > 0 ? (play.length - 1) / span : 0,
      median: quantile(gaps, 0.5),
      p95: quantile(gaps, 0.95),
      worst: gaps.length ? gaps[gaps.length - 1] : 0,
      over33: gaps.filter((g) => g > 33.4).length,
      over100: gaps.filter((g) => g > 100).length,
      density: seen.exit === undefined ? seen.canvas / seen.css : NaN,  // the page's canvas once the game ends is not the game's
      showFrames: showDrawn.length,
      showDensities: [...byDensity.entries()].sort((a, b) => b[0] - a[0]),
      densityChanges: seen.lines.filter((l) => /web: drawing at/.test(l.text)).length,
      bytes,
      finished: seen.exit === 0,
      seconds: Math.round((Date.now() - started) / 1000),
      errors,
    };
  } finally {
    await browser.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

console.log(`web bench: ${dir}, one play-through a run (at most ${seconds} s), a fresh profile each`);
console.log("run        first    menu (drawn)        long>50ms after first: longest / count / total   fps  median  p95  longest  >33  >100  density  first visit");
const results = [];
for (const config of runs) {
  const r = await run(config);
  results.push(r);
  const pad = (s, n) => String(s).padStart(n);
  console.log(
    `${r.name.padEnd(9)} ${pad(ms(r.first), 7)} ${pad(ms(r.menu), 8)} (${pad(ms(r.menuDrawn), 8)})   ${pad(ms(r.longest), 8)} / ${pad(r.longCount, 3)} / ${pad(ms(r.longTotal), 8)}` +
      `      ${pad(r.fps.toFixed(1), 5)} ${pad(r.median.toFixed(1), 6)} ${pad(r.p95.toFixed(0), 5)} ${pad(r.worst.toFixed(0), 7)} ${pad(r.over33, 4)} ${pad(r.over100, 5)}` +
      `  ${pad(Number.isNaN(r.density) ? "-" : r.density.toFixed(2), 6)}   ${(r.bytes / 1048576).toFixed(2)} MB` +
      `${r.finished ? "" : `  (play-through cut at ${r.seconds} s)`}${r.errors.length ? `  ${r.errors.length} page/console errors` : ""}`,
  );
}
server.close();

// The show's drawn frames at each density, each run.
for (const r of results) {
  const shares = r.showDensities.map(([d, n]) => `${d.toFixed(3).replace(/0+$/, "").replace(/\.$/, "")}: ${((100 * n) / r.showFrames).toFixed(0)} %`);
  console.log(`${r.name.padEnd(9)} show: ${r.showFrames} frames drawn, by density ${shares.join(", ") || "-"}; ` +
    `the density changed ${r.densityChanges} times in the run`);
}

// The goals, beside the figures (never asserted).
const phone1 = results.find((r) => r.name === "phone-x1");
const phone4 = results.find((r) => r.name === "phone-x4");
const goal = (ok) => (ok ? "met" : "NOT met");
if (phone1) console.log(`goal: phone, CPU x1, longest task after the first frame <= 50 ms: ${ms(phone1.longest)} (${goal(phone1.longest <= 50)})`);
if (phone4) {
  console.log(`goal: phone, CPU x4, first frame <= 1500 ms: ${ms(phone4.first)} (${goal(phone4.first <= 1500)})`);
  console.log(`goal: phone, CPU x4, menu <= 2500 ms: ${ms(phone4.menu)}, drawn ${ms(phone4.menuDrawn)} (${goal(phone4.menu !== undefined && phone4.menu <= 2500)})`);
}
