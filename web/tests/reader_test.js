// The page as a screen reader meets it, through Chromium's accessibility tree: one name for
// each box and no description that repeats it, the window's bands read caption first and then
// their boxes from star 1 to the pair, a status announced after 計算, and the failure message
// as an alert dialog.
//   node reader_test.js PAGE
"use strict";
const { launchBrowser, openPage } = require("./browser");
const { bands } = require("./cases");
const { runChecks } = require("./check");

const [pageFile] = process.argv.slice(2);

// The tree's nodes in reading order.
async function readingOrder(page) {
  const nodes = [];
  const walk = (node) => {
    nodes.push(node);
    for (const child of node.children || []) walk(child);
  };
  walk(await page.accessibility.snapshot());
  return nodes;
}

async function namesCase(check, browser) {
  const { page } = await openPage(browser, pageFile);
  const nodes = await readingOrder(page);
  const boxes = nodes.filter((node) => node.role === "textbox");
  check.equal(
    "25 boxes, each named once, none described by its name again",
    boxes.filter((box) => !box.name || box.description),
    [],
  );
  check.equal("25 boxes with 25 names", new Set(boxes.map((box) => box.name)).size, 25);
  const read = nodes.map((node) => node.name);
  // Each band as a reader must meet it: the caption's text, then its boxes' names.
  const bandsRead = await page.evaluate(
    (ids) =>
      ids.map(([caption, ...boxes]) => [
        document.getElementById(caption).textContent,
        ...boxes.map((box) => document.getElementById(box).title),
      ]),
    bands,
  );
  for (const band of bandsRead) {
    const at = read.findIndex(
      (name, i) => name === band[0] && read[i + 1] === band[1],
    );
    check.equal(
      `"${band[0]}" read before its boxes ${band.slice(1).join(", ")}`,
      at < 0 ? null : read.slice(at, at + band.length),
      band,
    );
  }
  await page.close();
}

// What the status says to a reader: the text inside the tree's status node.
async function statusText(page) {
  const status = (await readingOrder(page)).find((node) => node.role === "status");
  if (!status) return null;
  const texts = [];
  const walk = (node) => {
    if (node.role === "StaticText") texts.push(node.name);
    for (const child of node.children || []) walk(child);
  };
  walk(status);
  return texts.join("");
}

const boxValues = (page) => page.$$eval("#Form1 input", (boxes) => boxes.map((box) => box.value));

// Presses 計算 and returns how many boxes it changed.
async function calculate(page) {
  const before = await boxValues(page);
  await page.click("#Command1");
  const after = await boxValues(page);
  return after.filter((text, i) => text !== before[i]).length;
}

async function statusCase(check, browser) {
  const { page } = await openPage(browser, pageFile);
  check.equal("a status, empty before 計算", await statusText(page), "");
  const said = [];
  for (let press = 1; press <= 3; ++press) {
    const changed = await calculate(page);
    const text = await statusText(page);
    said.push(text);
    check.equal(
      `after 計算 (${press}), the status says how many boxes changed`,
      text.trim(),
      `Calculated: ${changed === 1 ? "1 box" : changed + " boxes"} changed.`,
    );
  }
  check.equal("the first 計算 changed boxes", said[0].startsWith("Calculated: 0"), false);
  // The same words twice: the status must still change, or a reader hears nothing.
  check.equal("the same words again are a new status", said[1] !== said[2], true);
  await page.close();
}

async function alertCase(check, browser) {
  const { page } = await openPage(browser, pageFile);
  await page.$eval("#Text2", (box) => (box.value = "12,3"));
  await page.click("#Command1");
  const dialog = (await readingOrder(page)).find((node) => node.role === "alertdialog");
  check.equal(
    "the failure is an alert dialog with the window's title",
    dialog ? dialog.name : null,
    await page.title(),
  );
  check.equal(
    "…described by its message",
    dialog && dialog.description.includes("not a number"),
    true,
  );
  check.equal(
    "the status says nothing of a calculation that stopped",
    await page.$eval("#Status", (text) => text.textContent),
    "",
  );
  await page.close();
}

runChecks(async (check) => {
  const browser = await launchBrowser("chromium");
  try {
    await namesCase(check, browser);
    await statusCase(check, browser);
    await alertCase(check, browser);
  } finally {
    await browser.close();
  }
});
