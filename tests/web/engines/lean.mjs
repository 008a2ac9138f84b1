// The check every engine passes, kept lean for the engines besides
// Chromium (which has its own, longer one in check.mjs): one whole
// autoplay, a reload that keeps progress and photos (one click through
// the engine's own input wakes the sound where it waits for a gesture), and an offline start through
// the service worker where the engine has one. The page carries the check's
// watcher (server.mjs), so its lines and errors are read from the page.
//
// A driver is { name, open(url), run(fn, ...args), click(x, y), close(),
// errors }; run's fn is sent as source and may be async; errors are what
// the engine itself reported (its WebGL warnings), read after close().
import { readStorage, sharesPassTheCheck } from "./reads.mjs";

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The watcher's news since the last look: lines, errors, the canvas's density.
export function takeNews() {
  const w = window.vestaloWatch;
  if (!w) return { lines: [], errors: ["the check's watcher is not in the page"], density: 0 };
  const canvas = document.getElementById("canvas");
  return {
    lines: w.lines.splice(0),
    times: w.times.splice(0),
    frames: w.frames.splice(0),
    errors: w.errors.splice(0),
    density: canvas && innerWidth ? canvas.width / innerWidth : 0,
    // null, not undefined: WebDriver sends no undefined back.
    exit: window.Module && Module.vestaloExitCode !== undefined ? Module.vestaloExitCode : null,
    first: window.Module && Module.vestaloFirstFrame !== undefined ? Module.vestaloFirstFrame : null,
  };
}

