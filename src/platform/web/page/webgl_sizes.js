// Linked into vestalo.js as a library (--js-library): the game's GL calls
// with a size of 0 do nothing, as GLES says.
//
// This emscripten hands glBufferSubData and glBufferData to WebGL 2 as
// (HEAPU8, pointer, size), and WebGL 2 reads a length of 0 as "from the
// pointer to the end of the memory". SDL's renderer uploads its vertices
// with every batch of commands, also a batch that draws nothing (a clear, a
// target switched, a flush before a picture's upload), so each such batch
// was a write past its buffer's end ("bufferSubData: buffer overflow"),
// and a first empty glBufferData would have copied the whole memory.
//
// GL's calls are also reached by their emscripten_ names (SDL looks them up
// by name): both names are replaced.
(function () {
  var fixes = {
    glBufferSubData__deps: ["$GL"],
    glBufferSubData: function (target, offset, size, data) {
      if (!size) return;  // nothing to write; WebGL 2 would write the rest of the memory
      if (GL.currentContext.version >= 2) {
        GLctx.bufferSubData(target, offset, HEAPU8, data, size);
        return;
      }
      GLctx.bufferSubData(target, offset, HEAPU8.subarray(data, data + size));
    },
    glBufferData__deps: ["$GL"],
    glBufferData: function (target, size, data, usage) {
      if (GL.currentContext.version >= 2) {
        // An empty or unfilled buffer of the size asked for.
        if (data && size) GLctx.bufferData(target, HEAPU8, usage, data, size);
        else GLctx.bufferData(target, size, usage);
        return;
      }
      GLctx.bufferData(target, data ? HEAPU8.subarray(data, data + size) : size, usage);
    },
  };
  var library = {};
  Object.keys(fixes).forEach(function (name) {
    library[name] = fixes[name];
    library["emscripten_" + name] = fixes[name];
  });
  library.glBufferSubData__sig = library.emscripten_glBufferSubData__sig = "viiii";
  library.glBufferData__sig = library.emscripten_glBufferData__sig = "viiii";
  mergeInto(LibraryManager.library, library);
})();
