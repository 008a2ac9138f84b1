// The engines besides Chromium, each through lean.mjs on the check's own
// virtual display:
//   - WebKit (WebKitGTK's MiniBrowser) as an iPad held sideways: 1024 x 768
//     CSS pixels at density 2 (GDK_SCALE=2), and without the Fullscreen API,
//     as on an iPhone; its sound waits for a click.
//   - Firefox ESR in a window (WebGL 2 needs a display), a phone's 915 x 412.
// check.mjs runs them after Chromium; alone:
//   node engines/run.mjs --dir build/web [--engines firefox,webkit]
import path from "node:path";
import { createRequire } from "node:module";
import { pathToFileURL } from "node:url";
import { startXvfb } from "./xvfb.mjs";
import { serveWatched } from "./server.mjs";
import { leanRun } from "./lean.mjs";
import { openWebKit } from "./webkit.mjs";
import { openFirefox } from "./firefox.mjs";

const require = createRequire(new URL("../package.json", import.meta.url));

export const otherEngines = ["firefox", "webkit"];

const open = {
  webkit: (display) => openWebKit({ display, scale: 2, width: 1024, height: 768, fullscreen: false }),
  firefox: (display) => openFirefox(require("puppeteer-core"), { display, width: 915, height: 412 }),
};

// Runs the named engines in turn; returns each one's seconds.
export async function runEngines(names, { dir, check, log = console.log }) {
  const seconds = {};
  const server = await serveWatched(dir);
  // Large enough for the tablet's window at twice its size.
  const xvfb = await startXvfb({ width: 2800, height: 2000 });
  try {
    for (const name of names) {
      const started = Date.now();
      let driver = null;
      try {
        driver = await open[name](xvfb.display);
        log(`web check: ${name}: ${driver.version}`);
        const times = await leanRun(driver, {
          origin: server.origin, setOffline: server.setOffline, check, soundOnGesture: name === "webkit", log,
        });
        log(`web check: ${name}: ${times.join(", ")}`);
      } catch (e) {
        check(false, `${name}: the check ran to its end: ${e.stack || e}`);
      } finally {
        if (driver) {
          await driver.close().catch(() => {});
          for (const e of driver.errors) log(`web check: ${name}: ${e}`);
          const notes = [...new Set(driver.notes || [])];
          if (notes.length) log(`web check: ${name}: the engine's notes on its own work (not counted): ${notes.join("; ")}`);
          check(driver.errors.length === 0, `${name}: the engine's own console has no WebGL warning`);
        }
      }
      seconds[name] = Math.round((Date.now() - started) / 1000);
    }
  } finally {
    await xvfb.stop();
    await server.close();
  }
  return seconds;
}

if (import.meta.url === pathToFileURL(process.argv[1]).href) {
  const args = process.argv.slice(2);
  const option = (name, fallback) => {
    const i = args.indexOf(name);
    return i >= 0 && i + 1 < args.length ? args[i + 1] : fallback;
  };
  let failures = 0;
  const check = (ok, what) => {
    console.log(`web check: ${ok ? "ok  " : "FAIL"} ${what}`);
    if (!ok) failures++;
  };
  const names = option("--engines", otherEngines.join(",")).split(",");
  const seconds = await runEngines(names, { dir: path.resolve(option("--dir", "build/web")), check });
  for (const [name, s] of Object.entries(seconds)) console.log(`web check: ${name} took ${s} s`);
  console.log(failures ? `web check: ${failures} failure(s)` : "web check: passed");
  process.exit(failures ? 1 : 0);
}
