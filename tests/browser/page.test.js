// ferrow-explain's page in Debian's chromium, driven by playwright-core:
// the colour at the deciding cell, a record link that centres its record
// and draws it under the witness,
// zoom about the cursor, panning, pinching, the hover text (of standard
// input too), witness records on the same cells side by side, each lane's
// hover naming the record drawn in it, every mention of a record marked,
// the side text the text form with each record it names a link to it,
// every example drawn without a script error, the legend's colours, a path
// that holds markup, nothing fetched, the cut beyond a million records;
// and finding one's way: the first view, keys before any click, the
// search, the rulers, the status line, record labels, ordinary records in
// lanes and their order, the tab title, the page of every problem stepped
// through, each place, record and cell its list and text name a link, and
// each cell a note names a link.
//
//   node --test page.test.js    with FERROW_EXPLAIN (the program) and
//                               CHROMIUM (default /usr/bin/chromium) set
"use strict";
const test = require("node:test");
const assert = require("node:assert");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { execFileSync, spawnSync } = require("node:child_process");
const { chromium } = require("playwright-core");

const program = process.env.FERROW_EXPLAIN;
const browser_path = process.env.CHROMIUM || "/usr/bin/chromium";
const dir = fs.mkdtempSync(path.join(os.tmpdir(), "ferrow-page-"));
const colours = { deciding: [0xcc, 0x79, 0xa7], picked: [0x00, 0x9e, 0x73], witness: [0xd5, 0x5e, 0x00],
                  plain: [0x55, 0x55, 0x55], ink: [0, 0, 0] };

// The page ferrow-explain writes for `input`, as a file name.
function page_of(name, input, ...more) {
  const instance = path.join(dir, name + ".txt"), page = path.join(dir, name + ".html");
  fs.writeFileSync(instance, input);
  execFileSync(program, [...more, "--html", page, instance], { stdio: ["ignore", "ignore", "inherit"] });
  return page;
}

let context;
test.before(async () => {
  context = await chromium.launchPersistentContext(fs.mkdtempSync(path.join(dir, "profile-")), {
    executablePath: browser_path,
    headless: true,
    viewport: { width: 1200, height: 700 },
    args: ["--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
           "--disable-component-update", "--disable-sync"],
  });
});
test.after(async () => {
  await context.close();
  fs.rmSync(dir, { recursive: true, force: true });
});

// Opens a page and waits for its first frame; every request it makes is
// kept in `requests`.
async function open(file) {
  const page = await context.newPage();
  const requests = [];
  page.on("request", r => requests.push(r.url()));
  const errors = [];
  page.on("pageerror", e => errors.push(String(e)));
  await page.goto("file://" + file);
  await page.waitForFunction(() => window.ferrow && window.ferrow.first_frame > 0);
  assert.deepStrictEqual(errors, [], file);
  return { page, requests, errors };
}

// The colour of the canvas at (x, y), CSS pixels from its corner, from a
// screenshot.
async function colour_at(page, x, y) {
  await page.evaluate(() => new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r))));
  const box = await page.locator("#view").boundingBox();
  const png = await page.screenshot({ clip: { x: box.x + Math.round(x) - 1, y: box.y + Math.round(y) - 1, width: 3, height: 3 } });
  // The middle pixel of the 3 x 3 clip, decoded by the browser itself.
  return page.evaluate(async data => {
    const img = new Image();
    img.src = "data:image/png;base64," + data;
    await img.decode();
    const c = document.createElement("canvas");
    c.width = 3; c.height = 3;
    const g = c.getContext("2d");
    g.drawImage(img, 0, 0);
    return Array.from(g.getImageData(1, 1, 1, 1).data.slice(0, 3));
  }, png.toString("base64"));
}
const outline = [0x00, 0x72, 0xb2];
const near = (a, b) => a.every((v, i) => Math.abs(v - b[i]) <= 3);

const examples = path.join(__dirname, "../../examples");
const forced_end_taken = fs.readFileSync(path.join(examples, "forced-end-taken.txt"), "latin1");

// Rows of 60 columns tiled with segments of length 3, then one record that
// retraces the first of the middle row: No by placement in its column 2.
function tiles(rows) {
  let out = "";
  for (let r = 1; r <= rows; r++) for (let c = 1; c + 2 <= 60; c += 2) out += `${r} ${c} 3 R\n`;
  const count = out.split("\n").length - 1 + 1;
  return `${rows} 60 ${count}\n${out}${Math.ceil(rows / 2)} 3 3 L\n`;
}

test("the deciding cell has its colour, zoomed in and zoomed out", async () => {
  for (const [name, input, fit] of [["forced", forced_end_taken, true], ["tiles", tiles(400), false]]) {
    const { page } = await open(page_of(name, input));
    if (fit) await page.evaluate(() => window.ferrow.fit_witness());
    const [x, y, size] = await page.evaluate(() => {
      const m = JSON.parse(document.getElementById("meta").textContent);
      const [sx, sy, k] = window.ferrow.screen_of(m.deciding[0], m.deciding[1]);
      return [sx + k / 2, sy + k / 2, Math.max(k, 12)];
    });
    // Near a corner of the cell (or of its mark, when zoomed out), where no
    // line or dot lies.
    const seen = await colour_at(page, x - size / 2 + 2.5, y - size / 2 + 2.5);
    assert.ok(near(seen, colours.deciding), `${name}: ${seen}`);
    await page.close();
  }
});

test("a witness record's link centres and highlights it, drawn under the witness", async () => {
  const { page } = await open(page_of("tiles-link", tiles(400)));
  const link = page.locator("#text a[data-record]").last();
  const number = Number(await link.getAttribute("data-record"));
  await link.click();
  await page.evaluate(() => new Promise(r => requestAnimationFrame(r)));
  const [cx, cy] = await page.evaluate(n => window.ferrow.centre_of(n), number);
  const view = await page.evaluate(() => window.ferrow.view());
  assert.ok(Math.abs(cx - view.width / 2) < 1 && Math.abs(cy - view.height / 2) < 1, `${cx}, ${cy}`);
  // Down through the middle of the record, which runs along a row: the
  // picked colour either side of the witness's line, which stays on top.
  const column = await column_at(page, Math.round(view.width / 2) + 3, Math.round(view.height / 2) - 12, 24);
  const picked = runs_of(column, colours.picked), line = runs_of(column, colours.witness);
  assert.ok(picked.length === 2 && line.length >= 1 && picked[0][1] < line[0][0] && line[line.length - 1][1] < picked[1][0],
            JSON.stringify(column));
  assert.strictEqual(await link.getAttribute("class"), "on");
  await page.close();
});

