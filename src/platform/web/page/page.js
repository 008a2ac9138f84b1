// Vestalo's page: the canvas fills the screen, the game's lines go to the
// console, the URL's query becomes the game's command line, the first tap
// asks for fullscreen and wakes the audio, a hidden page pauses the audio
// (the game stops its clock) and saves what is pending, and the service
// worker keeps the game for offline play. No script but our own is ever
// loaded.
"use strict";

(function () {
  var canvas = document.getElementById("canvas");
  canvas.addEventListener("contextmenu", function (e) { e.preventDefault(); });

  // The switches a URL may give (?autoplay&runs=2&seed=3), each passed on as
  // its own argument; the game checks the values as on the command line.
  var flags = ["autoplay", "verbose", "deny-storage"];
  var valued = ["runs", "seed", "frames", "timescale", "fixed-dt", "fail-ads"];
  function argumentsFromQuery(query) {
    var args = [];
    new URLSearchParams(query).forEach(function (value, name) {
      if (name === "scale") return;  // the page's own, below
      if (flags.indexOf(name) >= 0) args.push("--" + name);
      else if (valued.indexOf(name) >= 0) args.push("--" + name, value);
      else console.warn("[warning] page: unknown switch " + name + " ignored");
    });
    return args;
  }

  // The game's lines: errors as console errors, warnings as warnings.
  function printLine(line) {
    if (/^\[error\]/.test(line)) console.error(line);
    else if (/^\[warning\]/.test(line)) console.warn(line);
    else console.log(line);
  }

  function audioContext() {
    return window.Module && Module.SDL2 && Module.SDL2.audioContext;
  }

  window.Module = {
    canvas: canvas,
    arguments: argumentsFromQuery(location.search),
    print: printLine,
    printErr: printLine,
    vestaloHiddenCount: 0,
    // ?scale=1.5: the canvas always at 1.5 device pixels a CSS pixel (tests);
    // without it the game picks the density its frames keep up with.
    vestaloFixedScale: parseFloat(new URLSearchParams(location.search).get("scale")) || 0,
    // The game's files carry the bundle's hash (see index.html), so the
    // service worker can keep the very copies this page downloaded.
    locateFile: function (path) {
      var tag = document.getElementById("vestalo-bundle");
      var bundle = tag && tag.getAttribute("data-bundle");
      return bundle && /^vestalo\.(wasm|data)$/.test(path) ? path + "?v=" + bundle : path;
    },
  };

  // Browsers count touchend, pointerup, click and keydown as gestures (not
  // touchstart): the audio resumes on those, and the first one asks for
  // fullscreen.
  var askedFullscreen = false;
  function onGesture() {
    var ctx = audioContext();
    if (ctx && ctx.state === "suspended" && !document.hidden) ctx.resume();
    if (!askedFullscreen) {
      askedFullscreen = true;
      var root = document.documentElement;
      if (root.requestFullscreen && !document.fullscreenElement)
        root.requestFullscreen({ navigationUI: "hide" }).catch(function () {});
    }
  }
  ["touchend", "pointerup", "click", "keydown"].forEach(function (type) {
    window.addEventListener(type, onGesture, { capture: true, passive: true });
  });

  // The game's touch handlers cancel every touch (no scroll or zoom under
  // the game), but the browser makes some touches uncancelable (a busy
  // frame, a scroll under way) and logs an error for each attempt: only a
  // cancelable touch is cancelled.
  if (window.TouchEvent) {
    var cancel = Event.prototype.preventDefault;
    Object.defineProperty(TouchEvent.prototype, "preventDefault", {
      configurable: true,
      writable: true,
      value: function () { if (this.cancelable) cancel.call(this); },
    });
  }

  // Hidden, left or frozen, the page may be discarded without another word
  // (a phone's browser does that to tabs in the background), and a hidden
  // page gets no frames: what the game still has to write goes to storage
  // at once, photo and progress alike.
  function saveNow() {
    if (typeof Module._vestalo_save_now !== "function" || Module.vestaloExitCode !== undefined) return;
    try {
      Module._vestalo_save_now();
    } catch (e) {
      console.warn("[warning] page: could not save on the way out: " + e);
    }
  }
  window.addEventListener("pagehide", saveNow);
  document.addEventListener("freeze", saveNow);

  // Away from the page, as a phone app in the background: the audio pauses
  // and the game's clock stops (it counts the hidden times).
  document.addEventListener("visibilitychange", function () {
    var ctx = audioContext();
    if (document.hidden) {
      Module.vestaloHiddenCount++;
      saveNow();
      if (ctx && ctx.state === "running") ctx.suspend();
    } else if (ctx && ctx.state === "suspended") {
      ctx.resume();
    }
  });

  // The browser's own share sheet, with the photo as a file and the text.
  // The game calls it only after a grown-up has passed its check; false
  // where the browser cannot share files (the game then shows its own sheet).
  window.vestaloShare = function (text, bytes) {
    if (typeof navigator.share !== "function" || typeof navigator.canShare !== "function" ||
        typeof File === "undefined") return false;
    var file = new File([bytes], "Vestalo.png", { type: "image/png" });
    var data = { files: [file], text: text };
    if (!navigator.canShare(data)) return false;
    navigator.share(data).catch(function (e) { console.log("[info] Share: " + e.name); });
    return true;
  };

  if ("serviceWorker" in navigator && location.protocol !== "file:") {
    window.addEventListener("load", function () {
      navigator.serviceWorker.register("sw.js").catch(function (e) {
        console.warn("[warning] page: no offline copy: " + e);
      });
    });
  }
})();
