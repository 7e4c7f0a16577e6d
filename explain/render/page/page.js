// ferrow-explain's page: unpacks the records, draws them on a canvas with
// level of detail, and lets a person pan, zoom, hover a segment, find a
// record, a line or a cell, follow the records and places named in the
// text, and step through the problems of --all.
"use strict";
(() => {
  const meta = JSON.parse(document.getElementById("meta").textContent);
  // The colours, as the program gives them; the legend and the style take
  // them from the same names.
  const colours = meta.colours;
  for (const name in colours) document.documentElement.style.setProperty("--" + name, colours[name]);
  // The page's words, as the program gives them: say(name, {hole: value}).
  const say = (name, fill) => meta.words[name].replace(/\{(\w+)\}/g, (m, h) => fill && h in fill ? fill[h] : m);
  const cell_name = (r, c) => say("cell", { row: r + 1, col: c + 1 });
  const record_name = number => say("record", { n: number });

  // The words of the page's own elements, each named by its data-word: in
  // a legend's entry after its sample, before a second one.
  for (const e of document.querySelectorAll("[data-word]")) {
    const second = e.querySelector("span + span");
    e.insertBefore(document.createTextNode(say(e.dataset.word) + (second ? " " : "")), second);
  }
  document.getElementById("view").setAttribute("aria-label", say("canvas"));
  // The legend names only the marks drawn; on Yes the first button fits
  // the fullest group, where the witness would be.
  for (const e of document.querySelectorAll("#legend [data-mark]")) e.hidden = !meta.marks[e.dataset.mark];
  if (meta.verdict) document.getElementById("fit").textContent = say("fit-yes");
  // For Yes, the caption says what the first view frames.
  if (meta.fullest) document.getElementById("caption").textContent = meta.fullest.words;

  // The packed blobs: base64 of variable-length integers, 7 bits a byte,
  // low first; signed ones zigzagged.
  function bytes(id) {
    const text = document.getElementById(id).textContent;
    if (Uint8Array.fromBase64) return Uint8Array.fromBase64(text);
    const s = atob(text);
    const b = new Uint8Array(s.length);
    for (let i = 0; i < s.length; i++) b[i] = s.charCodeAt(i);
    return b;
  }

  // The records, unpacked into a few typed arrays, in one tight loop with
  // no object a record: start and far cells (32-bit integers unless a cell
  // lies beyond them), length and direction letter, 22 bytes a record in
  // all, since the first touch of fresh memory is what a page of a million
  // records pays most for. Each comes as a head byte, direction (D, U, R,
  // L) + 4 * apart + 8 * absolute + 16 * the length (7: zigzag(len)
  // follows); then, absolute, x and y as read, 4 bytes each, low first,
  // else the steps in row and column; and, when apart, the steps in number
  // and line and the column * 2 (+ 1 when the direction is another
  // character, whose byte follows). One not apart is the next in number, on
  // the next line, at column 1. So the record numbers, lines and columns
  // are kept only where a run of records not apart begins: record p of the
  // run from s has number run_rec[s] + p - run_at[s], line
  // run_line[s] + p - run_at[s], and column run_column[s] at its first
  // record, else 1. Time: linear in the bytes.
  const n = meta.shown;
  const Cell = meta.wide ? Float64Array : Int32Array;
  const row = new Cell(n), col = new Cell(n), frow = new Cell(n), fcol = new Cell(n);
  const len = new Int32Array(n), dir = new Uint8Array(n);
  let run_at = new Int32Array(64), run_rec = new Float64Array(64), run_line = new Float64Array(64),
      run_column = new Float64Array(64), runs = 0;
  performance.mark("ferrow-start");
  function unpack(b) {
    let q = 0, index = -1, at_row = 0, at_col = 0, at_line = 1;
    // The run before the first record: record 0 on line 2, at column 1.
    run_at[0] = 0; run_rec[0] = 0; run_line[0] = 2; run_column[0] = 1; runs = 1;
    for (let i = 0; i < n; i++) {
      const code = b[q++];
      let l = code >> 4, c, u, m;
      if (l === 7) {
        c = b[q++]; u = c & 127; m = 128;
        while (c & 128) { c = b[q++]; u += (c & 127) * m; m *= 128; }
        l = u < 0x40000000 ? (u >>> 1) ^ -(u & 1) : u % 2 ? -(u + 1) / 2 : u / 2;
      }
      if (code & 8) {
        at_row = (b[q] | b[q + 1] << 8 | b[q + 2] << 16 | b[q + 3] << 24) - 1;
        at_col = (b[q + 4] | b[q + 5] << 8 | b[q + 6] << 16 | b[q + 7] << 24) - 1;
        q += 8;
      } else {
        c = b[q++]; u = c & 127; m = 128;
        while (c & 128) { c = b[q++]; u += (c & 127) * m; m *= 128; }
        at_row += u < 0x40000000 ? (u >>> 1) ^ -(u & 1) : u % 2 ? -(u + 1) / 2 : u / 2;
        c = b[q++]; u = c & 127; m = 128;
        while (c & 128) { c = b[q++]; u += (c & 127) * m; m *= 128; }
        at_col += u < 0x40000000 ? (u >>> 1) ^ -(u & 1) : u % 2 ? -(u + 1) / 2 : u / 2;
      }
      let d = code & 3, letter = d === 0 ? 68 : d === 1 ? 85 : d === 2 ? 82 : 76;
      if (code & 4) {
        c = b[q++]; u = c & 127; m = 128;
        while (c & 128) { c = b[q++]; u += (c & 127) * m; m *= 128; }
        index += u;
        c = b[q++]; u = c & 127; m = 128;
        while (c & 128) { c = b[q++]; u += (c & 127) * m; m *= 128; }
        at_line += u;
        c = b[q++]; u = c & 127; m = 128;
        while (c & 128) { c = b[q++]; u += (c & 127) * m; m *= 128; }
        if (u % 2) { letter = b[q++]; d = 4; }
        if (run_at[runs - 1] !== i) {
          if (runs === run_at.length) grow_runs();
          runs++;
        }
        run_at[runs - 1] = i; run_rec[runs - 1] = index; run_line[runs - 1] = at_line;
        run_column[runs - 1] = Math.floor(u / 2);
      } else { index++; at_line++; }
      const st = d < 4 ? (l >= 3 ? l - 1 : 1) : 0;
      row[i] = at_row; col[i] = at_col; len[i] = l; dir[i] = letter;
      frow[i] = d === 0 ? at_row + st : d === 1 ? at_row - st : at_row;
      fcol[i] = d === 2 ? at_col + st : d === 3 ? at_col - st : at_col;
    }
  }
  function grow_runs() {
    const more = (a, T) => { const b = new T(2 * a.length); b.set(a); return b; };
    run_at = more(run_at, Int32Array); run_rec = more(run_rec, Float64Array);
    run_line = more(run_line, Float64Array); run_column = more(run_column, Float64Array);
  }
  {
    const b = bytes("records");
    performance.mark("ferrow-bytes");
    unpack(b);
  }
  // The run that record p is in.
  function run_of(p) {
    let lo = 0, hi = runs - 1;
    while (lo < hi) { const mid = (lo + hi + 1) >> 1; if (run_at[mid] <= p) lo = mid; else hi = mid - 1; }
    return lo;
  }
  const number_of = p => { const s = run_of(p); return run_rec[s] + p - run_at[s]; };
  // The witness's cells and the forced ends: row and column, in turn.
  function cells(id) {
    const b = bytes(id), out = [];
    let a = 0, c = 0;
    for (let q = 0; q < b.length;) {
      for (let k = 0; k < 2; k++) {
        let x = b[q++], v = x & 127, m = 128;
        while (x & 128) { x = b[q++]; v += (x & 127) * m; m *= 128; }
        const d = v % 2 ? -(v + 1) / 2 : v / 2;
        if (k === 0) a += d; else c += d;
      }
      out.push(a, c);
    }
    return Float64Array.from(out);
  }
  const witness_cells = cells("witness-cells"), forced = cells("forced"), group_cells = cells("group-cells");
  performance.mark("ferrow-unpacked");
  // Where record number k is among those drawn, or -1.
  function position(k) {
    let lo = 0, hi = runs - 1;
    while (lo < hi) { const mid = (lo + hi + 1) >> 1; if (run_rec[mid] <= k) lo = mid; else hi = mid - 1; }
    const p = run_at[lo] + (k - run_rec[lo]);
    const end = lo + 1 < runs ? run_at[lo + 1] : n;
    return k >= run_rec[lo] && p < end && p >= 0 ? p : -1;
  }
  const witness = [];
  {
    const b = bytes("witness");
    let k = -1;
    for (let q = 0; q < b.length;) {
      let c = b[q++], v = c & 127, m = 128;
      while (c & 128) { c = b[q++]; v += (c & 127) * m; m *= 128; }
      k += v;
      const p = position(k);
      if (p >= 0) witness.push(p);
    }
  }
  const in_witness = new Uint8Array(n);
  for (const p of witness) in_witness[p] = 1;
  // Records on the same cells go side by side: those along the same row or
  // column that share a step (or, staying, a cell) fall into groups, each
  // takes the first lane free there, and the lanes of a group spread evenly
  // about the cells' centre line; the witness's records among themselves,
  // the others among themselves. shift[p] is record p's lane less the
  // middle, over the lanes less 1: from -0.5 to 0.5, 0 for one alone.
  const shift = new Float32Array(n);
  const axis = p => row[p] !== frow[p] ? 1 : col[p] !== fcol[p] ? 0 : 2;
  const line = p => axis(p) === 1 ? col[p] : row[p];
  const lo = p => axis(p) === 1 ? Math.min(row[p], frow[p]) : Math.min(col[p], fcol[p]);
  const hi = p => axis(p) === 1 ? Math.max(row[p], frow[p]) : Math.max(col[p], fcol[p]);
  // The lanes of records in `order`: by axis, line and first cell along it.
  // Time: linear in them.
  function place_lanes(order) {
    let group = [], ends = [], reach = 0;
    for (let i = 0; i <= order.length; i++) {
      const p = order[i], q = order[i - 1];
      // A moving record shares a step only when it overlaps by more than an end.
      const fresh = i === order.length || i === 0 || axis(p) !== axis(q) || line(p) !== line(q) ||
                    (axis(p) === 2 ? lo(p) > reach : lo(p) >= reach);
      if (fresh) {
        if (ends.length > 1) for (const [w, lane] of group) shift[w] = (lane - (ends.length - 1) / 2) / (ends.length - 1);
        group = []; ends = [];
      }
      if (i === order.length) break;
      let lane = 0;
      while (lane < ends.length && (axis(p) === 2 ? ends[lane] >= lo(p) : ends[lane] > lo(p))) lane++;
      ends[lane] = hi(p);
      reach = group.length ? Math.max(reach, hi(p)) : hi(p);
      group.push([p, lane]);
    }
  }
  // The witness's lanes, once: O(w log w) for its w records.
  place_lanes(witness.slice().sort((a, b) => axis(a) - axis(b) || line(a) - line(b) || lo(a) - lo(b) || a - b));
  // The other records' lanes, when zoomed in far enough to show them (4
  // pixels a cell), for a region of at most 2,000 x 2,000 cells, three
  // views wide and high, about the view: worked out again only when the
  // view leaves it or the zoom changes threefold. A record that starts
  // before the region is sorted as if it started just before it, where it
  // overlaps every other such. Each record in the region sorts by one
  // number, axis, line and first cell counted from the region's corner
  // and its place in the region's list, in 45 bits. Time: one pass over
  // the records and a sort of those in the region; none while the view
  // stays in it.
  let region = null, shifted = [];
  function region_lanes() {
    if (k < 4 || witness.length === n) return;
    const x0 = ox, y0 = oy, x1 = ox + W / k, y1 = oy + H / k;
    if (region && x0 >= region[1] && y0 >= region[0] && x1 <= region[3] && y1 <= region[2] && k < 3 * region[4] && k > region[4] / 3) return;
    const rows = Math.min(2000, Math.ceil(3 * H / k)), cols = Math.min(2000, Math.ceil(3 * W / k));
    const r0 = Math.floor((y0 + y1 - rows) / 2), c0 = Math.floor((x0 + x1 - cols) / 2);
    region = [r0, c0, r0 + rows, c0 + cols, k];
    for (const p of shifted) shift[p] = 0;
    shifted = [];
    const list = [];
    for (let p = 0; p < n; p++) {
      if (in_witness[p]) continue;
      if (Math.max(row[p], frow[p]) < r0 || Math.min(row[p], frow[p]) > r0 + rows ||
          Math.max(col[p], fcol[p]) < c0 || Math.min(col[p], fcol[p]) > c0 + cols) continue;
      list.push(p);
    }
    const keys = new Float64Array(list.length), two21 = 2097152;
    for (let m = 0; m < list.length; m++) {
      const p = list[m], a = axis(p), vertical = a === 1;
      const at_line = (vertical ? col[p] - c0 : row[p] - r0);
      const at_lo = Math.max(lo(p), (vertical ? r0 : c0) - 1) - (vertical ? r0 : c0) + 1;
      keys[m] = ((a * 2048 + at_line) * 2048 + at_lo) * two21 + m;
    }
    keys.sort();
    const order = new Array(list.length);
    for (let m = 0; m < keys.length; m++) order[m] = list[keys[m] % two21];
    place_lanes(order);
    for (const p of order) if (shift[p] !== 0) shifted.push(p);
  }

  // Where record p stands in the input, and its items as read: the one
  // place the page builds them.
  const line_of = p => { const s = run_of(p); return run_line[s] + p - run_at[s]; };
  const column_of = p => { const s = run_of(p); return p === run_at[s] ? run_column[s] : 1; };
  const place_of = p => `${meta.file}:${line_of(p)}:${column_of(p)}`;
  const items_of = p => `${row[p] + 1} ${col[p] + 1} ${len[p]} ${String.fromCharCode(dir[p])}`;

  // The side: title, what is drawn, the text with each record a link.
  document.getElementById("title").textContent = meta.title;
  document.getElementById("sub").textContent = say("sub", { file: meta.file, rows: meta.rows, cols: meta.cols, total: meta.total });
  if (meta.shown < meta.total)
    document.getElementById("cut").textContent =
      say("cut", { shown: meta.shown.toLocaleString("en"), total: meta.total.toLocaleString("en") });
  const text = document.getElementById("text"), side = document.getElementById("side");
  // Text that comes in pieces: plain strings, and the records, places and
  // cells it names, each {record, text}, {place, text} or {cell, text},
  // made links into `into`: the one way the side links what it names, in
  // the text and in the list of problems.
  function append_pieces(into, pieces) {
    for (const piece of pieces) {
      if (typeof piece === "string") {
        into.append(piece);
        continue;
      }
      const a = document.createElement("a");
      a.textContent = piece.text;
      if (piece.cell) {
        a.href = "#cell-" + (piece.cell[0] + 1) + "-" + (piece.cell[1] + 1);
        a.dataset.cell = piece.cell.join(",");
      } else {
        // A record, or a record's place: both pick the record.
        const number = piece.record || piece.place;
        a.href = "#record-" + number;
        if (piece.record) a.dataset.record = String(number);
        else a.dataset.place = String(number);
      }
      into.append(a);
    }
  }
  // A word of the page into `into`, its holes filled with strings or with
  // pieces, made links as above.
  function say_into(into, name, fill) {
    const form = meta.words[name];
    let from = 0;
    for (const m of form.matchAll(/\{(\w+)\}/g)) {
      into.append(form.slice(from, m.index));
      const v = fill[m[1]];
      if (Array.isArray(v)) append_pieces(into, v);
      else into.append(String(v));
      from = m.index + m[0].length;
    }
    into.append(form.slice(from));
  }
  append_pieces(text, meta.text);

  // The view: k pixels a cell, (ox, oy) the column and row at the canvas's
  // top left corner, in CSS pixels.
  const canvas = document.getElementById("view"), ctx = canvas.getContext("2d");
  const tip = document.getElementById("tip");
  let W = 0, H = 0, k = 1, ox = 0, oy = 0, picked = -1, frames = 0, pending = false;
  // The cell found by the search, or null; the deciding cell drawn (with
  // --all, the current problem's); the current problem, or -1.
  let marked = null, deciding = meta.deciding, current = -1;
  // The records taken out by --all, drawn crossed.
  const culprits = meta.problems.map(q => position(q.culprit - 1)).filter(p => p >= 0);
  const far_row = p => frow[p], far_col = p => fcol[p];
  const sx = c => (c - ox) * k, sy = r => (r - oy) * k;
  // Screen coordinates kept within reach of the canvas, whatever the zoom.
  const clampx = x => Math.max(-1e5, Math.min(1e5, x));

  function fit(r0, c0, r1, c1, most) {
    const h = r1 - r0 + 1, w = c1 - c0 + 1;
    k = Math.min(W / w, H / h, most);
    ox = c0 + w / 2 - W / 2 / k;
    oy = r0 + h / 2 - H / 2 / k;
  }
  function fit_all() {
    // The rows and columns the records span, as the page gives them.
    const [r0, c0, r1, c1] = meta.extent || [0, 0, meta.rows - 1, meta.cols - 1];
    fit(r0, c0, Math.max(r1, r0), Math.max(c1, c0), 64);
  }
  // The first and last rows and columns of the cells given, row and
  // column in turn, and of the cell `at`. Time: linear in the cells.
  function box_of(given, at) {
    let r0 = at[0], c0 = at[1], r1 = at[0], c1 = at[1];
    for (let i = 0; i < given.length; i += 2) {
      const a = given[i], b = given[i + 1];
      r0 = Math.min(r0, a); r1 = Math.max(r1, a); c0 = Math.min(c0, b); c1 = Math.max(c1, b);
    }
    return [r0, c0, r1, c1];
  }
  const group_box = meta.fullest ? box_of(group_cells, meta.fullest.first) : null;
  // The witness, or for Yes the fullest group, with room about it.
  function fit_witness() {
    if (current >= 0) { fit_problem(current); return; }
    const at = meta.deciding || meta.focus;
    const [r0, c0, r1, c1] = box_of(meta.fullest ? group_cells : witness_cells, at);
    const pad = Math.max(3, (12 - Math.max(r1 - r0, c1 - c0)) / 2);
    fit(r0 - pad, c0 - pad, r1 + pad, c1 + pad, 64);
  }

  function visible(p, margin) {
    const a = far_row(p), b = far_col(p);
    const r0 = oy - margin, c0 = ox - margin, r1 = oy + H / k + margin, c1 = ox + W / k + margin;
    return Math.max(row[p], a) >= r0 && Math.min(row[p], a) <= r1 && Math.max(col[p], b) >= c0 && Math.min(col[p], b) <= c1;
  }
  function segment_path(path, p) { witness_path(path, p); }
  // How far witness record p is drawn off its cells' centre line, in
  // pixels across its direction: the lanes of a group span at most 0.3 of
  // a cell and at most 10 pixels, so that each lane stays within the hover's
  // reach of 6 pixels from the cells' centre line.
  function across(p) {
    const d = shift[p] * Math.min(0.3 * k, 10);
    return row[p] !== frow[p] ? [d, 0] : [0, d];
  }
  function witness_path(path, p) {
    const [dx, dy] = across(p);
    path.moveTo(clampx(sx(col[p] + 0.5) + dx), clampx(sy(row[p] + 0.5) + dy));
    path.lineTo(clampx(sx(far_col(p) + 0.5) + dx), clampx(sy(far_row(p) + 0.5) + dy));
  }
  function cell_box(r, c, least) {
    const s = Math.max(k, least), x = sx(c + 0.5) - s / 2, y = sy(r + 0.5) - s / 2;
    return [x, y, s];
  }

  // One frame. Zoomed in (4 pixels a cell or more): inner cells, grid,
  // segments, end dots and rings. Zoomed out: segments shorter than 64
  // pixels counted into a raster, pixel by pixel, and longer ones stroked; the witness and the
  // deciding cell drawn over, at a size that shows. Time: one pass over
  // the records, plus the pixels the long segments cross.
  function draw() {
    pending = false;
    region_lanes();
    const dpr = window.devicePixelRatio || 1;
    ctx.setTransform(dpr, 0, 0, dpr, 0, 0);
    draw_ground();
    const plain = new Path2D(), wit = new Path2D();
    if (k >= 4) draw_near(plain, wit);
    else draw_far(plain, wit);
    // The picked record and the cell found under the witness, which they
    // must not hide.
    if (picked >= 0) draw_picked();
    if (marked) draw_marked();
    ctx.lineWidth = Math.max(2, Math.min(4, k / 8));
    ctx.strokeStyle = colours.witness;
    if (k >= 4) ctx.stroke(wit);
    else { for (const p of witness) witness_path(wit, p); ctx.stroke(wit); }
    if (k >= 8) draw_forced();
    if (group_box) draw_group();
    if (deciding && k < 12) draw_deciding_mark();
    if (culprits.length) draw_culprits();
    labelled.length = 0;
    if (k >= 24) draw_labels();
    draw_rulers();
    frames++;
    if (frames === 1) performance.mark("ferrow-drawn");
    if (frames === 1) requestAnimationFrame(() => { api.first_frame = performance.now(); });
  }
  // Off the grid, grey; the grid, white.
  function draw_ground() {
    ctx.fillStyle = colours["off-grid"];
    ctx.fillRect(0, 0, W, H);
    const gx0 = Math.max(-1, sx(0)), gy0 = Math.max(-1, sy(0));
    ctx.fillStyle = colours.ground;
    ctx.fillRect(gx0, gy0, Math.min(W + 1, sx(meta.cols)) - gx0, Math.min(H + 1, sy(meta.rows)) - gy0);
  }
  // Zoomed in: each record in view, its inner cells shaded and, from 8
  // pixels a cell, a dot on each end cell; the deciding cell, the grid's
  // lines from 10 pixels a cell, and the witness's cells outlined. The
  // witness's segments go into `wit`, for the frame to stroke over the rest.
  function draw_near(plain, wit) {
    const inner = new Path2D(), dots = new Path2D();
    for (let p = 0; p < n; p++) {
      if (!visible(p, 1)) continue;
      if (len[p] >= 3) inner_path(inner, p);
      if (in_witness[p]) witness_path(wit, p);
      else segment_path(plain, p);
      if (k >= 8)
        for (const [r, c] of [[row[p], col[p]], [far_row(p), far_col(p)]]) {
          dots.moveTo(sx(c + 0.5) + 3, sy(r + 0.5));
          dots.arc(sx(c + 0.5), sy(r + 0.5), 3, 0, 2 * Math.PI);
        }
    }
    ctx.fillStyle = colours.inner;
    ctx.fill(inner);
    if (deciding) { ctx.fillStyle = colours.deciding; ctx.fillRect(sx(deciding[1]), sy(deciding[0]), k, k); }
    if (k >= 10) draw_grid();
    ctx.lineWidth = Math.min(3, Math.max(1, k / 10));
    ctx.strokeStyle = colours.plain;
    ctx.stroke(plain);
    ctx.fillStyle = colours.plain;
    ctx.fill(dots);
    if (k >= 8) {
      ctx.strokeStyle = colours.outline;
      ctx.lineWidth = 2;
      for (let i = 0; i < witness_cells.length; i += 2)
        ctx.strokeRect(sx(witness_cells[i + 1]) + 5, sy(witness_cells[i]) + 5, k - 10, k - 10);
    }
  }
  // Record p's inner cells: its one cell, when it stays on it, else the
  // cells strictly between its ends.
  function inner_path(inner, p) {
    const dr = Math.sign(frow[p] - row[p]), dc = Math.sign(fcol[p] - col[p]);
    if (dr === 0 && dc === 0) { inner.rect(sx(col[p]), sy(row[p]), k, k); return; }
    const a = row[p] + dr, b = col[p] + dc, c = far_row(p) - dr, d = far_col(p) - dc;
    const x0 = clampx(sx(Math.min(b, d))), y0 = clampx(sy(Math.min(a, c)));
    inner.rect(x0, y0, clampx(sx(Math.max(b, d) + 1)) - x0, clampx(sy(Math.max(a, c) + 1)) - y0);
  }
  // The grid's lines in view.
  function draw_grid() {
    ctx.strokeStyle = colours.grid;
    ctx.lineWidth = 1;
    ctx.beginPath();
    const c0 = Math.max(0, Math.floor(ox)), c1 = Math.min(meta.cols, ox + W / k + 1);
    const r0 = Math.max(0, Math.floor(oy)), r1 = Math.min(meta.rows, oy + H / k + 1);
    for (let c = c0; c <= c1; c++) { ctx.moveTo(sx(c), sy(r0)); ctx.lineTo(sx(c), sy(r1)); }
    for (let r = r0; r <= r1; r++) { ctx.moveTo(sx(c0), sy(r)); ctx.lineTo(sx(c1), sy(r)); }
    ctx.stroke();
  }
  // Zoomed out: a raster of how many short segments each pixel holds, and
  // the long ones stroked over it. The witness's segments in view go into
  // `wit`.
  function draw_far(plain, wit) {
    const w = Math.ceil(W), h = Math.ceil(H), count = new Uint16Array(w * h);
    const bx = (0.5 - ox) * k, by = (0.5 - oy) * k;
    for (let p = 0; p < n; p++) {
      const x0 = col[p] * k + bx, y0 = row[p] * k + by, x1 = fcol[p] * k + bx, y1 = frow[p] * k + by;
      if (Math.max(x0, x1) < 0 || Math.min(x0, x1) >= w || Math.max(y0, y1) < 0 || Math.min(y0, y1) >= h) continue;
      if (in_witness[p]) { witness_path(wit, p); continue; }
      const span = Math.abs(x1 - x0) + Math.abs(y1 - y0);
      if (span < 64) {
        // A pixel a step of at most one pixel along the segment.
        const m = Math.max(1, Math.ceil(span));
        for (let t = 0; t <= m; t++) {
          const x = Math.floor(x0 + (x1 - x0) * t / m), y = Math.floor(y0 + (y1 - y0) * t / m);
          if (x >= 0 && x < w && y >= 0 && y < h && count[y * w + x] < 65535) count[y * w + x]++;
        }
      } else segment_path(plain, p);
    }
    draw_raster(count, w, h);
    ctx.lineWidth = 1;
    ctx.strokeStyle = colours.plain;
    ctx.stroke(plain);
  }
  // The raster of counts, each pixel darker the more segments it holds.
  function draw_raster(count, w, h) {
    const image = new ImageData(w, h), px = new Uint32Array(image.data.buffer);
    for (let i = 0; i < count.length; i++) {
      const c = count[i];
      if (c === 0) continue;  // left transparent
      const v = Math.max(40, 170 - 30 * Math.log2(c)) | 0;
      px[i] = 0xff000000 | (v << 16) | (v << 8) | v;
    }
    const off = draw.off || (draw.off = document.createElement("canvas"));
    off.width = w; off.height = h;
    off.getContext("2d").putImageData(image, 0, 0);
    ctx.drawImage(off, 0, 0, w, h);
  }
  // The forced ends in view, ringed.
  function draw_forced() {
    ctx.strokeStyle = colours.forced;
    ctx.lineWidth = 2.5;
    ctx.beginPath();
    const r0 = oy - 1, r1 = oy + H / k + 1, c0 = ox - 1, c1 = ox + W / k + 1;
    for (let i = 0; i < forced.length; i += 2) {
      const r = forced[i], c = forced[i + 1];
      if (r >= r0 && r <= r1 && c >= c0 && c <= c1) {
        ctx.moveTo(sx(c + 0.5) + k * 0.3, sy(r + 0.5));
        ctx.arc(sx(c + 0.5), sy(r + 0.5), k * 0.3, 0, 2 * Math.PI);
      }
    }
    ctx.stroke();
  }
  // Below 12 pixels a cell, the deciding cell as a square of 12 pixels.
  function draw_deciding_mark() {
    const [x, y, s] = cell_box(deciding[0], deciding[1], 12);
    ctx.fillStyle = colours.deciding;
    ctx.fillRect(x, y, s, s);
    ctx.strokeStyle = colours.ink;
    ctx.lineWidth = 1;
    ctx.strokeRect(x - 0.5, y - 0.5, s + 1, s + 1);
  }
  // For Yes, the fullest group framed: from 4 pixels a cell, each of its
  // cells in view, dashed; below, the box of its cells, at least 12 pixels
  // wide. Time: linear in the group's cells.
  function draw_group() {
    ctx.strokeStyle = colours.outline;
    ctx.lineWidth = 2;
    ctx.setLineDash([4, 2]);
    ctx.beginPath();
    if (k >= 4) {
      const r0 = oy - 1, r1 = oy + H / k + 1, c0 = ox - 1, c1 = ox + W / k + 1;
      for (let i = 0; i < group_cells.length; i += 2) {
        const r = group_cells[i], c = group_cells[i + 1];
        if (r >= r0 && r <= r1 && c >= c0 && c <= c1) ctx.rect(sx(c) + 2, sy(r) + 2, k - 4, k - 4);
      }
    } else {
      const [r0, c0, r1, c1] = group_box;
      const x = sx((c0 + c1 + 1) / 2), y = sy((r0 + r1 + 1) / 2);
      const w = Math.max(12, (c1 - c0 + 1) * k), h = Math.max(12, (r1 - r0 + 1) * k);
      ctx.rect(clampx(x - w / 2), clampx(y - h / 2), Math.min(w, 2e5), Math.min(h, 2e5));
    }
    ctx.stroke();
    ctx.setLineDash([]);
  }
  // The record picked in the text, wide, under the witness.
  function draw_picked() {
    const path = new Path2D();
    if (in_witness[picked]) witness_path(path, picked);
    else segment_path(path, picked);
    ctx.lineCap = "round";
    ctx.strokeStyle = colours.picked;
    ctx.lineWidth = Math.max(6, Math.min(k / 3, 16));
    ctx.stroke(path);
    ctx.lineCap = "butt";
  }
  // The cell found, ringed in the picked record's colour.
  function draw_marked() {
    const [x, y, s] = cell_box(marked[0], marked[1], 12);
    ctx.strokeStyle = colours.picked;
    ctx.lineWidth = 4;
    ctx.strokeRect(x - 2, y - 2, s + 4, s + 4);
  }
  // The culprits --all takes out: dashed over in ink, and crossed at their
  // middle.
  function draw_culprits() {
    const path = new Path2D(), cross = new Path2D(), h = Math.max(4, Math.min(k / 3, 10));
    for (const p of culprits) {
      if (!visible(p, 1)) continue;
      witness_path(path, p);
      const [dx, dy] = across(p);
      const x = sx((col[p] + far_col(p)) / 2 + 0.5) + dx, y = sy((row[p] + far_row(p)) / 2 + 0.5) + dy;
      cross.moveTo(x - h, y - h); cross.lineTo(x + h, y + h);
      cross.moveTo(x - h, y + h); cross.lineTo(x + h, y - h);
    }
    ctx.strokeStyle = colours.ink;
    ctx.lineWidth = 2;
    ctx.setLineDash([4, 4]);
    ctx.stroke(path);
    ctx.setLineDash([]);
    ctx.lineWidth = 2.5;
    ctx.stroke(cross);
  }
  // Zoomed in far enough, each record in view named by its number at its
  // middle, beside its line: the witness's first, then the others, each
  // where no label stands yet, as long as the label fits in the record's
  // length. Up to 4,000 records are looked at, so that a crowded view stays
  // quick. Time: linear in the records.
  const labelled = [];
  function draw_labels() {
    ctx.font = "11px DejaVu Sans, Verdana, sans-serif";
    ctx.textAlign = "center";
    ctx.textBaseline = "middle";
    ctx.lineWidth = 3;
    ctx.strokeStyle = colours.ground;
    const taken = new Set();
    const label = p => {
      if (labelled.length >= 4000 || !visible(p, 0)) return;
      const number = number_of(p) + 1, t = String(number), w = ctx.measureText(t).width;
      const along = (Math.abs(far_row(p) - row[p]) + Math.abs(far_col(p) - col[p]) + 1) * k;
      if (w + 4 > along) return;
      const [dx, dy] = across(p), vertical = row[p] !== frow[p];
      const x = sx((col[p] + far_col(p)) / 2 + 0.5) + dx + (vertical ? w / 2 + 5 : 0);
      const y = sy((row[p] + far_row(p)) / 2 + 0.5) + dy + (vertical ? 0 : -9);
      const key = Math.round(x / 24) + "," + Math.round(y / 12);
      if (taken.has(key)) return;
      taken.add(key);
      ctx.fillStyle = in_witness[p] ? colours.witness : colours.ink;
      ctx.strokeText(t, x, y);
      ctx.fillText(t, x, y);
      labelled.push(number);
    };
    for (const p of witness) label(p);
    for (let p = 0; p < n && labelled.length < 4000; p++) if (!in_witness[p]) label(p);
  }
  // The rows' numbers down the left edge and the columns' along the top,
  // at every zoom: every s-th, s the least of 1, 2, 5, 10, 20, 50, ... that
  // keeps them apart. Time: linear in the numbers shown.
  const rulers = { rows: [], cols: [] };
  function draw_rulers() {
    ctx.font = "10px DejaVu Sans, Verdana, sans-serif";
    ctx.textBaseline = "middle";
    const widest = ctx.measureText(String(meta.rows)).width + 6, band = 14;
    const step = least => {
      for (let m = 1; ; m *= 10) for (const f of [1, 2, 5]) if (f * m * k >= least) return f * m;
    };
    ctx.fillStyle = "rgba(255, 255, 255, 0.85)";
    ctx.fillRect(0, 0, W, band);
    ctx.fillRect(0, 0, widest, H);
    ctx.fillStyle = colours.ink;
    rulers.rows = []; rulers.cols = [];
    // Along one edge: the numbers from 1 to `last` whose cells' centres
    // (at `at`) lie from `from` to `to` pixels: 1, when the first multiple
    // of the step stands far enough from it, then the multiples.
    const numbers = (last, at, origin, from, to, least, put) => {
      const s = step(least), first = Math.max(1, Math.ceil((origin + from / k + 0.5) / s) * s);
      if (s > 1 && at(0.5) >= from && at(0.5) <= to && at(first - 0.5) - at(0.5) >= least) put(1);
      for (let v = first; v <= last && at(v - 0.5) <= to; v += s) put(v);
    };
    ctx.textAlign = "center";
    numbers(meta.cols, sx, ox, widest, W, ctx.measureText(String(meta.cols)).width + 8, c => {
      ctx.fillText(String(c), sx(c - 0.5), band / 2);
      rulers.cols.push(c);
    });
    ctx.textAlign = "right";
    numbers(meta.rows, sy, oy, band, H, 14, r => {
      ctx.fillText(String(r), widest - 3, sy(r - 0.5));
      rulers.rows.push(r);
    });
  }
  function redraw() {
    if (!pending) { pending = true; requestAnimationFrame(draw); }
  }
  function resize() {
    const dpr = window.devicePixelRatio || 1;
    W = canvas.clientWidth; H = canvas.clientHeight;
    canvas.width = Math.round(W * dpr); canvas.height = Math.round(H * dpr);
  }

  // Zooming by `factor` about the point (x, y), which stays where it is.
  function zoom(factor, x, y) {
    const c = ox + x / k, r = oy + y / k;
    k = Math.max(1e-9, Math.min(256, k * factor));
    ox = c - x / k; oy = r - y / k;
    redraw();
  }
  function centre(p) {
    const a = (row[p] + far_row(p)) / 2 + 0.5, b = (col[p] + far_col(p)) / 2 + 0.5;
    const span = Math.max(Math.abs(far_row(p) - row[p]), Math.abs(far_col(p) - col[p])) + 3;
    k = Math.max(Math.min(48, 0.6 * Math.min(W, H) / span), Math.min(k, 48));
    ox = b - W / 2 / k; oy = a - H / 2 / k;
  }
  // Picks record `number`: centres it, draws it picked and marks each
  // mention of it in the text. False when it is not drawn.
  function pick(number) {
    const p = position(number - 1);
    if (p < 0) return false;
    picked = p;
    marked = null;
    centre(p);
    for (const a of side.querySelectorAll("a.on")) a.classList.remove("on");
    for (const a of side.querySelectorAll(`a[data-record="${number}"]`)) a.classList.add("on");
    redraw();
    return true;
  }
  // Centres cell (r, c), from 0, and marks it.
  function mark_cell(r, c) {
    marked = [r, c];
    picked = -1;
    k = Math.min(48, Math.max(k, 24));
    ox = c + 0.5 - W / 2 / k; oy = r + 0.5 - H / 2 / k;
    redraw();
  }
  // The record that starts on line `line` (at `column`, or the last that
  // starts before it there; any column when none is given), or -1. A run's
  // records after its first are on lines one after another, at column 1.
  // Time: linear in the runs.
  function record_on(line, column) {
    let best = -1;
    for (let s = 0; s < runs; s++) {
      const end = s + 1 < runs ? run_at[s + 1] : n, p = run_at[s] + line - run_line[s];
      if (p < run_at[s] || p >= end) continue;
      const at = p === run_at[s] ? run_column[s] : 1;
      if (column === undefined) return p;
      if (at <= column) best = p;
      else break;
    }
    return best;
  }
  // The records on cell (r, c), in input order: at most `most` of them, and
  // how many in all. Time: linear in the records.
  function records_on(r, c, most) {
    const found = [];
    let count = 0;
    for (let p = 0; p < n; p++) {
      if (r < Math.min(row[p], frow[p]) || r > Math.max(row[p], frow[p]) ||
          c < Math.min(col[p], fcol[p]) || c > Math.max(col[p], fcol[p])) continue;
      if (count++ < most) found.push(p);
    }
    return [found, count];
  }
  // What the status line says of cell (r, c): the cell and the records on it.
  function cell_words(r, c) {
    if (r < 0 || c < 0 || r >= meta.rows || c >= meta.cols) return say("off-grid");
    const [found, count] = records_on(r, c, 8);
    if (count === 0) return say("no-record", { cell: cell_name(r, c) });
    const names = found.map(p => record_name(number_of(p) + 1));
    if (count > found.length) names.push(say("more", { more: count - found.length }));
    return say("records-on", { cell: cell_name(r, c), records: names.join(", ") });
  }
  // The search: a record number ("12", "record 12"), a line of the input
  // ("14:", "line 14") or a line and column ("14:3", "FILE:14:3"), or a
  // cell ("5,7"); each counted from 1. Says what it found, or that it found
  // nothing drawn.
  function find(query) {
    const q = query.trim();
    let m, p = -1, line;
    const found = document.getElementById("found");
    if ((m = /^(\d+)\s*,\s*(\d+)$/.exec(q)) && +m[1] >= 1 && +m[2] >= 1 && +m[1] <= meta.rows && +m[2] <= meta.cols) {
      mark_cell(m[1] - 1, m[2] - 1);
      found.textContent = cell_words(m[1] - 1, m[2] - 1);
      return true;
    }
    if ((m = /^(?:.*:)?(\d+):(\d*)$/.exec(q)) || (m = /^line\s*(\d+)()$/i.exec(q)))
      p = record_on(line = +m[1], m[2] === "" ? undefined : +m[2]);
    else if ((m = /^(?:record\s*)?#?(\d+)$/i.exec(q))) p = position(m[1] - 1);
    if (p >= 0 && pick(number_of(p) + 1)) {
      found.textContent = say("found-record", { record: record_name(number_of(p) + 1), place: place_of(p) });
      return true;
    }
    found.textContent = say("not-found", { what: q });
    return false;
  }
  // Steps to problem i of --all: centres its witness, marks its deciding
  // cell, picks its culprit and marks it in the list.
  function fit_problem(i) {
    const q = meta.problems[i], [r0, c0, r1, c1] = q.box;
    const pad = Math.max(3, (12 - Math.max(r1 - r0, c1 - c0)) / 2);
    fit(r0 - pad, c0 - pad, r1 + pad, c1 + pad, 64);
  }
  function show_problem(i) {
    if (!meta.problems.length) return;
    current = (i + meta.problems.length) % meta.problems.length;
    const q = meta.problems[current];
    deciding = q.deciding;
    picked = position(q.culprit - 1);
    marked = null;
    fit_problem(current);
    const items = document.querySelectorAll("#problems li");
    items.forEach((li, j) => li.classList.toggle("on", j === current));
    items[current].scrollIntoView({ block: "nearest" });
    redraw();
  }

  // The record under (x, y): the nearest segment within 6 pixels, a
  // witness record where it is drawn, in its lane.
  function record_at(x, y) {
    let best = -1, best_d = 6;
    const c_at = ox + x / k - 0.5, r_at = oy + y / k - 0.5, reach = best_d / k;
    for (let p = 0; p < n; p++) {
      let c = c_at, r = r_at;
      { const [dx, dy] = across(p); c -= dx / k; r -= dy / k; }
      const a = far_row(p), b = far_col(p);
      if (Math.min(row[p], a) - reach > r || Math.max(row[p], a) + reach < r || Math.min(col[p], b) - reach > c || Math.max(col[p], b) + reach < c) continue;
      // Axis-aligned: the distance to the segment is to its nearest cell.
      const nr = Math.max(Math.min(row[p], a), Math.min(Math.max(row[p], a), r)), nc = Math.max(Math.min(col[p], b), Math.min(Math.max(col[p], b), c));
      const d = Math.hypot(nr - r, nc - c) * k;
      if (d < best_d || (d === best_d && in_witness[p])) { best = p; best_d = d; }
    }
    return best;
  }
  // The status line: the cell under the cursor and the records on it.
  const status = document.getElementById("status");
  function show_status(x, y) {
    status.textContent = cell_words(Math.floor(oy + y / k), Math.floor(ox + x / k));
  }
  function hover(x, y) {
    show_status(x, y);
    const p = record_at(x, y);
    if (p < 0) { tip.style.display = "none"; return; }
    const name = record_name(number_of(p) + 1);
    tip.textContent = `${in_witness[p] ? say("in-witness", { record: name }) : name}\n${place_of(p)}\n${items_of(p)}`;
    tip.style.left = Math.min(x + 14, W - 200) + "px";
    tip.style.top = Math.min(y + 14, H - 60) + "px";
    tip.style.display = "block";
  }

  // Pointers: one drags, two pinch; the wheel zooms about the cursor.
  const pointers = new Map();
  let pinch = 0;
  canvas.addEventListener("pointerdown", e => {
    canvas.setPointerCapture(e.pointerId);
    pointers.set(e.pointerId, [e.offsetX, e.offsetY]);
    if (pointers.size === 2) {
      const [a, b] = [...pointers.values()];
      pinch = Math.hypot(a[0] - b[0], a[1] - b[1]);
    }
    canvas.focus();
  });
  canvas.addEventListener("pointermove", e => {
    const last = pointers.get(e.pointerId);
    if (!last) { hover(e.offsetX, e.offsetY); return; }
    tip.style.display = "none";
    if (pointers.size === 1) {
      ox -= (e.offsetX - last[0]) / k; oy -= (e.offsetY - last[1]) / k;
      pointers.set(e.pointerId, [e.offsetX, e.offsetY]);
      redraw();
      return;
    }
    // Two fingers: the cell under their midpoint follows the midpoint, and
    // the scale follows their distance.
    const [a0, b0] = [...pointers.values()];
    pointers.set(e.pointerId, [e.offsetX, e.offsetY]);
    const [a, b] = [...pointers.values()];
    const c = ox + (a0[0] + b0[0]) / 2 / k, r = oy + (a0[1] + b0[1]) / 2 / k;
    const d = Math.hypot(a[0] - b[0], a[1] - b[1]);
    if (pinch > 0 && d > 0) k = Math.max(1e-9, Math.min(256, k * d / pinch));
    ox = c - (a[0] + b[0]) / 2 / k;
    oy = r - (a[1] + b[1]) / 2 / k;
    pinch = d;
    redraw();
  });
  const up = e => { pointers.delete(e.pointerId); pinch = 0; };
  canvas.addEventListener("pointerup", up);
  canvas.addEventListener("pointercancel", up);
  canvas.addEventListener("pointerleave", () => { tip.style.display = "none"; });
  canvas.addEventListener("wheel", e => {
    e.preventDefault();
    zoom(Math.exp(-e.deltaY * (e.deltaMode === 1 ? 0.05 : 0.0015)), e.offsetX, e.offsetY);
  }, { passive: false });
  // The keys, from the moment the page opens, wherever the focus is but in
  // the search field.
  const keys_box = document.getElementById("keys");
  document.getElementById("keys-title").textContent = say("keys-title");
  document.getElementById("keys-list").textContent = say("keys");
  window.addEventListener("keydown", e => {
    if (e.ctrlKey || e.metaKey || e.altKey || (e.target.closest && e.target.closest("input, textarea"))) return;
    const step = 0.1 * Math.min(W, H) / k;
    const keys = {
      ArrowLeft: () => { ox -= step; }, ArrowRight: () => { ox += step; },
      ArrowUp: () => { oy -= step; }, ArrowDown: () => { oy += step; },
      "+": () => zoom(1.25, W / 2, H / 2), "=": () => zoom(1.25, W / 2, H / 2), "-": () => zoom(0.8, W / 2, H / 2),
      f: fit_witness, a: fit_all,
      "?": () => { keys_box.hidden = !keys_box.hidden; },
      Escape: () => { keys_box.hidden = true; },
      "/": () => document.getElementById("query").focus(),
      n: () => show_problem(current + 1), p: () => show_problem(current - 1),
    };
    if (!keys[e.key]) return;
    e.preventDefault();
    keys[e.key]();
    redraw();
  });
  // The links of the text and of the list of problems alike.
  side.addEventListener("click", e => {
    const a = e.target.closest("a[data-record], a[data-place], a[data-cell]");
    if (!a) return;
    e.preventDefault();
    // A cell centres and marks it; a record or a place picks the record.
    if (a.dataset.cell) {
      const [r, c] = a.dataset.cell.split(",").map(Number);
      mark_cell(r, c);
    } else pick(Number(a.dataset.record || a.dataset.place));
  });
  document.getElementById("fit").addEventListener("click", () => { fit_witness(); redraw(); });
  document.getElementById("all").addEventListener("click", () => { fit_all(); redraw(); });
  window.addEventListener("resize", () => { resize(); redraw(); });
  document.getElementById("go").textContent = say("find");
  const query = document.getElementById("query");
  query.placeholder = say("find-hint");
  query.setAttribute("aria-label", say("find-hint"));
  document.getElementById("find").addEventListener("submit", e => { e.preventDefault(); find(query.value); });
  // The problems of --all: a click on one steps to it, but on a cell or
  // record it names, which that link centres and marks.
  meta.problems.forEach((q, i) => {
    const li = document.createElement("li");
    say_into(li, "problem", { n: i + 1, more: meta.problems.length, title: q.title,
                              record: [{ record: q.culprit, text: record_name(q.culprit) }] });
    li.addEventListener("click", e => {
      if (!e.target.closest("a[data-record], a[data-place], a[data-cell]")) show_problem(i);
    });
    document.getElementById("problems").append(li);
  });
  if (meta.marks.fullest) {
    const d = document.createElement("div");
    d.innerHTML = '<span style="border:2px dashed var(--outline); background:none"></span>';
    d.append(say("fullest-mark"));
    document.getElementById("legend").append(d);
  }
  if (meta.problems.length) {
    const d = document.createElement("div");
    d.innerHTML = '<span style="border:2px dashed var(--ink); background:none"></span>';
    d.append(say("taken-out"));
    document.getElementById("legend").append(d);
  }

  // For the tests and the benchmark: the view, and cells and pixels.
  const api = {
    first_frame: 0,
    frames: () => frames,
    view: () => ({ k, ox, oy, width: W, height: H }),
    cell_at: (x, y) => [oy + y / k, ox + x / k],
    screen_of: (r, c) => [sx(c), sy(r), k],
    across: number => across(position(number - 1)),
    centre_of: number => { const p = position(number - 1); return [sx((col[p] + far_col(p)) / 2 + 0.5), sy((row[p] + far_row(p)) / 2 + 0.5)]; },
    fit_witness: () => { fit_witness(); draw(); },
    drawn: number => position(number - 1) >= 0,
    place_of: number => place_of(position(number - 1)),
    rulers: () => ({ rows: rulers.rows.slice(), cols: rulers.cols.slice() }),
    labels: () => labelled.slice(),
    problem: () => current,
    group: () => Array.from(group_cells),
    marked: () => marked && marked.slice(),
  };
  window.ferrow = api;
  resize();
  // The first view: the first problem of --all, the witness of a No, or
  // the fullest group of a Yes; "Show all" (a) one press away.
  if (meta.problems.length) show_problem(0);
  else if (!meta.verdict || meta.fullest) fit_witness();
  else fit_all();
  draw();

})();
