// Debian's chromium (headless, SwiftShader's WebGL) as a driver like the
// other engines' (lean.mjs's shape), for the benchmark's side-by-side runs;
// the browser check drives Chromium itself (check.mjs).
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { isWebGLWarning } from "./reads.mjs";

export async function openChromium(puppeteer, { width, height, scale = 1 }) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "vestalo-web-chromium-"));
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || "/usr/lib/chromium/chromium",
    headless: true,
    userDataDir: profile,
    args: ["--no-sandbox", "--enable-unsafe-swiftshader", "--use-angle=swiftshader", "--autoplay-policy=no-user-gesture-required"],
  });
  const page = await browser.newPage();
  await page.setViewport({ width, height, deviceScaleFactor: scale, isMobile: true, hasTouch: true, isLandscape: true });
  const errors = [];
  page.on("console", (m) => { if (isWebGLWarning(m.text())) errors.push(`WebGL warning: ${m.text()}`); });
  return {
    name: "chromium",
    version: await browser.version(),
    errors,
    open: (url) => page.goto(url, { waitUntil: "load", timeout: 120000 }),
    run: (fn, ...a) => page.evaluate(fn, ...a),
    click: (x, y) => page.mouse.click(x, y),
    close: async () => {
      await browser.close();
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}
