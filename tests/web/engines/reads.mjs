// What the check reads from a page and from the game's lines, the same in
// every engine.

// What the page's storage holds: the prefs file's keys and the photos'
// widths. Runs in the page (its source is sent to the engine).
export async function readStorage() {
  const readAll = (name) => new Promise((resolve, reject) => {
    const open = indexedDB.open(name);
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const db = open.result;
      if (!db.objectStoreNames.contains("FILE_DATA")) { db.close(); return resolve({}); }
      const store = db.transaction("FILE_DATA").objectStore("FILE_DATA");
      const out = {};
      const cursor = store.openCursor();
      cursor.onsuccess = () => {
        const c = cursor.result;
        if (!c) { db.close(); return resolve(out); }
        out[c.key] = c.value.contents ? new Uint8Array(c.value.contents) : null;
        c.continue();
      };
      cursor.onerror = () => reject(cursor.error);
    };
  });
  const data = await readAll("/data");
  const gallery = await readAll("/gallery");
  const prefsFile = Object.keys(data).find((k) => k.endsWith("/prefs.txt"));
  const text = prefsFile && data[prefsFile] ? new TextDecoder().decode(data[prefsFile]) : "";
  const keys = text.split("\n").slice(1).filter((l) => l.length > 2).map((l) => l.slice(2, l.indexOf("=")));
  const photos = {};
  for (const [name, bytes] of Object.entries(gallery)) {
    if (!/\/Kelvaro\/Vestalo\d+\.png$/.test(name) || !bytes) continue;
    // The PNG header's width, big-endian at byte 16.
    photos[name] = bytes.length > 24 ? new DataView(bytes.buffer).getUint32(16) : 0;
  }
  return { keys, photos };
}

// The grown-ups' check before each share, read from the game's lines: every
// share (the game's own sheet or the browser's) follows a passed check, and
// "Not now" and a wrong answer are each followed by a new check, not a share.
export function sharesPassTheCheck(lines) {
  const events = lines.map((l) =>
    /Grown-ups' check: What is/.test(l) ? "open" :
    /Grown-ups' check: passed/.test(l) ? "passed" :
    /Grown-ups' check: (closed|not passed), nothing opened/.test(l) ? "refused" :
    /^\[test\] navigator.share/.test(l) || /Share sheet: "In Vestalo/.test(l) ? "shared" : null).filter(Boolean);
  let passed = false, shares = 0, refusals = 0, refusedThenShared = false, sharedUnchecked = false;
  for (const e of events) {
    if (e === "open") passed = false;
    else if (e === "passed") passed = true;
    else if (e === "refused") { refusals++; passed = false; }
    else if (e === "shared") { shares++; if (!passed) sharedUnchecked = true; passed = false; }
  }
  for (let i = 0; i + 1 < events.length; i++)
    if (events[i] === "refused" && events[i + 1] === "shared") refusedThenShared = true;
  return { shares, refusals, ok: shares > 0 && !sharedUnchecked && !refusedThenShared };
}

// A console line that is the engine's WebGL warning (Chromium's "WebGL:
// INVALID_VALUE: ...", Firefox's "WebGL warning: ...", a GL driver's
// message), not one of the game's own lines.
export const isWebGLWarning = (text) => /^WebGL: |^\[\.WebGL-|WebGL warning:|GL Driver Message/.test(text);
