// A plain W3C WebDriver client over HTTP, enough for WebKitGTK's
// WebKitWebDriver: a session, navigation, scripts, the window's size,
// pointer clicks and screenshots.
export class WebDriver {
  constructor(base) {
    this.base = base;
    this.session = null;
  }

  async send(method, path, body) {
    const url = this.base + (this.session && !path.startsWith("/session ") ? `/session/${this.session}` : "") + path;
    const response = await fetch(url, {
      method,
      headers: body === undefined ? {} : { "Content-Type": "application/json" },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const reply = await response.json().catch(() => ({}));
    if (!response.ok) {
      const v = reply.value || {};
      throw new Error(`WebDriver ${method} ${path}: ${v.error || response.status}: ${v.message || ""}`);
    }
    return reply.value;
  }

  async start(capabilities) {
    const value = await this.send("POST", "/session", { capabilities: { alwaysMatch: capabilities } });
    this.session = value.sessionId;
    return value.capabilities;
  }
  async quit() {
    if (!this.session) return;
    try { await this.send("DELETE", ""); } finally { this.session = null; }
  }
  navigate(url) { return this.send("POST", "/url", { url }); }
  // A function's source and its arguments, run in the page; its value back.
  run(fn, ...args) {
    return this.send("POST", "/execute/sync", { script: `return (${fn}).apply(null, arguments);`, args });
  }
  // An async function's value (a promise), waited for in the page.
  runAsync(fn, ...args) {
    return this.send("POST", "/execute/async", {
      script: `const done = arguments[arguments.length - 1];
        Promise.resolve((${fn}).apply(null, Array.prototype.slice.call(arguments, 0, -1)))
          .then((v) => done({ ok: v }), (e) => done({ error: String(e && e.stack || e) }));`,
      args,
    }).then((r) => { if (r && r.error) throw new Error(r.error); return r && r.ok; });
  }
  setTimeouts(ms) { return this.send("POST", "/timeouts", { script: ms, pageLoad: ms }); }
  windowRect(rect) { return this.send("POST", "/window/rect", rect); }
  screenshot() { return this.send("GET", "/screenshot"); }
  // A mouse click at page coordinates (CSS pixels): the page takes it as
  // the user's gesture.
  click(x, y) {
    return this.send("POST", "/actions", {
      actions: [{
        type: "pointer", id: "mouse", parameters: { pointerType: "mouse" },
        actions: [
          { type: "pointerMove", x: Math.round(x), y: Math.round(y), origin: "viewport" },
          { type: "pointerDown", button: 0 },
          { type: "pointerUp", button: 0 },
        ],
      }],
    });
  }
}
