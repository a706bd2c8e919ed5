// The picture of a correction under way on a review page's larger view:
// the box's right edge dragged in, the mouse still held, and the box typed
// beside it as the page shows it. Called by docs/make_review.sh.
//
//   node make_review_correction.mjs REVIEW.html VIEW_ID OUT.png PUPPETEER_CORE_DIR
import { createRequire } from "node:module";

const [review, view, out, puppeteerDir] = process.argv.slice(2);
const puppeteer = createRequire(import.meta.url)(puppeteerDir);
const browser = await puppeteer.launch({
  executablePath: "/usr/bin/chromium",
  headless: true,
  args: ["--disable-gpu", "--force-color-profile=srgb",
         ...(process.getuid() === 0 ? ["--no-sandbox"] : [])],
});
try {
  const page = await browser.newPage();
  await page.setViewport({ width: 1000, height: 900 });
  await page.goto(`file://${review}#${view}`);
  const edge = await page.$eval(`#${view} .edge.right`, (e) => {
    const r = e.getBoundingClientRect();
    return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
  });
  await page.mouse.move(edge.x, edge.y);
  await page.mouse.down();
  await page.mouse.move(edge.x - 40, edge.y, { steps: 8 });
  await page.screenshot({ path: out });
  await page.mouse.up();
} finally {
  await browser.close();
}