test("zooming keeps the point under the cursor still", async () => {
  const { page } = await open(page_of("zoom", tiles(50)));
  const box = await page.locator("#view").boundingBox();
  for (const [x, y, dy] of [[100, 120, -400], [500, 300, 250], [31, 600, -3]]) {
    await page.mouse.move(box.x + x, box.y + y);
    const before = await page.evaluate(([a, b]) => window.ferrow.cell_at(a, b), [x, y]);
    const k = (await page.evaluate(() => window.ferrow.view())).k;
    await page.mouse.wheel(0, dy);
    await page.waitForFunction(k0 => window.ferrow.view().k !== k0, k);
    const after = await page.evaluate(([a, b]) => window.ferrow.cell_at(a, b), [x, y]);
    assert.ok(Math.abs(before[0] - after[0]) < 1e-6 && Math.abs(before[1] - after[1]) < 1e-6, `${before} ${after}`);
  }
  await page.close();
});

test("dragging and the arrow keys move the view", async () => {
  const { page } = await open(page_of("pan", tiles(50)));
  const box = await page.locator("#view").boundingBox();
  const v0 = await page.evaluate(() => window.ferrow.view());
  await page.mouse.move(box.x + 300, box.y + 300);
  await page.mouse.down();
  await page.mouse.move(box.x + 400, box.y + 250, { steps: 5 });
  await page.mouse.up();
  const v1 = await page.evaluate(() => window.ferrow.view());
  assert.ok(Math.abs((v0.ox - v1.ox) * v0.k - 100) < 1e-6 && Math.abs((v0.oy - v1.oy) * v0.k + 50) < 1e-6);
  await page.keyboard.press("ArrowRight");
  const v2 = await page.evaluate(() => window.ferrow.view());
  assert.ok(v2.ox > v1.ox);
  await page.close();
});

test("pinching with two fingers zooms about their midpoint", async () => {
  const { page } = await open(page_of("pinch", tiles(50)));
  const box = await page.locator("#view").boundingBox();
  const before = await page.evaluate(() => window.ferrow.view());
  const mid = await page.evaluate(() => window.ferrow.cell_at(350, 300));
  const touch = await page.context().newCDPSession(page);
  const at = (...xs) => xs.map((x, id) => ({ x: box.x + x, y: box.y + 300, id }));
  await touch.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: at(300, 400) });
  for (const d of [60, 80, 100])
    await touch.send("Input.dispatchTouchEvent", { type: "touchMove", touchPoints: at(350 - d, 350 + d) });
  await touch.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
  await page.evaluate(() => new Promise(r => requestAnimationFrame(r)));
  const after = await page.evaluate(() => window.ferrow.view());
  assert.ok(Math.abs(after.k / before.k - 2) < 1e-6, `${after.k / before.k}`);
  const still = await page.evaluate(() => window.ferrow.cell_at(350, 300));
  assert.ok(Math.abs(still[0] - mid[0]) < 1e-6 && Math.abs(still[1] - mid[1]) < 1e-6, `${mid} ${still}`);
  await page.close();
});

test("hovering a segment names its record, place and items", async () => {
  // Each: the input, the cell hovered (from 0), the first line of the
  // hover text, and the rest after the file name.
  const cases = [
    // Record 4, on line 5 alone, at its start cell.
    ["own-lines", forced_end_taken, [0, 3], "record 4 (witness)", ":5:1\n1 4 3 L"],
    // The same records on one line: record 4 starts at its column 31.
    ["one-line", forced_end_taken.replace(/\n(?!$)/g, " "), [0, 3], "record 4 (witness)", ":1:31\n1 4 3 L"],
    // A record that stays on its cell, by a direction of another letter,
    // after another on its line.
    ["stays", "3 3 2\n1 1 3 R 3 1 1 q\n", [2, 0], "record 2", ":2:9\n3 1 1 q"],
    // The record after one at its column 3, on the next line at column 1.
    ["after-indented", forced_end_taken.replace("1 2 2 R", "  1 2 2 R"), [0, 3], "record 4 (witness)", ":5:1\n1 4 3 L"],
    // Lines that end in CR LF, and a blank line before record 4.
    ["crlf", forced_end_taken.replace(/\n/g, "\r\n").replace("\r\n1 4 3 L", "\r\n\r\n1 4 3 L"), [0, 3],
     "record 4 (witness)", ":6:1\n1 4 3 L"],
  ];
  for (const [name, input, [r, c], head, place] of cases) {
    const file = page_of("hover-" + name, input);
    const { page } = await open(file);
    await page.evaluate(() => window.ferrow.fit_witness());
    const box = await page.locator("#view").boundingBox();
    const [x, y, k] = await page.evaluate(([a, b]) => window.ferrow.screen_of(a, b), [r, c]);
    await page.mouse.move(box.x + x + k / 2, box.y + y + k / 2);
    const tip = page.locator("#tip");
    await tip.waitFor({ state: "visible" });
    const text = await tip.textContent();
    assert.strictEqual(text, `${head}\n${file.replace(/\.html$/, ".txt")}${place}`, name);
    await page.close();
  }
});

