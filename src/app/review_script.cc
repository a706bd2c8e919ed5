/*
 * Holds the review page's JavaScript as one string constant. On running, it builds an Editor for
 * each element of class editor, reading the page size and the box found from its data attributes.
 * Dragging, typing and the reset button each make a new box and hand it to the editor's set, which
 * stores it, redraws the outline and recounts the corrections. The box found is never altered, so
 * a page counts as corrected just while its box differs from it, and moving the box back takes the
 * correction away. Saving asks each corrected editor for its line and downloads the lines
 * together.
 */
#include "app/review_script.h"

namespace edgecut {

// The script queries the document as soon as it runs, so the editors and save buttons must already
// stand before it. The classes, data attributes and ids it reads are those larger_view_html
// writes: view v12 belongs to card p12. Dragging one edge holds the opposite one still and leaves
// at least one pixel: with left 10 and width 90, a left edge pulled to 120 stops at 99, width 1.
// The outline is rounded outwards to whole cells: on 1000 pixels drawn as 800 cells, left 101 and
// width 50 span cells 80 to 120. The raw string ends at its js delimiter, which the script
// therefore cannot contain.
const char kReviewScript[] = R"js((function () {
  "use strict";
  var editors = [];

  function parseBox(text) {
    var m = /^\s*(\d+)x(\d+)\+(\d+)\+(\d+)\s*$/.exec(text);
    return m ? {w: +m[1], h: +m[2], l: +m[3], t: +m[4]} : null;
  }
  function boxText(b) { return b.w + "x" + b.h + "+" + b.l + "+" + b.t; }
  function same(a, b) {
    return a.w === b.w && a.h === b.h && a.l === b.l && a.t === b.t;
  }
  function clamp(v, lo, hi) { return Math.min(Math.max(v, lo), hi); }

  // The name as --json gives it: text when its bytes are UTF-8, else the
  // bytes in base64.
  function named(b64) {
    var bin = atob(b64), bytes = new Uint8Array(bin.length);
    for (var i = 0; i < bin.length; i++) bytes[i] = bin.charCodeAt(i);
    try {
      return {file: new TextDecoder("utf-8", {fatal: true}).decode(bytes)};
    } catch (e) {
      return {file_base64: b64};
    }
  }

  function Editor(root) {
    var self = this;
    self.root = root;
    self.width = +root.dataset.width;
    self.height = +root.dataset.height;
    self.page = +root.dataset.page;
    self.found = parseBox(root.dataset.box);
    self.box = {w: self.found.w, h: self.found.h, l: self.found.l,
                t: self.found.t};
    self.img = root.querySelector(".stage img");
    self.edit = root.querySelector(".edit");
    self.input = root.querySelector(".box-text");
    self.note = root.querySelector(".note");
    self.edges = root.querySelectorAll(".edge");
    var card = document.getElementById("p" + root.closest(".view").id.slice(1));
    self.card = card;

    self.input.addEventListener("change", function () { self.typed(); });
    self.input.addEventListener("keydown", function (e) {
      if (e.key === "Enter") self.typed();
    });
    root.querySelector(".reset").addEventListener("click", function () {
      self.set({w: self.found.w, h: self.found.h, l: self.found.l,
                t: self.found.t});
    });
    Array.prototype.forEach.call(self.edges, function (edge) {
      edge.addEventListener("pointerdown", function (e) {
        e.preventDefault();
        edge.setPointerCapture(e.pointerId);
        var move = function (m) { self.drag(edge.dataset.side, m); };
        var up = function () {
          edge.removeEventListener("pointermove", move);
          edge.removeEventListener("pointerup", up);
        };
        edge.addEventListener("pointermove", move);
        edge.addEventListener("pointerup", up);
      });
    });
    self.draw();
  }

  // The page pixel under the pointer, between pixels: 0..width.
  Editor.prototype.at = function (e) {
    var r = this.img.getBoundingClientRect();
    return {x: Math.round((e.clientX - r.left) * this.width / r.width),
            y: Math.round((e.clientY - r.top) * this.height / r.height)};
  };

