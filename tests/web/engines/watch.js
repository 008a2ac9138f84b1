// The check's watcher, loaded ahead of the page's own scripts where the
// engine is driven without a debugging protocol: it keeps the console's
// lines, the page's errors, console errors and WebGL warnings, and asks the
// game's WebGL context for its error once a frame (an engine that reports
// WebGL errors only to its own console still shows them there). It keeps
// each line's time and the display's frames too (the benchmark reads them).
"use strict";
(function () {
  var watch = (window.vestaloWatch = { lines: [], times: [], frames: [], errors: [], gl: null, glErrors: 0 });
  ["log", "info", "warn", "error"].forEach(function (kind) {
    var original = console[kind];
    console[kind] = function () {
      var text = Array.prototype.map.call(arguments, String).join(" ");
      watch.lines.push(text);
      watch.times.push(performance.now());
      if (kind === "error") watch.errors.push("console error: " + text);
      else if (kind === "warn" && /WebGL/i.test(text)) watch.errors.push("WebGL warning: " + text);
      return original.apply(console, arguments);
    };
  });
  window.addEventListener("error", function (e) {
    watch.errors.push("page error: " + (e.error && e.error.stack ? e.error.stack : e.message));
  });
  window.addEventListener("unhandledrejection", function (e) {
    var reason = e.reason;
    watch.errors.push("page error: unhandled rejection: " + (reason && reason.stack ? reason.stack : reason));
  });
  // The game's own context, once it has made one (asking first would make it).
  var getContext = HTMLCanvasElement.prototype.getContext;
  HTMLCanvasElement.prototype.getContext = function (kind) {
    var context = getContext.apply(this, arguments);
    if (context && /webgl/.test(kind) && this.id === "canvas") watch.gl = context;
    return context;
  };
  function poll(t) {
    watch.frames.push(t);
    var gl = watch.gl;
    if (gl && !gl.isContextLost()) {
      var error = gl.getError();
      if (error) {
        watch.glErrors++;
        if (watch.glErrors <= 5) watch.errors.push("WebGL error 0x" + error.toString(16) + " after a frame");
      }
    }
    requestAnimationFrame(poll);
  }
  requestAnimationFrame(poll);
})();
