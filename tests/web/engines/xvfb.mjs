// A virtual display of our own for the engines that draw WebGL 2 only on a
// display (Firefox) or always need one (WebKitGTK): Xvfb picks a free
// display number and tells it (-displayfd); stop() ends that one Xvfb.
import { spawn } from "node:child_process";

export async function startXvfb({ width = 1920, height = 1200 } = {}) {
  const xvfb = spawn("Xvfb", ["-displayfd", "1", "-screen", "0", `${width}x${height}x24`, "-nolisten", "tcp"], {
    stdio: ["ignore", "pipe", "pipe"],
  });
  let stderr = "";
  xvfb.stderr.on("data", (d) => { stderr += d; });
  const display = await new Promise((resolve, reject) => {
    let out = "";
    const timer = setTimeout(() => reject(new Error(`Xvfb gave no display in 10 s: ${stderr.slice(-400)}`)), 10000);
    xvfb.stdout.on("data", (d) => {
      out += d;
      const m = /^(\d+)\n/.exec(out);
      if (m) { clearTimeout(timer); resolve(`:${m[1]}`); }
    });
    xvfb.on("error", (e) => { clearTimeout(timer); reject(e); });
    xvfb.on("exit", (code) => { clearTimeout(timer); reject(new Error(`Xvfb ended (${code}): ${stderr.slice(-400)}`)); });
  });
  return {
    display,
    stop: () => new Promise((resolve) => {
      if (xvfb.exitCode !== null) return resolve();
      xvfb.once("exit", resolve);
      xvfb.kill("SIGTERM");
    }),
  };
}
