// The page's module over a generated catalogue of 21,000 pairs, two thirds of them on rounding
// ties of the combined column (bench/make_catalogue.py), in Node and in the single-file page in
// headless Chromium: both must give byte for byte what rimag-cli batch gives.
//   node catalogue_test.js PAGE MODULE_JS RIMAG_CLI CATALOGUE_COLUMNS
"use strict";
const { execFileSync } = require("child_process");
const fs = require("fs");
const os = require("os");
const path = require("path");
const { launchChromium, openPage } = require("./browser");
const { Check } = require("./check");
const { runCatalogue, firstDifference } = require("./catalogue");

const [pageFile, moduleFile, rimagCli, catalogueColumns] = process.argv.slice(2);
const makeCatalogue = path.join(__dirname, "..", "..", "bench", "make_catalogue.py");
const typicalRows = 7000;
const tieRows = 14000;
const rows = typicalRows + tieRows;

(async () => {
  const check = new Check();
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), "rimag-web-catalogue-"));
  try {
    const generator = [makeCatalogue, String(typicalRows), "--ties", String(tieRows)];
    const csv = execFileSync("python3", generator, { encoding: "utf8", maxBuffer: 1 << 30 });
    const input = path.join(folder, "pairs.csv");
    fs.writeFileSync(input, csv);
    const expected = execFileSync(rimagCli, ["batch", "--quiet", input], {
      encoding: "utf8",
      maxBuffer: 1 << 30,
    });
    const header = csv.slice(0, csv.indexOf("\n")).split(",");
    const plan = JSON.parse(execFileSync(catalogueColumns, header, { encoding: "utf8" }));
    check.equal("rimag-cli wrote every row", expected.split("\n").length, rows + 2);

    const inNode = await runCatalogue(csv, plan, require(path.resolve(moduleFile)));
    check.equal(
      `Node: ${rows} rows as rimag-cli batch writes them`,
      firstDifference(inNode, expected),
      "none",
    );

    const browser = await launchChromium();
    try {
      const { page } = await openPage(browser, pageFile);
      const inChromium = await page.evaluate(runCatalogue, csv, plan);
      check.equal(
        `Chromium: ${rows} rows as rimag-cli batch writes them`,
        firstDifference(inChromium, expected),
        "none",
      );
    } finally {
      await browser.close();
    }
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
  check.finish();
})().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});