// The colours down one column of CSS pixels of the canvas, from (left, top)
// for h pixels.
async function column_at(page, left, top, h) {
  await page.evaluate(() => new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r))));
  const box = await page.locator("#view").boundingBox();
  const png = await page.screenshot({ clip: { x: box.x + left, y: box.y + top, width: 1, height: h } });
  return page.evaluate(async ([data, h]) => {
    const img = new Image();
    img.src = "data:image/png;base64," + data;
    await img.decode();
    const c = document.createElement("canvas");
    c.width = 1; c.height = h;
    const g = c.getContext("2d");
    g.drawImage(img, 0, 0);
    const d = g.getImageData(0, 0, 1, h).data, out = [];
    for (let i = 0; i < h; i++) out.push(Array.from(d.slice(4 * i, 4 * i + 3)));
    return out;
  }, [png.toString("base64"), h]);
}

// The runs of `colour` down a column, each [first, last].
function runs_of(column, colour) {
  const runs = [];
  for (let i = 0; i < column.length; i++) {
    if (!near(column[i], colour)) continue;
    if (runs.length && runs[runs.length - 1][1] === i - 1) runs[runs.length - 1][1] = i;
    else runs.push([i, i]);
  }
  return runs;
}

test("witness records on the same cells are drawn side by side, and hovering each lane names the record drawn there", async () => {
  // A clash: records 1 and 2 both cover row 2, columns 1 to 3. Down the
  // right half of column 1 (an end of both, away from its dot), the witness's
  // colour must show as two lines. Each record, picked by its link, is drawn
  // over its own lane in the picked colour: the hover in the middle of that
  // lane must name that record, and the two lanes must differ.
  const file = page_of("side-by-side", "3 5 2\n2 1 3 R\n2 3 3 L\n");
  const { page } = await open(file);
  await page.evaluate(() => window.ferrow.fit_witness());
  // Down the right half of cell (1, 0) as the view stands now.
  const strip = async () => {
    const [x, y, k] = await page.evaluate(() => window.ferrow.screen_of(1, 0));
    return [Math.round(x + 3 * k / 4), Math.round(y), Math.round(k)];
  };
  let [left, top, h] = await strip();
  const column = await column_at(page, left, top, h);
  assert.strictEqual(runs_of(column, [0xd5, 0x5e, 0x00]).length, 2, JSON.stringify(column));
  const box = await page.locator("#view").boundingBox();
  const lanes = [];
  for (const number of [1, 2]) {
    await page.locator(`#text a[data-record="${number}"]`).first().click();
    [left, top, h] = await strip();
    // The picked record, under the witness, shows either side of its line.
    const picked = runs_of(await column_at(page, left, top, h), colours.picked);
    assert.ok(picked.length >= 1 && picked.length <= 2, `record ${number}: ${JSON.stringify(picked)}`);
    const middle = (picked[0][0] + picked[picked.length - 1][1]) / 2;
    lanes.push(middle / h);
    await page.mouse.move(box.x + left, box.y + top + middle);
    const tip = page.locator("#tip");
    await tip.waitFor({ state: "visible" });
    assert.strictEqual((await tip.textContent()).split("\n")[0], `record ${number} (witness)`);
  }
  assert.ok(Math.abs(lanes[0] - lanes[1]) > 0.1, `the lanes, as parts of a cell: ${lanes}`);
  await page.close();
});

test("clicking a record named twice in the text marks every mention of it, and only those", async () => {
  // Record 5 of six-ends has an end on the crowded cell and a letter that
  // stays: two notes name it.
  const { page } = await open(page_of("named-twice", fs.readFileSync(path.join(examples, "six-ends.txt"), "latin1")));
  const marked = () => page.evaluate(() => Array.from(document.querySelectorAll("#text a.on"), a => a.dataset.record));
  const mentions = await page.locator('#text a[data-record="5"]').count();
  assert.ok(mentions >= 2, `record 5 is named ${mentions} times`);
  await page.locator('#text a[data-record="5"]').last().click();
  assert.deepStrictEqual(await marked(), Array(mentions).fill("5"));
  await page.locator('#text a[data-record="1"]').first().click();
  assert.deepStrictEqual(await marked(), ["1"]);
  await page.close();
});

test("the side text is the text form, each \"record N\" in it a link to record N, and each record's place a link to it", async () => {
  // Witnesses of each rule, a note naming a record twice, a Yes that names
  // none, and the note of more input, which names a record inside its hint.
  const six_ends = fs.readFileSync(path.join(examples, "six-ends.txt"), "latin1");
  for (const [name, input] of [
    ["six-ends", six_ends], ["forced", forced_end_taken], ["tiles-text", tiles(4)],
    ["yes", fs.readFileSync(path.join(examples, "forced-chain.txt"), "latin1")],
    ["unbalanced", fs.readFileSync(path.join(examples, "unbalanced.txt"), "latin1")],
    ["more-input", six_ends + "1 1 1 R\n"]]) {
    const file = page_of(name, input);
    const text = spawnSync(program, [file.replace(/\.html$/, ".txt")], { encoding: "latin1" }).stdout;
    const { page } = await open(file);
    const [shown, links, places] = await page.evaluate(() => {
      const side = document.getElementById("text");
      return [side.textContent, Array.from(side.querySelectorAll("a[data-record]"), a => [a.textContent, a.dataset.record, a.hash]),
              Array.from(side.querySelectorAll("a[data-place]"), a => [a.textContent, window.ferrow.place_of(Number(a.dataset.place))])];
    });
    assert.strictEqual(shown, text, name);
    const named = Array.from(text.matchAll(/record (\d+)/g), m => [m[0], m[1], "#record-" + m[1]]);
    assert.deepStrictEqual(links, named, name);
    // Each line at a record's place (the headline, a note, a help) starts
    // with a link to that record; a place of no record (more input after a
    // header that asks for none) is not one.
    const at = Array.from(text.matchAll(/^(\S+:\d+:\d+): (?!note: the input)/gm), m => m[1]);
    assert.deepStrictEqual(places.map(([t]) => t), at, name);
    for (const [t, place] of places) assert.strictEqual(t, place, name);
    await page.close();
  }
});

