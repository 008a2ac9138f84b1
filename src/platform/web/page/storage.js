// The page's storage, run before the game starts: the data folder (progress,
// settings, the log) and the gallery are IndexedDB-backed folders, read in
// before main runs. The game writes a file whole (a temporary file, then a
// rename) and then asks for a sync (Module.vestaloSyncStorage); one sync runs
// at a time and a request during one runs again after it, so the database
// always holds a state the game had written.
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  ENV.XDG_DATA_HOME = "/data";
  ENV.XDG_PICTURES_DIR = "/gallery";
  ["/data", "/gallery"].forEach(function (dir) {
    FS.mkdirTree(dir);
    FS.mount(IDBFS, {}, dir);
  });
  addRunDependency("vestalo-storage");
  FS.syncfs(true, function (error) {
    if (error) console.warn("[warning] storage: could not read the saved data: " + error);
    removeRunDependency("vestalo-storage");
  });
});

Module.vestaloSyncs = 0;
Module.vestaloSyncStorage = (function () {
  var running = false;
  var again = false;
  function run() {
    running = true;
    FS.syncfs(false, function (error) {
      if (error) console.warn("[warning] storage: could not save: " + error);
      else Module.vestaloSyncs++;
      running = false;
      if (again) {
        again = false;
        run();
      }
    });
  }
  return function () {
    if (running) again = true;
    else run();
  };
})();