export async function leanRun(driver, { origin, setOffline, check, soundOnGesture = false, log = console.log }) {
  const say = (text) => log(`web check: ${driver.name}: ${text}`);
  const ok = (cond, what) => check(cond, `${driver.name}: ${what}`);
  const errors = [];
  let lines = [];
  let densest = 0;
  // Reads the page's news until `until(news)` holds or the time is up.
  async function follow(until, timeoutMs) {
    const due = Date.now() + timeoutMs;
    for (;;) {
      const news = await driver.run(takeNews);
      lines = lines.concat(news.lines);
      errors.push(...news.errors);
      densest = Math.max(densest, news.density);
      if (until(news)) return news;
      if (Date.now() > due) return null;
      await sleep(500);
    }
  }
  const heard = (pattern, from) => lines.slice(from).some((l) => pattern.test(l));
  const times = [];
  const timed = async (what, step) => {
    const t0 = Date.now();
    await step();
    times.push(`${what} ${Math.round((Date.now() - t0) / 1000)} s`);
  };

  let stored = { keys: [], photos: {} };
  let features = {};
  await timed("autoplay", async () => {
    await driver.open(`${origin}/?autoplay&runs=1&seed=3`);
    const first = await follow((n) => n.first !== null, 60000);
    ok(!!first, "the game draws its first frame");
    if (first) say(`first frame of the loading scene ${Math.round(first.first)} ms after page load`);
    const end = await follow((n) => n.exit !== null, 900000);
    ok(end && end.exit === 0, `the autoplay finished with exit code 0 (${end ? end.exit : "never ended"})`);
    ok(heard(/^autoplay: run \d played through/), "the console carries the \"played through\" line");
    features = await driver.run(() => ({
      share: typeof navigator.share === "function" && typeof navigator.canShare === "function",
      serviceWorker: "serviceWorker" in navigator,
      fullscreen: typeof document.documentElement.requestFullscreen === "function",
      density: devicePixelRatio,
      width: innerWidth,
      height: innerHeight,
    }));
    say(`${features.width}x${features.height} CSS pixels at density ${features.density}; ` +
      `share ${features.share ? "with" : "without"} files, service worker ${features.serviceWorker ? "there" : "missing"}, ` +
      `Fullscreen API ${features.fullscreen ? "there" : "missing"}`);
    ok(Math.abs(densest - features.density) < 0.01,
      `the canvas reached the device's density (${densest.toFixed(2)} of ${features.density})`);
    if (!features.share) {
      ok(heard(/Share sheet: "In Vestalo/), "where the engine cannot share files, the game's own share sheet opens");
    }
    const gate = sharesPassTheCheck(lines);
    ok(gate.ok && gate.shares === 1 && gate.refusals === 2,
      `the share sheet opened only after a grown-up passed the check; "Not now" and a wrong answer shared nothing ` +
      `(${gate.shares} shares, ${gate.refusals} refusals)`);
    for (let i = 0; i < 50 && Object.keys(stored.photos).length < 1; i++) {
      await sleep(200);
      stored = await driver.run(readStorage);
    }
    const widths = Object.values(stored.photos);
    // The photo is 1.5 x the screen's width at the device's full density.
    const photoWidth = Math.round(features.width * features.density * 1.5);
    ok(widths.length === 1 && Math.abs(widths[0] - photoWidth) <= 3,
      `one photo in the page's storage, 1.5 x the screen's device pixels wide (${widths.join(", ")}; ${photoWidth} expected)`);
    ok(stored.keys.length > 0, `progress keys in the page's storage (${stored.keys.length})`);
  });

  await timed("reload", async () => {
    const from = lines.length;
    await driver.open(`${origin}/?verbose`);
    const menu = await follow(() => heard(/world: scene 2 loading/, from), 60000);
    ok(!!menu, "a reload starts the game to the menu");
    const kept = await driver.run(readStorage);
    ok(stored.keys.length > 0 && stored.keys.every((k) => kept.keys.includes(k)), "a reload keeps the progress keys");
    ok(Object.keys(stored.photos).length > 0 && Object.keys(stored.photos).every((p) => p in kept.photos),
      "a reload keeps the photos");
    await sleep(1000);
    const audio = () => window.Module && Module.SDL2 && Module.SDL2.audioContext ? Module.SDL2.audioContext.state : "none";
    const before = await driver.run(audio);
    // One click, through the engine's own input: the user's gesture.
    const size = await driver.run(() => ({ width: innerWidth, height: innerHeight }));
    await driver.click(size.width * 0.5, size.height * 0.35);
    let after = before;
    for (let i = 0; i < 20 && after !== "running"; i++) {
      await sleep(100);
      after = await driver.run(audio);
    }
    // Where the sound must wait for a gesture (WebKit), the click must wake it;
    // elsewhere the state is told (an engine with no sound device here keeps
    // its audio suspended).
    if (soundOnGesture)
      ok(before !== "running" && after === "running", `one click wakes the sound (${before} before, ${after} after)`);
    else say(`sound ${before} before the click, ${after} after`);
    await follow(() => true, 0);
    if (!features.fullscreen) {
      const full = await driver.run(() => !!document.fullscreenElement);
      ok(!full, "without the Fullscreen API the click goes on without it");
    }
  });

  await timed("offline", async () => {
    if (!features.serviceWorker) {
      say("no service worker in this engine: no offline start to check (the game started online above)");
      return;
    }
    const ready = await driver.run(async () => {
      const registration = await Promise.race([navigator.serviceWorker.ready, new Promise((r) => setTimeout(r, 20000))]);
      for (let i = 0; registration && i < 200; i++) {
        const names = await caches.keys();
        if (names.some((n) => n.startsWith("vestalo-")) && registration.active && registration.active.state === "activated") return true;
        await new Promise((r) => setTimeout(r, 100));
      }
      return false;
    });
    ok(ready, "the service worker has the game's offline copy");
    setOffline(true);
    try {
      const from = lines.length;
      await driver.open(`${origin}/?verbose`);
      const menu = await follow(() => heard(/world: scene 2 loading/, from), 60000);
      ok(!!menu, "offline, the service worker starts the game to the menu");
    } finally {
      setOffline(false);
    }
  });

  for (const e of errors) log(`web check: ${driver.name}: ${e}`);
  ok(errors.length === 0, "no page errors, console errors or WebGL warnings");
  return times;
}