test("a page of standard input names its records' places, whether it is a file read again or a pipe", async () => {
  // Lines that end in CR LF, and a blank line before record 4, after a
  // line that the file holds before the instance, read already when the
  // program starts at its offset.
  const ahead = "read before\n";
  const input = forced_end_taken.replace(/\n/g, "\r\n").replace("\r\n1 4 3 L", "\r\n\r\n1 4 3 L");
  const instance = path.join(dir, "stdin.txt");
  fs.writeFileSync(instance, ahead + input);
  for (const how of ["file", "pipe"]) {
    const file = path.join(dir, `stdin-${how}.html`);
    if (how === "file") {
      const fd = fs.openSync(instance, "r");
      fs.readSync(fd, Buffer.alloc(ahead.length), 0, ahead.length, null);
      execFileSync(program, ["--html", file, "-"], { stdio: [fd, "ignore", "inherit"] });
      fs.closeSync(fd);
    } else {
      execFileSync(program, ["--html", file, "-"], { input, stdio: ["pipe", "ignore", "inherit"] });
    }
    const { page } = await open(file);
    await page.evaluate(() => window.ferrow.fit_witness());
    const box = await page.locator("#view").boundingBox();
    const [x, y, k] = await page.evaluate(() => window.ferrow.screen_of(0, 3));
    await page.mouse.move(box.x + x + k / 2, box.y + y + k / 2);
    const tip = page.locator("#tip");
    await tip.waitFor({ state: "visible" });
    assert.strictEqual(await tip.textContent(), "record 4 (witness)\n<stdin>:6:1\n1 4 3 L", how);
    await page.close();
  }
});

test("every example's page opens and draws without a script error", async () => {
  for (const name of fs.readdirSync(examples).filter(f => f.endsWith(".txt") && f !== "bad-format.txt")) {
    const { page, errors } = await open(page_of("example-" + name, fs.readFileSync(path.join(examples, name))));
    // Each view once: the witness, then everything.
    await page.click("#fit");
    await page.click("#all");
    await page.evaluate(() => new Promise(r => requestAnimationFrame(r)));
    assert.deepStrictEqual(errors, [], name);
    await page.close();
  }
});

test("the legend shows the colours the drawing uses", async () => {
  const { page } = await open(page_of("legend", forced_end_taken));
  // Each swatch's fill, or its edge where it has none: a record, an inner
  // cell, a witness record, the deciding cell, a witness cell, a forced end,
  // the record picked.
  const seen = await page.evaluate(() => Array.from(document.querySelectorAll("#legend span"), s => {
    const c = getComputedStyle(s);
    return (c.backgroundColor === "rgba(0, 0, 0, 0)" ? c.borderTopColor : c.backgroundColor).match(/\d+/g).map(Number);
  }));
  const want = [colours.plain, [0xbb, 0xe1, 0xf6], colours.witness, colours.deciding, [0x00, 0x72, 0xb2],
                [0xe6, 0x9f, 0x00], colours.picked];
  assert.deepStrictEqual(seen, want);
  await page.close();
});

test("a Yes page names only what it draws", async () => {
  const { page } = await open(page_of("yes-legend", fs.readFileSync(path.join(examples, "typical.txt"), "latin1")));
  const shown = await page.evaluate(() => Array.from(document.querySelectorAll("#legend > div"))
    .filter(d => d.checkVisibility()).map(d => d.textContent.trim()));
  assert.deepStrictEqual(shown, ["a record's segment; inner cells shaded", "a forced end", "the record picked in the text",
                                 "a cell of the fullest group (see above)"]);
  assert.strictEqual(await page.textContent("#fit"), "Fit the fullest group");
  // The words reach the page as JSON: a character beyond ASCII, the minus
  // of "+ and −", must arrive as itself, not as its bytes.
  assert.match(await page.textContent('[data-word="moves"]'), /pinch or \+ and \u2212 to zoom/);
  await page.close();
});

test("a path that holds markup and control characters is shown as text", async () => {
  // The page carries the path in a script element, which "</script>" would
  // end and "<!--" would change, and as JSON, which a tab would break.
  const folder = path.join(dir, "<", "script>\t<!--&");
  fs.mkdirSync(folder, { recursive: true });
  const instance = path.join(folder, "a.txt"), file = path.join(dir, "markup.html");
  fs.writeFileSync(instance, forced_end_taken);
  execFileSync(program, ["--html", file, instance], { stdio: ["ignore", "ignore", "inherit"] });
  const { page } = await open(file);
  assert.ok((await page.locator("#sub").textContent()).startsWith(instance + ": the grid of 2 x 4"));
  assert.strictEqual(await page.title(), instance.replace("\t", "\\x09") + ": No - ferrow-explain");
  await page.close();
});

test("the page fetches nothing", async () => {
  const file = page_of("alone", forced_end_taken);
  const { page, requests } = await open(file);
  assert.deepStrictEqual(requests, ["file://" + file]);
  await page.close();
});

test("beyond a million records, the page draws the witness and the records nearest it, and says so", async () => {
  // Row 2 holds the witness, a record and its retracing at the very end;
  // row 1 a chain of a million and a hundred records from column 1 on.
  const k = 1000100;
  const parts = [`2 ${k + 1} ${k + 2}\n2 1 3 R\n`];
  for (let i = 1; i <= k; i++) parts.push(`1 ${i} 2 R\n`);
  parts.push("2 3 3 L\n");
  const { page } = await open(page_of("million", parts.join("")));
  assert.match(await page.locator("#cut").textContent(), /the 1,000,000 records nearest the witness, of 1,000,102/);
  // The last record, of the witness, is drawn: its link centres it.
  await page.locator(`#text a[data-record="${k + 2}"]`).first().click();
  await page.evaluate(() => new Promise(r => requestAnimationFrame(r)));
  const [cx, cy] = await page.evaluate(n => window.ferrow.centre_of(n), k + 2);
  const view = await page.evaluate(() => window.ferrow.view());
  assert.ok(Math.abs(cx - view.width / 2) < 1 && Math.abs(cy - view.height / 2) < 1, `${cx}, ${cy}`);
  // The chain's far end, the farthest from the witness, is not.
  assert.strictEqual(await page.evaluate(n => window.ferrow.drawn(n), k + 1), false);
  assert.strictEqual(await page.evaluate(() => window.ferrow.drawn(2)), true);
  await page.close();
});

