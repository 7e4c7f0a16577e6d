// ferrow-explain's page in Debian's chromium: for each page given, its
// bytes a record drawn, and the medians over RUNS loads of the time to the
// load event and to the first frame drawn, from the start of navigation.
// With --pictures DIR, also writes DIR/page.png, a screenshot of the first
// page with the witness fitted into view and the hover text of the last
// record its text names. With --shot PNG, a screenshot of the first page as
// it opens, the cursor on the middle of the view and the status line saying
// what lies there: with --step N, after N presses of n, the key that steps
// through the problems of --all.
//
//   node bench/page.js [--pictures DIR | --shot PNG [--step N]] PAGE...
//
// playwright-core comes from tests/browser (npm ci there); the browser is
// CHROMIUM, by default /usr/bin/chromium.
"use strict";
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { chromium } = require(path.join(__dirname, "../tests/browser/node_modules/playwright-core"));

const runs = Number(process.env.RUNS || 5);
const median = xs => { const s = [...xs].sort((a, b) => a - b); return s[s.length >> 1]; };

(async () => {
  const args = process.argv.slice(2);
  let pictures = null, shot = null, steps = 0;
  if (args[0] === "--pictures") { pictures = args[1]; args.splice(0, 2); }
  if (args[0] === "--shot") { shot = args[1]; args.splice(0, 2); }
  if (args[0] === "--step") { steps = Number(args[1]); args.splice(0, 2); }
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "ferrow-bench-page-"));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
    headless: true,
    viewport: { width: 1280, height: 720 },
    args: ["--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
           "--disable-component-update", "--disable-sync"],
  });
  console.log("| page | records drawn | bytes | bytes a record | load ms | first frame ms |");
  console.log("|---|---|---|---|---|---|");
  for (const file of args) {
    const loads = [], firsts = [];
    let shown = 0;
    for (let i = 0; i < runs; i++) {
      const page = await context.newPage();
      await page.goto("file://" + path.resolve(file), { timeout: 120000 });
      await page.waitForFunction(() => window.ferrow && window.ferrow.first_frame > 0, null, { timeout: 120000 });
      const t = await page.evaluate(() => {
        const nav = performance.getEntriesByType("navigation")[0];
        return { load: nav.loadEventEnd, first: window.ferrow.first_frame,
                 shown: JSON.parse(document.getElementById("meta").textContent).shown };
      });
      loads.push(t.load);
      firsts.push(t.first);
      shown = t.shown;
      if (pictures && file === args[0] && i === 0) {
        await page.evaluate(() => window.ferrow.fit_witness());
        // The hover text of the last record the text names, over its middle.
        const number = await page.evaluate(() =>
          Number([...document.querySelectorAll("#text a[data-record]")].pop()?.dataset.record || 0));
        if (number > 0) {
          const box = await page.locator("#view").boundingBox();
          const [x, y] = await page.evaluate(n => window.ferrow.centre_of(n), number);
          await page.mouse.move(box.x + x, box.y + y);
          await page.locator("#tip").waitFor({ state: "visible" });
        }
        await page.screenshot({ path: path.join(pictures, "page.png") });
      }
      if (shot && file === args[0] && i === 0) {
        for (let s = 0; s < steps; s++) await page.keyboard.press("n");
        const box = await page.locator("#view").boundingBox();
        await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
        await page.evaluate(() => new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r))));
        await page.screenshot({ path: shot });
      }
      await page.close();
    }
    const bytes = fs.statSync(file).size;
    console.log(`| ${path.basename(file)} | ${shown} | ${bytes} | ${(bytes / Math.max(shown, 1)).toFixed(1)} | ${median(loads).toFixed(0)} | ${median(firsts).toFixed(0)} |`);
  }
  await context.close();
  fs.rmSync(profile, { recursive: true, force: true });
})().catch(e => { console.error("bench/page.js: " + e.message); process.exit(1); });
