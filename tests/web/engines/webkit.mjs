// WebKit, the engine of every browser on an iPad or iPhone: Debian's
// WebKitGTK MiniBrowser driven by WebKitWebDriver over plain W3C WebDriver,
// on the check's own virtual display. GDK_SCALE gives the device's density;
// the Fullscreen API can be left out, as on an iPhone.
import { spawn, execFileSync } from "node:child_process";
import net from "node:net";
import { WebDriver } from "./webdriver.mjs";

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Where libwebkit2gtk-4.1-0 put its MiniBrowser (dpkg knows).
export function miniBrowser() {
  if (process.env.MINIBROWSER) return process.env.MINIBROWSER;
  try {
    return execFileSync("dpkg", ["-L", "libwebkit2gtk-4.1-0"], { encoding: "utf8" })
      .split("\n").find((f) => /\/MiniBrowser$/.test(f)) || "";
  } catch {
    return "";
  }
}

const freePort = () => new Promise((resolve, reject) => {
  const probe = net.createServer();
  probe.on("error", reject);
  probe.listen(0, "127.0.0.1", () => {
    const { port } = probe.address();
    probe.close(() => resolve(port));
  });
});

export async function openWebKit({ display, scale = 1, width, height, fullscreen = true }) {
  const binary = miniBrowser();
  if (!binary) throw new Error("no MiniBrowser (the package libwebkit2gtk-4.1-0)");
  const port = await freePort();
  const driverProcess = spawn("WebKitWebDriver", [`--port=${port}`], {
    env: { ...process.env, DISPLAY: display, GDK_SCALE: String(scale), GDK_BACKEND: "x11" },
    stdio: ["ignore", "ignore", "pipe"],
  });
  let stderr = "";
  driverProcess.stderr.on("data", (d) => { stderr = (stderr + d).slice(-4000); });
  const wd = new WebDriver(`http://127.0.0.1:${port}`);
  for (let i = 0; ; i++) {
    try {
      await wd.send("GET", "/status");
      break;
    } catch (e) {
      if (i > 100 || driverProcess.exitCode !== null) throw new Error(`WebKitWebDriver did not start: ${stderr.slice(-400)}`);
      await sleep(100);
    }
  }
  const args = ["--automation"];
  if (!fullscreen) args.push("--enable-fullscreen=false");
  const capabilities = await wd.start({ browserName: "MiniBrowser", "webkitgtk:browserOptions": { binary, args } });
  await wd.setTimeouts(120000);
  // The window holds more than the page: sized so the page is width x height.
  await wd.windowRect({ width, height });
  await wd.navigate("about:blank");
  const inner = await wd.run(() => ({ width: innerWidth, height: innerHeight }));
  if (inner.width !== width || inner.height !== height)
    await wd.windowRect({ width: 2 * width - inner.width, height: 2 * height - inner.height });
  return {
    name: "webkit",
    version: `WebKitGTK ${capabilities.browserVersion}`,
    errors: [],
    open: (url) => wd.navigate(url),
    run: (fn, ...a) => wd.runAsync(fn, ...a),
    click: (x, y) => wd.click(x, y),
    screenshot: () => wd.screenshot(),
    close: async () => {
      try { await wd.quit(); } catch { /* gone already */ }
      driverProcess.kill("SIGTERM");
    },
  };
}