// Finding one's way.

const frame = page => page.evaluate(() => new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r))));

test("a No opens on its witness, and the keys work before any click, ? listing them", async () => {
  const { page } = await open(page_of("keys", tiles(400)));
  const first = await page.evaluate(() => window.ferrow.view());
  await page.evaluate(() => window.ferrow.fit_witness());
  assert.deepStrictEqual(await page.evaluate(() => window.ferrow.view()), first);
  assert.ok(await page.locator("#keys").isHidden());
  await page.keyboard.press("?");
  assert.ok(await page.locator("#keys").isVisible());
  assert.match(await page.locator("#keys").textContent(), /n and p: the next and the previous problem/);
  await page.keyboard.press("?");
  assert.ok(await page.locator("#keys").isHidden());
  for (const [key, moved] of [["+", v => v.k > first.k], ["a", v => v.k < first.k], ["f", v => v.k === first.k],
                              ["ArrowDown", v => v.oy > first.oy]]) {
    await page.keyboard.press(key);
    assert.ok(moved(await page.evaluate(() => window.ferrow.view())), key);
  }
  // Typed into the search field, the same letters are text, not keys.
  const before = await page.evaluate(() => window.ferrow.view());
  await page.keyboard.press("/");
  await page.keyboard.type("a+f");
  assert.strictEqual(await page.locator("#query").inputValue(), "a+f");
  assert.deepStrictEqual(await page.evaluate(() => window.ferrow.view()), before);
  await page.close();
});

test("the search finds a record by number, a line or line and column, and a cell, and centres and marks it", async () => {
  // Records 1 and 2 on line 2, the second at column 9; record 3 on line 3
  // retraces record 1: No by placement.
  const file = page_of("search", "3 9 3\n1 1 3 R 3 5 3 R\n1 3 3 L\n");
  const instance = file.replace(/\.html$/, ".txt");
  const { page } = await open(file);
  const centred = async (r, c) => {
    await frame(page);
    const v = await page.evaluate(() => window.ferrow.view());
    const [y, x] = await page.evaluate(([a, b]) => window.ferrow.cell_at(a, b), [v.width / 2, v.height / 2]);
    return Math.abs(y - r) < 1e-6 && Math.abs(x - c) < 1e-6;
  };
  const cases = [
    // Query, the centre of what it finds (rows and columns from 0, cell
    // centres at + 0.5), the words said.
    ["2", [2.5, 5.5], `record 2, at ${instance}:2:9`],
    ["record 3", [0.5, 1.5], `record 3, at ${instance}:3:1`],
    ["3:", [0.5, 1.5], `record 3, at ${instance}:3:1`],
    ["line 2", [0.5, 1.5], `record 1, at ${instance}:2:1`],
    ["2:9", [2.5, 5.5], `record 2, at ${instance}:2:9`],
    ["2:12", [2.5, 5.5], `record 2, at ${instance}:2:9`],
    [`${instance}:2:4`, [0.5, 1.5], `record 1, at ${instance}:2:1`],
    ["3,5", [2.5, 4.5], "row 3, column 5: record 2"],
    [" 1 , 9 ", [0.5, 8.5], "row 1, column 9: no record"],
  ];
  for (const [query, [r, c], said] of cases) {
    await page.fill("#query", query);
    await page.press("#query", "Enter");
    assert.strictEqual(await page.locator("#found").textContent(), said, query);
    assert.ok(await centred(r, c), query);
  }
  // The cell found is ringed in the picked colour, just outside its edge.
  await page.fill("#query", "3,5");
  await page.press("#query", "Enter");
  await frame(page);
  const [x, y, k] = await page.evaluate(() => window.ferrow.screen_of(2, 4));
  assert.ok(near(await colour_at(page, x + k / 2, y - 1), colours.picked));
  // What finds nothing drawn says so, and leaves the view.
  const before = await page.evaluate(() => window.ferrow.view());
  for (const query of ["4", "9:", "4,1", "1,10", "zz"]) {
    await page.fill("#query", query);
    await page.press("#query", "Enter");
    assert.match(await page.locator("#found").textContent(), /finds nothing drawn/, query);
  }
  assert.deepStrictEqual(await page.evaluate(() => window.ferrow.view()), before);
  await page.close();
});

test("the rows' and columns' numbers stand along the edges at every zoom, each at its cell", async () => {
  const { page } = await open(page_of("rulers", tiles(400)));
  const box = await page.locator("#view").boundingBox();
  await page.mouse.move(box.x + 400, box.y + 300);
  for (const dy of [0, 300, 600, 1500, 3000, -5000, -800]) {
    if (dy) await page.mouse.wheel(0, dy);
    await frame(page);
    const [v, rulers] = await page.evaluate(() => [window.ferrow.view(), window.ferrow.rulers()]);
    assert.ok(rulers.rows.length >= 1 && rulers.cols.length >= 1, `${dy}: ${JSON.stringify(rulers)}`);
    for (const c of rulers.cols) assert.ok(c >= 1 && c <= 60 && (c - 0.5 - v.ox) * v.k >= 0 && (c - 0.5 - v.ox) * v.k <= v.width, `${dy}: column ${c}`);
    for (const r of rulers.rows) assert.ok(r >= 1 && r <= 400 && (r - 0.5 - v.oy) * v.k >= 0 && (r - 0.5 - v.oy) * v.k <= v.height, `${dy}: row ${r}`);
    // Rows' numbers 14 pixels apart at least, and no sparser than the
    // next step of 1, 2, 5, 10, ... needs (past the 1 that may lead them).
    const rows = rulers.rows.filter((r, i) => r !== 1 || i === rulers.rows.length - 1);
    for (let i = 1; i < rows.length; i++) {
      const gap = rows[i] - rows[i - 1];
      assert.ok(gap * v.k >= 14 && (gap === 1 || gap * v.k < 2.5 * 14), `${dy}: rows ${rows[i - 1]} and ${rows[i]} at ${v.k}`);
    }
    // Ink in the top band, at the first column's number.
    const c = rulers.cols[0], x = Math.round((c - 0.5 - v.ox) * v.k);
    let inked = false;
    for (let dx = -4; dx <= 4 && !inked; dx++)
      inked = (await column_at(page, x + dx, 2, 10)).some(p => p.every(v => v < 120));
    assert.ok(inked, `${dy}: no ink at column ${c}`);
  }
  await page.close();
});

