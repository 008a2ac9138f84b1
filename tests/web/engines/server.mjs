// The site as a static host serves it, for the engines driven without a
// debugging protocol: build/web from 127.0.0.1, with the check's watcher
// (watch.js) put in the page ahead of its own scripts, so the page's lines,
// errors and WebGL errors are kept from its first moment. "Offline" makes
// every file of the game fail as a dropped network does; the watcher still
// comes (it is the check's, not the game's).
import http from "node:http";
import fs from "node:fs";
import path from "node:path";

const types = {
  ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm", ".data": "application/octet-stream",
  ".png": "image/png", ".webmanifest": "application/manifest+json", ".json": "application/json",
};
const watcher = "check-watch.js";

export async function serveWatched(dir) {
  let offline = false;
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, "http://127.0.0.1");
    const relative = decodeURIComponent(url.pathname).replace(/^\/+/, "") || "index.html";
    if (relative === watcher) {
      res.writeHead(200, { "Content-Type": "text/javascript", "Cache-Control": "no-store" });
      res.end(fs.readFileSync(new URL("watch.js", import.meta.url)));
      return;
    }
    if (offline) {
      req.socket.destroy();
      return;
    }
    const file = path.resolve(dir, relative);
    if (!file.startsWith(dir + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404);
      res.end();
      return;
    }
    const headers = { "Content-Type": types[path.extname(file)] || "application/octet-stream", "Cache-Control": "no-cache" };
    if (relative === "index.html") {
      res.writeHead(200, headers);
      res.end(fs.readFileSync(file, "utf8").replace('<script src="page.js">', `<script src="${watcher}"></script>\n<script src="page.js">`));
      return;
    }
    res.writeHead(200, headers);
    fs.createReadStream(file).pipe(res);
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return {
    origin: `http://127.0.0.1:${server.address().port}`,
    setOffline: (value) => { offline = value; },
    close: () => new Promise((resolve) => { server.closeAllConnections?.(); server.close(resolve); }),
  };
}
