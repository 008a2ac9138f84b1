// Vestalo's page: the canvas fills the screen, the game's lines go to the
// console, the URL's query becomes the game's command line, the first tap
// asks for fullscreen and wakes the audio, a hidden page pauses the audio
// (the game stops its clock), and the service worker keeps the game for
// offline play. No script but our own is ever loaded.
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

  // Away from the page, as a phone app in the background: the audio pauses
  // and the game's clock stops (it counts the hidden times).
  document.addEventListener("visibilitychange", function () {
    var ctx = audioContext();
    if (document.hidden) {
      Module.vestaloHiddenCount++;
      if (ctx && ctx.state === "running") ctx.suspend();
    } else if (ctx && ctx.state === "suspended") {
      ctx.resume();
    }
  });

  if ("serviceWorker" in navigator && location.protocol !== "file:") {
    window.addEventListener("load", function () {
      navigator.serviceWorker.register("sw.js").catch(function (e) {
        console.warn("[warning] page: no offline copy: " + e);
      });
    });
  }
})();