test("the status line names the cell under the cursor and the records on it", async () => {
  const { page } = await open(page_of("status", "3 6 3\n2 1 3 R\n2 3 3 L\n1 5 2 D\n"));
  await page.evaluate(() => window.ferrow.fit_witness());
  const box = await page.locator("#view").boundingBox();
  for (const [r, c, said] of [[1, 2, "row 2, column 3: record 1, record 2"], [1, 1, "row 2, column 2: record 1, record 2"],
                              [0, 4, "row 1, column 5: record 3"], [2, 0, "row 3, column 1: no record"]]) {
    const [x, y, k] = await page.evaluate(([a, b]) => window.ferrow.screen_of(a, b), [r, c]);
    await page.mouse.move(box.x + x + k * 0.8, box.y + y + k * 0.8);
    assert.strictEqual(await page.locator("#status").textContent(), said);
  }
  await page.close();
});

test("records are labelled with their numbers when zoomed in far enough, the witness's first", async () => {
  const { page } = await open(page_of("labels", "3 9 4\n2 1 3 R\n2 3 3 L\n1 6 4 R\n3 9 1 D\n"));
  await page.evaluate(() => window.ferrow.fit_witness());
  await frame(page);
  const labels = await page.evaluate(() => window.ferrow.labels());
  // Records 1 and 2 (the witness) first; record 3, long enough; record 4,
  // one cell, when a cell fits its number.
  assert.deepStrictEqual(labels.slice(0, 2).sort(), [1, 2]);
  assert.ok(labels.includes(3), JSON.stringify(labels));
  await page.keyboard.press("a");
  for (let i = 0; i < 12; i++) await page.keyboard.press("-");
  await frame(page);
  assert.deepStrictEqual(await page.evaluate(() => window.ferrow.labels()), []);
  await page.close();
});

test("ordinary records on the same cells are drawn side by side", async () => {
  // Records 1 and 2 both join row 1, columns 390 and 391 (ends only, no
  // inner cell: no clash), far from the No on row 3, columns 1 to 5, where
  // the page opens: found from there.
  const { page } = await open(page_of("ordinary-lanes", "3 400 4\n1 390 2 R\n1 390 2 R\n3 1 3 R\n3 3 3 L\n"));
  await page.fill("#query", "1,390");
  await page.press("#query", "Enter");
  await frame(page);
  const [x, y, k] = await page.evaluate(() => window.ferrow.screen_of(0, 389));
  const column = await column_at(page, Math.round(x + 3 * k / 4), Math.round(y), Math.round(k));
  assert.strictEqual(runs_of(column, colours.plain).length, 2, JSON.stringify(column));
  await page.close();
});

test("a Yes opens framed on its fullest group, says so, and shows all at one press", async () => {
  // Records 2 to 5 go round a square of rows 15 to 17 and columns 20 to
  // 22: a group of its four corners and eight link entries, the fullest;
  // record 1 a group of two cells far from it.
  const file = page_of("yes-group", "20 30 5\n3 3 3 R\n15 20 3 R\n15 22 3 D\n17 22 3 L\n17 20 3 U\n");
  const said = execFileSync(program, [file.replace(/\.html$/, ".txt")], { encoding: "latin1" })
    .split("\n").map(l => l.trim()).find(l => l.startsWith("the fullest group"));
  const { page } = await open(file);
  assert.strictEqual(await page.textContent("#caption"), said + ", framed");
  const first = await page.evaluate(() => window.ferrow.view());
  const group = await page.evaluate(() => window.ferrow.group());
  const meta = await page.evaluate(() => JSON.parse(document.getElementById("meta").textContent));
  assert.deepStrictEqual(group.slice(0, 2), meta.fullest.first);
  assert.strictEqual(group.length / 2, meta.fullest.cells);
  const corners = [];
  for (let i = 0; i < group.length; i += 2) corners.push(`${group[i] + 1},${group[i + 1] + 1}`);
  assert.deepStrictEqual(corners.sort(), ["15,20", "15,22", "17,20", "17,22"]);
  // Every cell of the group in view, each framed in the outline's colour
  // down its left edge.
  for (let i = 0; i < group.length; i += 2) {
    const [x, y, k] = await page.evaluate(([r, c]) => window.ferrow.screen_of(r, c), [group[i], group[i + 1]]);
    assert.ok(x >= 0 && y >= 0 && x + k <= first.width && y + k <= first.height, `${group[i]}, ${group[i + 1]}`);
    const column = await column_at(page, Math.floor(x + 2), Math.round(y), Math.round(k));
    assert.ok(runs_of(column, outline).length >= 1, `${group[i]}, ${group[i + 1]}: ` + JSON.stringify(column));
  }
  // The group is framed closer than the whole grid: one press shows all.
  await page.click("#all");
  await frame(page);
  const all = await page.evaluate(() => window.ferrow.view());
  assert.ok(all.k < first.k, `${all.k} < ${first.k}`);
  const [x0, y0] = await page.evaluate(m => window.ferrow.screen_of(m.extent[0], m.extent[1]), meta);
  const [x1, y1] = await page.evaluate(m => window.ferrow.screen_of(m.extent[2] + 1, m.extent[3] + 1), meta);
  assert.ok(x0 >= 0 && y0 >= 0 && x1 <= all.width + 1e-6 && y1 <= all.height + 1e-6, `${x0}, ${y0}, ${x1}, ${y1}`);
  await page.close();
});

