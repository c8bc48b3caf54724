// The page on paper, in headless Chromium or Firefox: one page, and, in Chromium's print media,
// the window's six rules drawn as borders (a printer drops backgrounds) and no buttons.
//   node print_test.js PAGE [--browser chromium|firefox]
"use strict";
const zlib = require("zlib");
const { launchBrowser, openPage } = require("./browser");
const { runChecks } = require("./check");

const [pageFile] = process.argv.slice(2);
const browserAt = process.argv.indexOf("--browser");
const browserName = browserAt > 0 ? process.argv[browserAt + 1] : "chromium";

// The pages of a PDF: its page objects, each "/Type /Page" (the page tree is "/Pages"), in
// the file or in its deflated object streams (Firefox's PDF keeps them there).
function pdfPages(pdf) {
  const bytes = Buffer.from(pdf);
  const texts = [bytes.toString("latin1")];
  for (const match of texts[0].matchAll(/stream\r?\n/g)) {
    const start = match.index + match[0].length;
    const end = bytes.indexOf("endstream", start, "latin1");
    try {
      texts.push(zlib.inflateSync(bytes.subarray(start, end)).toString("latin1"));
    } catch {
      // not deflated, or not an object stream: nothing to read in it
    }
  }
  return texts.reduce((pages, text) => pages + (text.match(/\/Type\s*\/Page(?!s)/g) || []).length, 0);
}

runChecks(async (check) => {
  const browser = await launchBrowser(browserName);
  try {
    const { page } = await openPage(browser, pageFile, { width: 1024, height: 768 });
    for (const format of ["A4", "Letter"]) {
      check.equal(`printed on one ${format} page`, pdfPages(await page.pdf({ format })), 1);
    }
    // Print media is emulated over Chromium's own protocol only.
    if (browserName === "chromium") {
      await page.emulateMediaType("print");
      const printed = await page.evaluate(() => {
        const shown = (element) => element.getBoundingClientRect().width > 0;
        return {
          rules: Array.from(document.querySelectorAll("#Form1 .rule"), (rule) => {
            const style = getComputedStyle(rule);
            return shown(rule) && style.borderTopStyle === "solid" &&
              parseFloat(style.borderTopWidth) >= 1;
          }),
          buttons: Array.from(document.querySelectorAll("#Form1 button"), shown),
          boxes: Array.from(document.querySelectorAll("#Form1 input"), shown).filter(Boolean)
            .length,
        };
      });
      check.equal("the six rules print, as borders", printed.rules, Array(6).fill(true));
      check.equal("no button on paper", printed.buttons, [false, false]);
      check.equal("the 25 boxes on paper", printed.boxes, 25);
    }
    await page.close();
  } finally {
    await browser.close();
  }
});
