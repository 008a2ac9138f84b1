// The page's storage, run before the game starts: the data folder (progress,
// settings, the log) and the gallery are IndexedDB-backed folders, read in
// before main runs. The game writes a file whole (a temporary file, then a
// rename) and then asks for a sync (Module.vestaloSyncStorage); one sync runs
// at a time and a request during one runs again after it, so the database
// always holds a state the game had written.
//
// A sync can fail or never call back: the site's data cleared while it
// writes closes the database under it. Such a sync is reported, the closed
// database forgotten, and the sync tried again a little later (the whole
// folder goes again, so nothing the game wrote meanwhile is lost); a later
// success says how many tries it took.
//
// A photo is saved only once a sync that covers it has stored it: the game
// takes a ticket when its photo is in the folder (Module.vestaloSyncTicket)
// and asks how the first sync started after that went
// (Module.vestaloSyncOutcome). It says why one failed itself, and takes the
// photo back out of the folder, so the next try stores the rest.
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  ENV.XDG_DATA_HOME = "/data";
  ENV.XDG_PICTURES_DIR = "/gallery";
  vestaloSturdyDatabase();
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

// The database side of the folders, ours: every failure (a closed
// connection, an aborted transaction, a refused request) reaches the sync's
// callback exactly once, and a database closed by the browser is opened
// again on the next sync.
function vestaloSturdyDatabase() {
  var STORE = IDBFS.DB_STORE_NAME;
  var reason = function (e, fallback) {
    return (e && (e.name || e.message)) ? (e.name || "Error") + ": " + (e.message || "") : fallback;
  };
  IDBFS.forget = function (name) {
    var db = IDBFS.dbs[name];
    delete IDBFS.dbs[name];
    if (db) {
      try { db.close(); } catch (e) { /* already closed */ }
    }
  };
  IDBFS.getDB = function (name, callback) {
    var cached = IDBFS.dbs[name];
    if (cached) return callback(null, cached);
    var req;
    try {
      req = IDBFS.indexedDB().open(name, IDBFS.DB_VERSION);
    } catch (e) {
      return callback(e);
    }
    if (!req) return callback(new Error("IndexedDB cannot be opened"));
    req.onupgradeneeded = function (e) {
      var db = e.target.result;
      var store = db.objectStoreNames.contains(STORE) ? e.target.transaction.objectStore(STORE) : db.createObjectStore(STORE);
      if (!store.indexNames.contains("timestamp")) store.createIndex("timestamp", "timestamp", { unique: false });
    };
    req.onsuccess = function () {
      var db = req.result;
      // Closed by the browser (site data cleared) or asked to make way for
      // another version: the next sync opens it again.
      db.onclose = function () { if (IDBFS.dbs[name] === db) delete IDBFS.dbs[name]; };
      db.onversionchange = function () { IDBFS.forget(name); };
      IDBFS.dbs[name] = db;
      callback(null, db);
    };
    req.onerror = function (e) {
      e.preventDefault();
      callback(new Error(reason(req.error, "IndexedDB open failed")));
    };
    req.onblocked = function () { callback(new Error("IndexedDB open blocked")); };
  };
  IDBFS.getRemoteSet = function (mount, callback) {
    IDBFS.getDB(mount.mountpoint, function (err, db) {
      if (err) return callback(err);
      var entries = {};
      var once = vestaloOnce(callback);
      try {
        var transaction = db.transaction([STORE], "readonly");
        transaction.onerror = function (e) { e.preventDefault(); once(new Error(reason(transaction.error, "read failed"))); };
        transaction.onabort = function () { once(new Error(reason(transaction.error, "read aborted"))); };
        transaction.objectStore(STORE).index("timestamp").openKeyCursor().onsuccess = function (event) {
          var cursor = event.target.result;
          if (!cursor) return once(null, { type: "remote", db: db, entries: entries });
          entries[cursor.primaryKey] = { timestamp: cursor.key };
          cursor.continue();
        };
      } catch (e) {
        IDBFS.forget(mount.mountpoint);
        once(e);
      }
    });
  };
  IDBFS.reconcile = function (src, dst, callback) {
    var create = Object.keys(src.entries).filter(function (key) {
      var other = dst.entries[key];
      return !other || src.entries[key].timestamp.getTime() !== other.timestamp.getTime();
    });
    var remove = Object.keys(dst.entries).filter(function (key) { return !src.entries[key]; });
    if (!create.length && !remove.length) return callback(null);
    var once = vestaloOnce(callback);
    var db = src.type === "remote" ? src.db : dst.db;
    var failed = function (e) { once(e instanceof Error ? e : new Error(reason(e, "write failed"))); };
    try {
      var transaction = db.transaction([STORE], "readwrite");
      var store = transaction.objectStore(STORE);
      transaction.onerror = function (e) { e.preventDefault(); failed(transaction.error); };
      transaction.onabort = function () { failed(transaction.error || new Error("write aborted")); };
      transaction.oncomplete = function () { once(null); };
      var request = function (req, then) {
        req.onsuccess = function (event) { if (then) then(event.target.result); };
        req.onerror = function (e) { e.preventDefault(); failed(req.error); };
      };
      // Folders before their files; files removed before their folders.
      create.sort().forEach(function (path) {
        if (dst.type === "local") {
          request(store.get(path), function (entry) {
            IDBFS.storeLocalEntry(path, entry, function (e) { if (e) failed(e); });
          });
        } else {
          IDBFS.loadLocalEntry(path, function (e, entry) {
            if (e) return failed(e);
            try { request(store.put(entry, path)); } catch (thrown) { failed(thrown); }
          });
        }
      });
      remove.sort().reverse().forEach(function (path) {
        if (dst.type === "local") IDBFS.removeLocalEntry(path, function (e) { if (e) failed(e); });
        else request(store.delete(path));
      });
    } catch (e) {
      IDBFS.forget(db.name);
      failed(e);
    }
  };
}

