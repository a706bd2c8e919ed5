// Correcting boxes on the review page, in headless Chromium driven through
// its DevTools protocol by puppeteer-core, as a person would: makes pages
// of which three are odd (one with a name that is not UTF-8, one a DCX
// file's page), writes their review, opens each one's larger view from its
// card, drags an edge, types a box, tries a box that is no box, saves, and
// reads the downloaded file line by line with JSON.parse. The page must
// load nothing but itself.
//
//   node review_edit_test.mjs EDGECUT CHROMIUM PUPPETEER_CORE_DIR
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { createRequire } from "node:module";

const [edgecut, chromium, puppeteerDir] = process.argv.slice(2);
const require = createRequire(import.meta.url);
const puppeteer = require(puppeteerDir);

// A page of width x height pixels (width a multiple of 8), white but for
// black rectangles [x0, y0, x1, y1], inclusive, as run-length PCX.
function pcx(width, height, rects) {
  const bpl = width / 8;
  const head = Buffer.alloc(128);
  head[0] = 10;
  head[1] = 5;
  head[2] = 1;
  head[3] = 1;
  head.writeUInt16LE(width - 1, 8);
  head.writeUInt16LE(height - 1, 10);
  head[65] = 1;
  head.writeUInt16LE(bpl, 66);
  head[68] = 1;
  const out = [head];
  for (let y = 0; y < height; ++y) {
    const row = Buffer.alloc(bpl, 0xff);
    for (const [x0, y0, x1, y1] of rects) {
      if (y < y0 || y > y1) continue;
      for (let x = x0; x <= x1; ++x) row[x >> 3] &= ~(0x80 >> (x & 7));
    }
    const code = [];
    for (let i = 0; i < bpl; ) {
      let n = 1;
      while (i + n < bpl && row[i + n] === row[i] && n < 63) ++n;
      if (n > 1 || row[i] >= 0xc0) code.push(0xc0 | n);
      code.push(row[i]);
      i += n;
    }
    out.push(Buffer.from(code));
  }
  return Buffer.concat(out);
}

function dcx(pages) {
  const dir = Buffer.alloc(4 + 4 * (pages.length + 1));
  dir.writeUInt32LE(0x3ade68b1, 0);
  let at = dir.length;
  pages.forEach((p, i) => {
    dir.writeUInt32LE(at, 4 + 4 * i);
    at += p.length;
  });
  return Buffer.concat([dir, ...pages]);
}

const failures = [];
function check(ok, what) {
  if (!ok) failures.push(what);
}

// 400 x 300 pages: shown twice their size, so that display pixel 2k is
// page pixel k.
const usual = pcx(400, 300, [[80, 60, 319, 239]]);
const odd = pcx(400, 300, [[40, 40, 103, 89]]); // under a quarter's area
const work = fs.mkdtempSync(path.join(os.tmpdir(), "edgecut-edit-"));
const notText = Buffer.from([0xff, 0x2e, 0x70, 0x63, 0x78]); // "\xff.pcx"
fs.writeFileSync(path.join(work, "a.pcx"), usual);
fs.writeFileSync(path.join(work, "b.pcx"), usual);
fs.writeFileSync(path.join(work, "c.pcx"), usual);
fs.writeFileSync(path.join(work, "odd.pcx"), odd);
fs.writeFileSync(Buffer.concat([Buffer.from(work + "/"), notText]), odd);
fs.writeFileSync(path.join(work, "doc.dcx"), dcx([usual, odd]));

