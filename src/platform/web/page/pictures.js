// The browser's own SVG reader makes the game's pictures (async_pictures_web.cpp
// asks). Each SVG image the browser reads holds the page's thread for a
// set cost whatever its size (its own document: some 8 ms on a slow phone,
// 2 on a quick one), so small pictures asked for together are read as one:
// side by side in a sheet, one document, then cut apart into a bitmap each.
// A picture cut from a sheet has the pixels it has made alone.
Module.vestaloSheet = (function () {
  // Pictures up to this size go into sheets, at most this wide; a gap
  // between them keeps each one's edge its own.
  var kMostSide = 512, kSheetWidth = 2048, kGap = 2;
  // A sheet's pixels at most: reading one holds the thread in one go (some
  // 25 ms on a slow phone at this size), so more pieces make more sheets.
  var kMostSheetPixels = 512 * 1024;

  function small(width, height) {
    return width <= kMostSide && height <= kMostSide;
  }

  // One document's own ids made its own within the sheet: ids, and every
  // reference to one (url(#...), href="#...").
  function ownIds(text, prefix) {
    return text
      .replace(/<\?xml[^>]*\?>/g, "")
      .replace(/<!DOCTYPE[^>]*>/gi, "")
      .replace(/\bid=(["'])/g, "id=$1" + prefix)
      .replace(/url\(\s*#/g, "url(#" + prefix)
      .replace(/href=(["'])#/g, "href=$1#" + prefix);
  }

  // The pieces in sheets of at most kMostSheetPixels (what their rows take,
  // roughly: each piece with its gap, and a row's slack).
  function split(pieces) {
    var sheets = [], now = [], pixels = 0;
    pieces.forEach(function (p) {
      var take = (p.width + kGap) * (p.height + kGap) * 1.5;
      if (now.length && pixels + take > kMostSheetPixels) {
        sheets.push(now);
        now = [];
        pixels = 0;
      }
      now.push(p);
      pixels += take;
    });
    if (now.length) sheets.push(now);
    return sheets;
  }

  // Where each piece ({text, width, height}) goes (rows, left to right) and
  // the sheet's document.
  function compose(pieces) {
    var x = 0, y = 0, row = 0, width = 0;
    var places = pieces.map(function (p) {
      if (x > 0 && x + p.width > kSheetWidth) {
        x = 0;
        y += row + kGap;
        row = 0;
      }
      var place = { x: x, y: y };
      x += p.width + kGap;
      width = Math.max(width, x - kGap);
      row = Math.max(row, p.height);
      return place;
    });
    var height = y + row;
    var parts = ['<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="' +
                 width + '" height="' + height + '" viewBox="0 0 ' + width + " " + height + '">'];
    pieces.forEach(function (p, i) {
      parts.push('<g transform="translate(' + places[i].x + " " + places[i].y + ')">' + ownIds(p.text, "s" + i + "_") + "</g>");
    });
    parts.push("</svg>");
    return { text: parts.join(""), width: width, height: height, places: places };
  }

  function readImage(text) {
    var url = URL.createObjectURL(new Blob([text], { type: "image/svg+xml" }));
    var image = new Image();
    image.decoding = "async";
    image.src = url;
    return image.decode().then(function () {
      URL.revokeObjectURL(url);
      return image;
    }, function (e) {
      URL.revokeObjectURL(url);
      throw e;
    });
  }

  // Straight alpha, as the textures hold it: converted here, off the page's
  // thread, not by the upload.
  function makeOne(text, width, height) {
    return readImage(text).then(function (image) {
      return createImageBitmap(image, { resizeWidth: width, resizeHeight: height, resizeQuality: "high",
                                        premultiplyAlpha: "none" });
    });
  }

  // A bitmap a piece, in the pieces' order (one piece is made alone).
  function makeSheet(pieces) {
    if (pieces.length === 1) {
      return makeOne(pieces[0].text, pieces[0].width, pieces[0].height).then(function (bitmap) { return [bitmap]; });
    }
    var sheet = compose(pieces);
    // Each piece "resized" to its own size: a bitmap of its own pixels.
    // Firefox keeps a plainly cut bitmap on the whole sheet's pixels, and
    // WebGL there uploads the sheet's corner instead of the piece.
    return makeOne(sheet.text, sheet.width, sheet.height).then(function (whole) {
      return Promise.all(pieces.map(function (p, i) {
        return createImageBitmap(whole, sheet.places[i].x, sheet.places[i].y, p.width, p.height,
                                 { premultiplyAlpha: "none", resizeWidth: p.width, resizeHeight: p.height,
                                   resizeQuality: "pixelated" });
      })).then(function (bitmaps) {
        whole.close();
        return bitmaps;
      }, function (e) {
        whole.close();
        throw e;
      });
    });
  }

  // The bitmaps of `made` (a promise of one a picture) landing in their
  // entries ({state, bitmap, error, dropped}: the game's pictures at the
  // browser's), in order; or all failing.
  function lands(entries, made) {
    made.then(function (bitmaps) {
      entries.forEach(function (entry, i) {
        if (entry.dropped) return bitmaps[i].close();
        entry.bitmap = bitmaps[i];
        entry.state = 1;
      });
    }, function (e) {
      entries.forEach(function (entry) {
        entry.state = -1;
        entry.error = String((e && e.message) || e);
      });
    });
  }

  return { mostSide: kMostSide, small: small, split: split, compose: compose, makeOne: makeOne, makeSheet: makeSheet,
           lands: lands };
})();
