// The time from navigation to ready-to-compute of the single-file page, against the same page
// without its module (PLAIN, a stub that is ready at once), in headless Chromium, warm loads
// from disk alternated A, B, A, B, ...:
//   NODE_PATH=build-web/npm/node_modules node bench/web_load_timing.js PAGE PLAIN [LOADS]
// Prints the median of each in milliseconds and their ratio.
"use strict";
const path = require("path");
const { launchChromium } = require("../web/tests/browser");

const [page, plain, loadsArgument] = process.argv.slice(2);
const loads = Number(loadsArgument || 21);

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

(async () => {
  const browser = await launchChromium();
  const tab = await browser.newPage();
  const times = { page: [], plain: [] };
  // One load of each first, so that every measured load is a warm one.
  for (let round = -1; round < loads; ++round) {
    for (const [name, file] of [
      ["page", page],
      ["plain", plain],
    ]) {
      await tab.goto("file://" + path.resolve(file));
      await tab.waitForSelector("html[data-ready]");
      const ready = await tab.evaluate(
        () => performance.getEntriesByName("rimag-ready")[0].startTime,
      );
      if (round >= 0) times[name].push(ready);
    }
  }
  await browser.close();
  const a = median(times.page),
    b = median(times.plain);
  console.log(
    `navigation to ready, median of ${loads}: page ${a.toFixed(1)} ms, ` +
      `without the module ${b.toFixed(1)} ms, ratio ${(a / b).toFixed(2)}`,
  );
})();