let browser;
try {
  // The shell passes the name that is not text as its bytes.
  execFileSync("sh", ["-c", `"$0" -r --review=r.html *.pcx *.dcx`, edgecut],
               { cwd: work, env: { ...process.env, LC_ALL: "C" } });
  const review = path.join(work, "r.html");

  browser = await puppeteer.launch({
    executablePath: chromium,
    headless: true,
    args: ["--disable-gpu", "--no-first-run", "--disable-background-networking",
           ...(process.getuid() === 0 ? ["--no-sandbox"] : [])],
  });
  const page = await browser.newPage();
  await page.setViewport({ width: 1200, height: 900 });
  const outside = [];
  page.on("request", (r) => {
    if (!/^(file|data|blob):/.test(r.url())) outside.push(r.url());
  });
  const errors = [];
  page.on("pageerror", (e) => errors.push(String(e)));
  const downloads = path.join(work, "downloads");
  fs.mkdirSync(downloads);
  const cdp = await page.createCDPSession();
  await cdp.send("Browser.setDownloadBehavior",
                 { behavior: "allow", downloadPath: downloads });
  await page.goto("file://" + review);

  // The cards to check, by name, in the page's order.
  const flagged = await page.$$eval("nav#check a", (as) =>
    as.map((a) => [a.textContent, a.getAttribute("href")]));
  const names = flagged.map(([n]) => n);
  check(JSON.stringify(names) === JSON.stringify(
    ["odd.pcx", "\\xff.pcx", "doc.dcx[2]"]), `flagged ${names}`);
  const card = Object.fromEntries(flagged);

  // Opens a card's larger view by its link, as a click would, from the
  // cards: a view open covers them, and is left by its link back.
  async function open(name) {
    const hash = await page.evaluate(() => location.hash);
    if (hash.startsWith("#v")) await page.click(`${hash} .bar a`);
    await page.click(`${card[name]} .open a`);
    const id = (await page.evaluate(() => location.hash)).slice(1);
    return `#${id}`;
  }
  async function rect(view, what) {
    return page.$eval(`${view} ${what}`, (e) => {
      const r = e.getBoundingClientRect();
      return { x: r.left, y: r.top, w: r.width, h: r.height };
    });
  }
  async function box(view) {
    return page.$eval(`${view} .box-text`, (e) => e.value);
  }

  // odd.pcx: found 64x50+40+40. Its right edge dragged to page pixel 150.
  let view = await open("odd.pcx");
  check(await box(view) === "64x50+40+40", `odd.pcx found ${await box(view)}`);
  let img = await rect(view, ".stage img");
  check(img.w >= 800, `larger view ${img.w} wide`);
  let edge = await rect(view, ".edge.right");
  await page.mouse.move(edge.x + edge.w / 2, edge.y + edge.h / 2);
  await page.mouse.down();
  await page.mouse.move(img.x + 2 * 130, edge.y + edge.h / 2, { steps: 4 });
  await page.mouse.move(img.x + 2 * 150, edge.y + edge.h / 2, { steps: 4 });
  await page.mouse.up();
  check(await box(view) === "110x50+40+40", `dragged: ${await box(view)}`);
  // Drawn at once where it now is.
  let drawn = await rect(view, ".edit");
  check(Math.abs(drawn.x + drawn.w - (img.x + 300)) <= 1,
        `the box's right edge drawn at ${drawn.x + drawn.w}, not ${img.x + 300}`);
  // Then its top edge, up to page row 10.
  edge = await rect(view, ".edge.top");
  await page.mouse.move(edge.x + edge.w / 2, edge.y + edge.h / 2);
  await page.mouse.down();
  await page.mouse.move(edge.x + edge.w / 2, img.y + 2 * 10, { steps: 4 });
  await page.mouse.up();
  check(await box(view) === "110x80+40+10", `dragged up: ${await box(view)}`);

  // \xff.pcx: a box typed.
  view = await open("\\xff.pcx");
  async function type(view, text) {
    await page.click(`${view} .box-text`, { clickCount: 3 });
    await page.keyboard.type(text);
    await page.keyboard.press("Enter");
  }
  await type(view, "200x100+10+20");
  check(await box(view) === "200x100+10+20", `typed: ${await box(view)}`);
  img = await rect(view, ".stage img");
  drawn = await rect(view, ".edit");
  check(Math.abs(drawn.x - (img.x + 20)) <= 1 && Math.abs(drawn.w - 400) <= 1 &&
        Math.abs(drawn.y - (img.y + 40)) <= 1 && Math.abs(drawn.h - 200) <= 1,
        `typed box drawn at ${JSON.stringify(drawn)}`);
  // A box that is no box, or leaves the page, changes nothing.
  for (const bad of ["200x100", "401x10+0+0", "10x10+395+0", "0x5+1+1"]) {
    await type(view, bad);
    const marked = await page.$eval(`${view} .box-text`,
                                    (e) => e.classList.contains("bad"));
    check(marked, `${bad} taken`);
  }

  // The DCX file's page 2, typed; then undone and typed again.
  view = await open("doc.dcx[2]");
  await type(view, "300x200+50+50");
  await page.click(`${view} .reset`);
  check(await box(view) === "64x50+40+40", `undone: ${await box(view)}`);
  await type(view, "300x200+50+50");

  // Saved from the larger view's own button.
  const saves = await page.$eval(`${view} .save`, (b) => b.textContent);
  check(saves === "Save 3 corrections", `button says ${saves}`);
  await page.click(`${view} .save`);
  const saved = path.join(downloads, "corrections.jsonl");
  for (let i = 0; i < 100 && !fs.existsSync(saved); ++i) {
    await new Promise((r) => setTimeout(r, 50));
  }
  const text = fs.existsSync(saved) ? fs.readFileSync(saved, "utf8") : "";
  check(text.endsWith("\n"), "the file ends its last line");
  const lines = text.split("\n").filter((l) => l !== "").map((l) => JSON.parse(l));
  const want = [
    { file: "odd.pcx", left: 40, top: 10, width: 110, height: 80 },
    { file_base64: notText.toString("base64"), left: 10, top: 20, width: 200,
      height: 100 },
    { file: "doc.dcx", page: 2, left: 50, top: 50, width: 300, height: 200 },
  ];
  check(lines.length === want.length, `${lines.length} lines`);
  want.forEach((w, i) => {
    // Keys in --json's order, values as numbers.
    check(JSON.stringify(lines[i]) === JSON.stringify(w),
          `line ${i + 1}: ${JSON.stringify(lines[i])}, not ${JSON.stringify(w)}`);
  });
  check(outside.length === 0, `the page loaded ${outside}`);
  check(errors.length === 0, `script errors: ${errors}`);
} catch (e) {
  failures.push(String(e && e.stack || e));
} finally {
  if (browser) await browser.close();
  if (failures.length === 0) fs.rmSync(work, { recursive: true, force: true });
}
for (const f of failures) console.log("FAIL:", f);
if (failures.length) {
  console.log(`files kept in ${work}`);
  process.exit(1);
}
console.log("boxes corrected on the page are saved as --json's lines");
