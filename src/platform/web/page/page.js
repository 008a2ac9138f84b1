// Vestalo's page: the canvas fills the screen (under a notch too: the game
// hears of the safe area and keeps its buttons out), the game's lines go to the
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
  var flags = ["autoplay", "verbose", "deny-storage", "test-ads"];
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

  // The safe area: what a notch, the rounded corners and the system's bars
  // leave of the screen (env(safe-area-inset-*), CSS pixels). A hidden probe
  // is padded by the insets, so a change of them resizes it; the game reads
  // Module.vestaloSafeArea (left, top, right, bottom) every frame and lays
  // out its buttons and texts inside.
  Module.vestaloSafeArea = [0, 0, 0, 0];
  var probe = document.createElement("div");
  probe.setAttribute("aria-hidden", "true");
  probe.style.cssText = "position:fixed;left:0;top:0;width:0;height:0;visibility:hidden;pointer-events:none;" +
    "padding:env(safe-area-inset-top) env(safe-area-inset-right) env(safe-area-inset-bottom) env(safe-area-inset-left)";
  document.body.appendChild(probe);
  function readSafeArea() {
    var style = getComputedStyle(probe);
    var insets = [style.paddingLeft, style.paddingTop, style.paddingRight, style.paddingBottom].map(function (v) {
      var px = parseFloat(v);
      return isFinite(px) && px > 0 ? px : 0;
    });
    var was = Module.vestaloSafeArea;
    if (insets.some(function (v, i) { return v !== was[i]; })) Module.vestaloSafeArea = insets;
  }
  readSafeArea();
  if (typeof ResizeObserver === "function") new ResizeObserver(readSafeArea).observe(probe, { box: "border-box" });
  window.addEventListener("resize", readSafeArea);
  window.addEventListener("orientationchange", readSafeArea);

  // Browsers count touchend, pointerup, click and keydown as gestures (not
  // touchstart): the audio resumes on those, and the first one asks for
  // fullscreen. Where there is no Fullscreen API (an iPhone) the game plays
  // in the page; an older WebKit has only the prefixed one, which returns
  // no promise.
  var askedFullscreen = false;
  function askFullscreen() {
    var root = document.documentElement;
    var ask = root.requestFullscreen || root.webkitRequestFullscreen;
    if (!ask || document.fullscreenElement || document.webkitFullscreenElement) return;
    try {
      var asked = ask.call(root, { navigationUI: "hide" });
      if (asked && typeof asked.catch === "function") asked.catch(function () {});
    } catch (e) {
      // Refused: the game goes on in the page.
    }
  }
  function onGesture() {
    var ctx = audioContext();
    if (ctx && ctx.state === "suspended" && !document.hidden) ctx.resume();
    if (!askedFullscreen) {
      askedFullscreen = true;
      askFullscreen();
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