test("each cell the text names is a link that centres and marks it", async () => {
  // The fullest group's first cell in a Yes summary; the deciding cell in
  // a headline, and the cells of an unbalanced group: each link's text is
  // the cell it goes to, and a headline's is its deciding cell.
  for (const [name, input] of [["cells-yes", "20 30 5\n3 3 3 R\n15 20 3 R\n15 22 3 D\n17 22 3 L\n17 20 3 U\n"],
                               ["cells-no", fs.readFileSync(path.join(examples, "unbalanced.txt"), "latin1")],
                               ["cells-forced", forced_end_taken]]) {
    const { page } = await open(page_of(name, input));
    const links = await page.evaluate(() => Array.from(document.querySelectorAll("#text a[data-cell]"),
                                                       a => [a.textContent, a.dataset.cell]));
    assert.ok(links.length >= 1, name);
    const meta = await page.evaluate(() => JSON.parse(document.getElementById("meta").textContent));
    if (meta.deciding) assert.strictEqual(links[0][1], meta.deciding.join(","), name);
    for (const [words, at] of links) {
      const [r, c] = at.split(",").map(Number);
      assert.strictEqual(words, `row ${r + 1}, column ${c + 1}`, name);
    }
    const [words, at] = links[links.length - 1];
    await page.locator("#text a[data-cell]").last().click();
    await frame(page);
    const [r, c] = at.split(",").map(Number);
    assert.deepStrictEqual(await page.evaluate(() => window.ferrow.marked()), [r, c], words);
    const v = await page.evaluate(() => window.ferrow.view());
    const [y, x] = await page.evaluate(([a, b]) => window.ferrow.cell_at(a, b), [v.width / 2, v.height / 2]);
    assert.ok(Math.abs(y - (r + 0.5)) < 1e-6 && Math.abs(x - (c + 0.5)) < 1e-6, `${name}: ${y}, ${x}`);
    await page.close();
  }
});

test("the tab title names the file and the verdict", async () => {
  for (const [name, input, verdict] of [["title-no", forced_end_taken, "No"],
                                        ["title-yes", fs.readFileSync(path.join(examples, "forced-chain.txt"), "latin1"), "Yes"]]) {
    const file = page_of(name, input);
    const { page } = await open(file);
    assert.strictEqual(await page.title(), `${file.replace(/\.html$/, ".txt")}: ${verdict} - ferrow-explain`);
    await page.close();
  }
});

test("the page of every problem steps through them with n and p, each centred, its culprit crossed out", async () => {
  // Record 1 runs along row 1; records 2 to 6 each meet it: five problems,
  // each taking out its record.
  let input = "2 40 6\n1 1 40 R\n";
  for (let c = 5; c <= 25; c += 5) input += `1 ${c} 3 R\n`;
  const file = page_of("all", input, "--all");
  const { page } = await open(file);
  assert.strictEqual(await page.locator("#title").textContent(), "No: 5 problems");
  assert.strictEqual(await page.locator("#problems li").count(), 5);
  const at = async () => {
    await frame(page);
    const [i, v, on] = await page.evaluate(() => [window.ferrow.problem(), window.ferrow.view(),
      Array.from(document.querySelectorAll("#problems li"), li => li.classList.contains("on"))]);
    const q = await page.evaluate(i => JSON.parse(document.getElementById("meta").textContent).problems[i], i);
    const [y, x] = await page.evaluate(([a, b]) => window.ferrow.cell_at(a, b), [v.width / 2, v.height / 2]);
    const [r0, c0, r1, c1] = q.box;
    assert.ok(Math.abs(y - (r0 + r1 + 1) / 2) < 1e-6 && Math.abs(x - (c0 + c1 + 1) / 2) < 1e-6, `problem ${i}: ${y}, ${x}`);
    assert.deepStrictEqual(on.map((o, j) => o === (j === i)), Array(on.length).fill(true));
    return [i, q];
  };
  const seen = [];
  for (const key of [null, "n", "n", "p", "p", "p"]) {
    if (key) await page.keyboard.press(key);
    seen.push((await at())[0]);
  }
  assert.deepStrictEqual(seen, [0, 1, 2, 1, 0, 4]);
  // Each problem's culprit is the record it takes out, crossed at its middle.
  const [, q] = await at();
  assert.strictEqual(q.culprit, 6);
  const [cx, cy] = await page.evaluate(n => window.ferrow.centre_of(n), q.culprit);
  const across = await column_at(page, Math.round(cx), Math.round(cy) - 12, 24);
  assert.ok(runs_of(across, colours.ink).length >= 1, "the cross: " + JSON.stringify(across));
  await page.close();
});

// Where the view's middle is, as a cell's row and column (fractions).
const middle_of = async page => {
  const v = await page.evaluate(() => window.ferrow.view());
  return page.evaluate(([a, b]) => window.ferrow.cell_at(a, b), [v.width / 2, v.height / 2]);
};

