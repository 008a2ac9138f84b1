// Runs before a unit test built for the browser starts under node: the
// test's environment reaches getenv, the checkout's assets are at /assets
// (where the page has its packed ones), and /tmp and the build folder (where
// tests leave their files) are the machine's.
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  for (var key in process.env) ENV[key] = process.env[key];
  var assets = process.env.VESTALO_WEB_ASSETS;
  if (assets) {
    FS.mkdirTree("/assets");
    FS.mount(NODEFS, { root: assets }, "/assets");
  }
  var build = process.env.VESTALO_WEB_BINARY_DIR;
  if (build) {
    FS.mkdirTree(build);
    FS.mount(NODEFS, { root: build }, build);
  }
  var tmp = require("os").tmpdir();
  FS.mkdirTree("/tmp");
  FS.mount(NODEFS, { root: tmp }, "/tmp");
});