  Editor.prototype.drag = function (side, e) {
    var p = this.at(e), b = this.box;
    var right = b.l + b.w, bottom = b.t + b.h;
    var n = {w: b.w, h: b.h, l: b.l, t: b.t};
    if (side === "left") {
      n.l = clamp(p.x, 0, right - 1);
      n.w = right - n.l;
    } else if (side === "right") {
      n.w = clamp(p.x, b.l + 1, this.width) - b.l;
    } else if (side === "top") {
      n.t = clamp(p.y, 0, bottom - 1);
      n.h = bottom - n.t;
    } else {
      n.h = clamp(p.y, b.t + 1, this.height) - b.t;
    }
    this.set(n);
  };

  Editor.prototype.typed = function () {
    var b = parseBox(this.input.value);
    if (!b || b.w < 1 || b.h < 1 || b.l + b.w > this.width ||
        b.t + b.h > this.height) {
      this.input.classList.add("bad");
      this.note.textContent = "Not a box on this page: WxH+X+Y within " +
          this.width + "x" + this.height + ".";
      return;
    }
    this.set(b);
  };

  Editor.prototype.set = function (b) {
    this.box = b;
    this.draw();
    counted();
  };

  Editor.prototype.changed = function () {
    return !same(this.box, this.found);
  };

  // The picture's cells the box touches, from..to-1, of `cells` over `side`
  // page pixels: the outline goes round every cell that holds a pixel of
  // the box, as on the cards, so that it lies outside the box.
  function cellSpan(from, size, side, cells) {
    var lo = Math.floor(from * cells / side);
    var hi = Math.ceil((from + size) * cells / side);
    return [lo, Math.min(Math.max(hi, lo + 1), cells)];
  }

  Editor.prototype.draw = function () {
    var b = this.box, img = this.img;
    var kx = img.width / img.naturalWidth, ky = img.height / img.naturalHeight;
    var xs = cellSpan(b.l, b.w, this.width, img.naturalWidth);
    var ys = cellSpan(b.t, b.h, this.height, img.naturalHeight);
    var left = img.offsetLeft + xs[0] * kx, top = img.offsetTop + ys[0] * ky;
    var w = (xs[1] - xs[0]) * kx, h = (ys[1] - ys[0]) * ky;
    var s = this.edit.style;
    s.left = left + "px"; s.top = top + "px";
    s.width = w + "px"; s.height = h + "px";
    var grip = 10;
    Array.prototype.forEach.call(this.edges, function (edge) {
      var e = edge.style, side = edge.dataset.side;
      if (side === "left" || side === "right") {
        e.left = (side === "left" ? left : left + w) - grip / 2 + "px";
        e.top = top + "px"; e.height = h + "px"; e.width = grip + "px";
      } else {
        e.top = (side === "top" ? top : top + h) - grip / 2 + "px";
        e.left = left + "px"; e.width = w + "px"; e.height = grip + "px";
      }
    });
    this.input.value = boxText(b);
    this.input.classList.remove("bad");
    this.note.textContent = this.changed() ?
        "Corrected; found " + boxText(this.found) + "." : "";
    if (this.card) this.card.classList.toggle("corrected", this.changed());
  };

  Editor.prototype.line = function () {
    var j = named(this.root.dataset.name);
    if (this.page) j.page = this.page;
    j.left = this.box.l;
    j.top = this.box.t;
    j.width = this.box.w;
    j.height = this.box.h;
    return JSON.stringify(j);
  };

  function corrections() {
    return editors.filter(function (e) { return e.changed(); });
  }

  function counted() {
    var n = corrections().length;
    document.querySelectorAll(".save").forEach(function (button) {
      button.disabled = n === 0;
      button.textContent = "Save " + n + (n === 1 ? " correction" :
                                              " corrections");
    });
  }

  function save() {
    var lines = corrections().map(function (e) { return e.line() + "\n"; });
    if (lines.length === 0) return;
    var url = URL.createObjectURL(
        new Blob(lines, {type: "application/x-ndjson"}));
    var a = document.createElement("a");
    a.href = url;
    a.download = "corrections.jsonl";
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(function () { URL.revokeObjectURL(url); }, 10000);
  }

  document.querySelectorAll(".editor").forEach(function (root) {
    editors.push(new Editor(root));
  });
  document.querySelectorAll(".save").forEach(function (button) {
    button.addEventListener("click", save);
  });
  // A view lays out only once it is open: from its card, or as the page
  // is opened at it.
  var redraw = function () { editors.forEach(function (e) { e.draw(); }); };
  window.addEventListener("hashchange", redraw);
  window.addEventListener("load", redraw);
  counted();
})();
)js";

}  // namespace edgecut