test("in the page of every problem, each place, record and cell its list and text name is a link that centres and marks it", async () => {
  let input = "2 40 6\n1 1 40 R\n";
  for (let c = 5; c <= 25; c += 5) input += `1 ${c} 3 R\n`;
  const file = page_of("all-links", input, "--all");
  const text = spawnSync(program, ["--all", file.replace(/\.html$/, ".txt")], { encoding: "latin1" }).stdout;
  const { page } = await open(file);
  const [shown, places, cells, records] = await page.evaluate(() => {
    const side = document.getElementById("text");
    return [side.textContent,
            Array.from(side.querySelectorAll("a[data-place]"), a => [a.textContent, window.ferrow.place_of(Number(a.dataset.place))]),
            Array.from(side.querySelectorAll("a[data-cell]"), a => [a.textContent, a.dataset.cell]),
            Array.from(side.querySelectorAll("a[data-record]"), a => [a.textContent, a.dataset.record])];
  });
  assert.strictEqual(shown, text);
  // Each problem's line starts at its culprit's place, names its deciding
  // cell, the records of its witness by number, and the culprit; the last
  // line names every culprit.
  const lines = Array.from(text.matchAll(/^(\S+:\d+:\d+): error: .*?: (row \d+, column \d+); records (\d+) and (\d+); takes out (record (\d+))$/gm));
  assert.strictEqual(lines.length, 5);
  assert.deepStrictEqual(places, lines.map(m => [m[1], m[1]]));
  assert.deepStrictEqual(cells.map(([t, at]) => [t, at.split(",").map(Number)]),
                         lines.map(m => { const [, r, c] = /row (\d+), column (\d+)/.exec(m[2]); return [m[2], [r - 1, c - 1]]; }));
  const culprits = lines.map(m => m[6]);
  assert.deepStrictEqual(records, [...lines.flatMap(m => [[m[3], m[3]], [m[4], m[4]], [m[5], m[6]]]),
                                   ...culprits.map(n => [n, n])]);

  // A place in the text picks its record and centres it.
  await page.locator("#text a[data-place]").nth(3).click();
  await frame(page);
  const [cx, cy] = await page.evaluate(() => window.ferrow.centre_of(5));
  const v = await page.evaluate(() => window.ferrow.view());
  assert.ok(Math.abs(cx - v.width / 2) < 1e-6 && Math.abs(cy - v.height / 2) < 1e-6, `record 5 at ${cx}, ${cy}`);
  // Every mention of it is marked: its problem's line and list entry, the
  // witness of its problem, the last line.
  assert.deepStrictEqual(await page.evaluate(() => Array.from(document.querySelectorAll("#side a.on"), a => a.dataset.record)),
                         Array(4).fill("5"));

  // In the list, a problem's cell and culprit are links that centre and
  // mark what they name, and do not step to the problem; a click beside
  // them steps to it.
  const item = page.locator("#problems li").nth(2);
  assert.strictEqual(await item.textContent(),
                     "problem 3 of 5: No: rule 1, placement: row 1, column 16 is an inner cell of two segments; takes out record 4");
  await item.locator("a[data-cell]").click();
  await frame(page);
  assert.deepStrictEqual(await page.evaluate(() => window.ferrow.marked()), [0, 15]);
  const [y, x] = await middle_of(page);
  assert.ok(Math.abs(y - 0.5) < 1e-6 && Math.abs(x - 15.5) < 1e-6, `${y}, ${x}`);
  assert.strictEqual(await page.evaluate(() => window.ferrow.problem()), 0);
  await item.locator("a[data-record]").click();
  await frame(page);
  const [rx, ry] = await page.evaluate(() => window.ferrow.centre_of(4));
  assert.ok(Math.abs(rx - v.width / 2) < 1e-6 && Math.abs(ry - v.height / 2) < 1e-6, `record 4 at ${rx}, ${ry}`);
  assert.ok((await page.evaluate(() => Array.from(document.querySelectorAll("#problems a.on"), a => a.dataset.record))).includes("4"));
  await item.click({ position: { x: 2, y: 2 } });
  assert.strictEqual(await page.evaluate(() => window.ferrow.problem()), 2);
  await page.close();
});

test("each cell a note names is a link to it, where the note's words name it", async () => {
  // Forcing chains' notes name the cells they force from and to; a length
  // below 1 names the cell it reaches.
  for (const [name, input] of [["note-cells-forced", forced_end_taken],
                               ["note-cells-short", "3 5 3\n2 1 3 R\n2 3 3 L\n1 5 0 D\n"]]) {
    const file = page_of(name, input);
    const text = spawnSync(program, [file.replace(/\.html$/, ".txt")], { encoding: "latin1" }).stdout;
    const { page } = await open(file);
    // The cells of each note line, as the text form writes them (line
    // number, cell from 0), and as the page links them, on the same line.
    const want = text.split("\n").flatMap((l, i) => !l.includes(": note: ") ? [] :
      Array.from(l.matchAll(/row (\d+), column (\d+)/g), m => `${i}:${m[1] - 1},${m[2] - 1}`));
    assert.ok(want.length >= 1, name);
    const linked = await page.evaluate(() => {
      const out = [];
      let line = 0;
      for (const node of document.getElementById("text").childNodes) {
        if (node.dataset && node.dataset.cell) out.push(`${line}:${node.dataset.cell}`);
        line += node.textContent.split("\n").length - 1;
      }
      return out;
    });
    for (const at of want) assert.ok(linked.includes(at), `${name}: ${at} in ${linked}`);
    const last = want[want.length - 1].split(":")[1];
    await page.locator(`#text a[data-cell="${last}"]`).last().click();
    await frame(page);
    assert.deepStrictEqual(await page.evaluate(() => window.ferrow.marked()), last.split(",").map(Number), name);
    await page.close();
  }
});

test("ordinary records on the same cells take their lanes by first cell, then input order, spread evenly", async () => {
  // Along row 1, about column 390, far from the No on row 3, where the
  // page opens: records of length 2 share both their cells, with no inner
  // cell, and one of length 3 starts a cell before them.
  for (const [name, input, order] of [
    ["lanes-together", "3 400 5\n1 390 2 R\n1 390 2 R\n1 390 2 R\n3 1 3 R\n3 3 3 L\n", [1, 2, 3]],
    ["lanes-earlier", "3 400 6\n1 390 2 R\n1 389 3 R\n1 390 2 R\n1 390 2 R\n3 1 3 R\n3 3 3 L\n", [2, 1, 3, 4]]]) {
    const { page } = await open(page_of(name, input));
    await page.fill("#query", "1,390");
    await page.press("#query", "Enter");
    await frame(page);
    // Each record's offset across its row, top to bottom in lane order,
    // as far apart each from the next, about the row's middle.
    const across = await page.evaluate(o => o.map(n => window.ferrow.across(n)), order);
    const dy = across.map(([x, y]) => { assert.strictEqual(x, 0, name); return y; });
    const step = dy[1] - dy[0];
    assert.ok(step > 0, `${name}: ${dy}`);
    dy.forEach((y, i) => assert.ok(Math.abs(y - (dy[0] + i * step)) < 1e-4, `${name}: ${dy}`));
    assert.ok(Math.abs(dy[0] + dy[dy.length - 1]) < 1e-4, `${name}: ${dy}`);
    await page.close();
  }
});