function vestaloOnce(callback) {
  var called = false;
  return function () {
    if (called) return;
    called = true;
    callback.apply(null, arguments);
  };
}

Module.vestaloSyncs = 0;
Module.vestaloSyncFailures = 0;
Module.vestaloSyncStorage = (function () {
  // A sync that has not called back after this long is given up and tried
  // again; tries that fail wait longer each time, up to the last wait.
  var kGiveUpMs = 15000;
  var kWaitsMs = [500, 1000, 2000, 4000, 8000, 15000];
  var running = false;
  var again = false;
  var failures = 0;  // in a row
  var attempt = 0;   // the try whose callback counts
  var tickets = 0;   // taken so far
  var decided = [];  // { upTo, ok, why } of the tries that covered new tickets, oldest first
  // The first try to cover a ticket decides it; true when this one did.
  function decide(covers, ok, why) {
    var last = decided.length ? decided[decided.length - 1].upTo : 0;
    if (covers <= last) return false;
    decided.push({ upTo: covers, ok: ok, why: why });
    if (decided.length > 100) decided.shift();
    return true;
  }
  function forgetAll() {
    Object.keys(IDBFS.dbs).forEach(function (name) { IDBFS.forget(name); });
  }
  function failed(why, covers) {
    Module.vestaloSyncFailures++;
    var wait = kWaitsMs[Math.min(failures, kWaitsMs.length - 1)];
    failures++;
    // A photo's own failure is said by the game, once.
    if (!decide(covers, false, why))
      console.warn("[warning] storage: could not save (" + why + "); trying again in " + wait / 1000 + " s");
    forgetAll();
    again = false;  // the next try writes everything the game has written
    setTimeout(run, wait);
  }
  function run() {
    running = true;
    var mine = ++attempt;
    var covers = tickets;
    var timer = setTimeout(function () {
      if (mine !== attempt) return;
      attempt++;  // its callback, if it ever comes, counts no more
      // The library counts syncs in flight; this one never lands.
      if (FS.syncFSRequests > 0) FS.syncFSRequests--;
      failed("no answer after " + kGiveUpMs / 1000 + " s", covers);
    }, kGiveUpMs);
    try {
      FS.syncfs(false, finished);
    } catch (e) {
      finished(e);
    }
    function finished(error) {
      if (mine !== attempt) return;
      clearTimeout(timer);
      attempt++;
      if (error) return failed(error.name && error.message ? error.name + ": " + error.message
                                                           : error.message || String(error), covers);
      Module.vestaloSyncs++;
      decide(covers, true, "");
      if (failures) console.log("[info] storage: saved again after " + (failures + 1) + " tries");
      failures = 0;
      running = false;
      if (again) {
        again = false;
        run();
      }
    }
  }
  function sync() {
    if (running) again = true;
    else run();
  }
  Module.vestaloSyncTicket = function () {
    tickets++;
    sync();
    return tickets;
  };
  Module.vestaloSyncOutcome = function (ticket) {
    for (var i = 0; i < decided.length; i++) if (ticket <= decided[i].upTo) return decided[i];
    return null;
  };
  return sync;
})();
