// Firefox ESR (Debian's firefox-esr) through puppeteer-core's WebDriver
// BiDi. It has WebGL 2 only on a display, so it runs in a window on the
// check's own virtual display, not headless.
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { isWebGLWarning } from "./reads.mjs";

// Firefox's notes on its own extra work, not faults of the page: a
// texture filled in bands is cleared first ("forcing the browser to clear
// it. This may be slow", "incurring lazy initialization").
const isPerformanceNote = (text) => /This may be slow|incurring lazy initialization/.test(text);

export const firefoxBinary = () => process.env.FIREFOX || "/usr/lib/firefox-esr/firefox-esr";

export async function openFirefox(puppeteer, { display, width, height, scale = 1 }) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "vestalo-web-firefox-"));
  const browser = await puppeteer.launch({
    browser: "firefox",
    executablePath: firefoxBinary(),
    headless: false,
    userDataDir: profile,
    // The browser's output comes to us, read below (what it writes while
    // starting is still shown: its listening line and a failed fetch of its
    // experiments, there being no network).
    dumpio: true,
    env: { ...process.env, DISPLAY: display },
    extraPrefsFirefox: {
      // Sound may start without a gesture here: the gesture is WebKit's to check.
      "media.autoplay.default": 0,
      "dom.serviceWorkers.enabled": true,
      // The page's console on the browser's output, WebGL's warnings with it
      // (they reach no protocol).
      "devtools.console.stdout.content": true,
    },
  });
  const errors = [], notes = [];
  let pending = "";
  const read = (chunk) => {
    const text = pending + chunk;
    const complete = text.split("\n");
    pending = complete.pop();
    for (const line of complete) {
      const warning = /WebGL warning: (.*)/.exec(line);
      if (!warning) continue;
      if (isPerformanceNote(warning[1])) notes.push(warning[1].trim());
      else errors.push(`WebGL warning: ${warning[1].trim()}`);
    }
  };
  // The output comes in blocks: all of it is in once the browser has ended.
  const streams = [browser.process().stdout, browser.process().stderr];
  const ended = streams.map((stream) => new Promise((resolve) => stream.on("close", resolve)));
  for (const stream of streams) {
    stream.unpipe();
    stream.on("data", read);
  }
  const page = await browser.newPage();
  await page.setViewport({ width, height, deviceScaleFactor: scale });
  // The engine's own console messages (its WebGL warnings among them).
  page.on("console", (m) => {
    const text = m.text();
    if (m.type() !== "error" && m.type() !== "warn" && m.type() !== "warning") return;
    if (isWebGLWarning(text)) errors.push(`WebGL warning: ${text}`);
  });
  page.on("pageerror", (e) => errors.push(`page error: ${e.message}`));
  return {
    name: "firefox",
    version: await browser.version(),
    errors,
    notes,
    open: (url) => page.goto(url, { waitUntil: "load", timeout: 120000 }),
    run: (fn, ...a) => page.evaluate(fn, ...a),
    click: (x, y) => page.mouse.click(x, y),
    screenshot: () => page.screenshot({ encoding: "base64" }),
    // The engine's own errors are all in only once it has closed.
    close: async () => {
      await browser.close();
      await Promise.race([Promise.all(ended), new Promise((r) => setTimeout(r, 5000))]);
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}
