// The page in headless Chromium or Firefox, used by key events alone: every case's 25 boxes
// against `rimag-cli --format fields` for the same texts, the failure and help dialogs, the Tab
// cycle, typing into a result box, an input method's composition (Chromium), and that the page
// asks for nothing but its own files and keeps nothing. PAGE is the single file, loaded from
// disk, or the folder form, served from 127.0.0.1.
//   node page_test.js PAGE RIMAG_CLI [--browser chromium|firefox] [--screenshot PNG]
"use strict";
const fs = require("fs");
const { launchBrowser, openPage, pageUrl } = require("./browser");
const {
  inputBoxes,
  cases,
  cliFields: cliFieldsOf,
  expectedBoxes,
  boxTexts,
  openDialog,
  screenshotInputs,
} = require("./cases");
const { Check } = require("./check");
const { serveFolder } = require("./static_host");

const [pageArgument, rimagCli] = process.argv.slice(2, 4);
const browserAt = process.argv.indexOf("--browser");
const browserName = browserAt > 0 ? process.argv[browserAt + 1] : "chromium";
const cliFields = (inputs) => cliFieldsOf(rimagCli, inputs);
const isSite = fs.statSync(pageArgument).isDirectory();
// The files each form reads: the page alone, or the page, its script and its module, and,
// when the browser asks for them, the app's manifest and icons beside it.
const siteFiles = ["", "rimag_web.js", "rimag_web.wasm"];
const siteAppFiles = ["manifest.webmanifest", "icon-192.png", "icon-512.png"];
let pageFile = pageArgument;
const screenshotAt = process.argv.indexOf("--screenshot");
const screenshotFile = screenshotAt > 0 ? process.argv[screenshotAt + 1] : null;

// The window's Tab cycle, from its description: after star 1's inputs the Calculate button.
const tabCycle = [
  "Text1",
  "Text2",
  "Text3",
  "Command1",
  "Text4",
  "Text5",
  "Command2",
  "Text6",
  "Text7",
  "Text8",
  "Text9",
  "Text10",
  "Text11",
  "Text12",
  "Text13",
  "Text14",
  "Text15",
  "Text16",
  "Text17",
  "Text18",
  "Text19",
  "Text20",
  "Text21",
  "Text22",
  "Text23",
  "Text24",
  "Text25",
];

// The help message as the window shows it: four lines, the second empty.
const helpLines = [
  "V等級とB等級かB-Vを入力したのち、計算ボタンを押して下さい",
  "",
  "R = V - ( 0.508 x (B-V) + 0.040 )",
  "I = V - ( 0.9912 x (B-V) + 0.051 )",
];

const focused = (page) => page.evaluate(() => document.activeElement.id);
// Tab (or Shift+Tab) until `id` has the focus, as a user of the keyboard would.
async function tabTo(page, id, shift = false) {
  for (let step = 0; step < tabCycle.length && (await focused(page)) !== id; ++step) {
    if (shift) await page.keyboard.down("Shift");
    await page.keyboard.press("Tab");
    if (shift) await page.keyboard.up("Shift");
  }
  if ((await focused(page)) !== id) throw new Error(`Tab never reached ${id}`);
}

// Replaces the focused box's text by typing: select all, then the characters. A text with a
// control character, which no key types, is pasted over the selection instead.
async function typeInto(page, id, text) {
  await tabTo(page, id);
  await page.keyboard.down("Control");
  await page.keyboard.press("KeyA");
  await page.keyboard.up("Control");
  if (text === "") await page.keyboard.press("Backspace");
  else if (/[\u0000-\u001f]/.test(text))
    await page.evaluate((pasted) => document.execCommand("insertText", false, pasted), text);
  else await page.keyboard.type(text);
}

async function calculateByKeyboard(page) {
  await tabTo(page, "Command1");
  await page.keyboard.press("Enter");
}

async function runCase(check, browser, testCase) {
  const { page } = await openPage(browser, pageFile);
  for (const [id, text] of Object.entries(testCase.typedBefore || {}))
    await typeInto(page, id, text);
  for (const [option, text] of Object.entries(testCase.inputs)) {
    await typeInto(page, inputBoxes[option], text);
  }
  await calculateByKeyboard(page);
  const expected = expectedBoxes(rimagCli, testCase);
  const found = await boxTexts(page);
  check.equal(`${testCase.name}: the 25 boxes`, found, expected);
  for (const [id, text] of Object.entries(testCase.shows || {})) {
    check.equal(
      `${testCase.name}: ${id}`,
      found.find((line) => line.startsWith(id + "=")),
      `${id}=${text}`,
    );
  }
  if (testCase.failure) {
    check.equal(
      `${testCase.name}: the failure dialog is open`,
      await openDialog(page),
      "FailureMessage",
    );
    const message = await page.$eval("#FailureMessageText", (text) => text.textContent);
    check.equal(
      `${testCase.name}: the message`,
      testCase.failure.filter((part) => !message.includes(part)),
      [],
    );
    check.equal(
      `${testCase.name}: the dialog's title`,
      await page.$eval("#FailureMessageTitle", (title) => title.textContent),
      await page.title(),
    );
    if (testCase.closedByOk) await page.click("#FailureMessageOk");
    else await page.keyboard.press("Enter");
    check.equal(`${testCase.name}: Enter or OK closes it`, await openDialog(page), null);
    check.equal(`${testCase.name}: the focus is back`, await focused(page), "Command1");
  } else {
    check.equal(`${testCase.name}: no dialog`, await openDialog(page), null);
  }
  await page.close();
}

async function tabCycleCase(check, browser) {
  const { page } = await openPage(browser, pageFile);
  check.equal("the focus starts in Text1", await focused(page), "Text1");
  check.equal(
    "the caret starts after Text1's text",
    await page.$eval("#Text1", (box) => [box.selectionStart, box.selectionEnd]),
    [1, 1],
  );
  const forward = [];
  for (let step = 0; step < tabCycle.length; ++step) {
    await page.keyboard.press("Tab");
    forward.push(await focused(page));
  }
  check.equal("27 Tabs visit the cycle and come back to Text1", forward, [
    ...tabCycle.slice(1),
    "Text1",
  ]);
  const backward = [];
  await page.keyboard.down("Shift");
  for (let step = 0; step < tabCycle.length; ++step) {
    await page.keyboard.press("Tab");
    backward.push(await focused(page));
  }
  await page.keyboard.up("Shift");
  check.equal("27 Shift+Tabs go the other way", backward, [...tabCycle].reverse());
  // From outside the window, as after a click beside it: Tab enters at the first control, and
  // Shift+Tab at the last, whatever order the page lists them in.
  for (const [shift, entered] of [
    [false, tabCycle[0]],
    [true, tabCycle[tabCycle.length - 1]],
  ]) {
    await page.evaluate(() => document.activeElement.blur());
    if (shift) await page.keyboard.down("Shift");
    await page.keyboard.press("Tab");
    if (shift) await page.keyboard.up("Shift");
    const key = shift ? "Shift+Tab" : "Tab";
    check.equal(`${key} from outside enters at ${entered}`, await focused(page), entered);
  }
  await page.$eval("#Text1", (box) => box.focus());
  // Enter and Esc in a box press no button.
  await page.keyboard.press("Enter");
  await page.keyboard.press("Escape");
  check.equal("Enter in a box calculates nothing", (await boxTexts(page))[3], "Text4=");
  await page.close();
}

async function helpCase(check, browser) {
  // The narrowest window that shows the window's layout, the form and its margins: the
  // message must still not wrap.
  const { page } = await openPage(browser, pageFile, { width: 426, height: 440 });
  await typeInto(page, "Text13", "typed");
  const before = await boxTexts(page);
  for (const closeKey of ["Enter", "Escape"]) {
    await tabTo(page, "Command2");
    await page.keyboard.press("Enter");
    check.equal(
      `Help opens its message (closed by ${closeKey})`,
      await openDialog(page),
      "HelpMessage",
    );
    const shown = await page.$eval("#HelpMessageText", (text) => text.innerText);
    check.equal("the help message's four lines", shown.split("\n"), helpLines);
    check.equal(
      "shown as four lines, none of them wrapped",
      await page.$eval("#HelpMessageText", (text) => {
        const lineHeight = parseFloat(getComputedStyle(text).lineHeight);
        return Math.round(text.getBoundingClientRect().height / lineHeight);
      }),
      4,
    );
    check.equal(
      "the help box's title",
      await page.$eval("#HelpMessageTitle", (t) => t.textContent),
      "Ｒ，Ｉ等級計算",
    );
    await page.keyboard.press("Tab");
    check.equal(
      "the help box keeps the focus",
      await page.evaluate(() =>
        document.getElementById("HelpMessage").contains(document.activeElement),
      ),
      true,
    );
    await page.keyboard.press(closeKey);
    check.equal(`${closeKey} closes the help box`, await openDialog(page), null);
    check.equal(`after ${closeKey} the focus is back on Help`, await focused(page), "Command2");
  }
  check.equal("Help changes no box", await boxTexts(page), before);
  await page.close();
}

async function resultBoxCase(check, browser) {
  const { page } = await openPage(browser, pageFile);
  await typeInto(page, "Text13", "abc");
  check.equal("a result box takes typing", (await boxTexts(page))[12], "Text13=abc");
  await calculateByKeyboard(page);
  check.equal("計算 overwrites what was typed there", await boxTexts(page), cliFields({}));
  check.equal(
    "nothing is kept in the browser's storage",
    await page.evaluate(() => [localStorage.length, sessionStorage.length, document.cookie]),
    [0, 0, ""],
  );
  await page.close();
}

// An input method composing in Text1: 計算 reads the box as it was until the text is committed.
async function compositionCase(check, browser) {
  const { page } = await openPage(browser, pageFile);
  const session = await page.createCDPSession();
  await typeInto(page, "Text1", "");
  await session.send("Input.imeSetComposition", {
    text: "１２",
    selectionStart: 2,
    selectionEnd: 2,
  });
  await page.$eval("#Command1", (button) => button.click()); // a click that leaves the focus
  check.equal("a composition is not read", (await boxTexts(page))[3], cliFields({ v1: "" })[3]);
  check.equal("the composition goes on", await page.$eval("#Text1", (box) => box.value), "１２");
  await session.send("Input.insertText", { text: "１２" });
  await page.$eval("#Command1", (button) => button.click());
  check.equal("the committed text is read", await boxTexts(page), cliFields({ v1: "１２" }));
  await page.close();
}

// The window's places, from its description, at 15 twips to a pixel, at 100% and 200%.
async function layoutCase(check, browser) {
  const places = {
    Text1: [56, 32, 65, 18],
    Command1: [304, 32, 73, 25],
    Label10: [16, 320, 353, 25],
    Text25: [224, 264, 65, 18],
    Label3: [16, 80, 41, 17],
    Text16: [136, 296, 73, 18],
  };
  for (const scale of [1, 2]) {
    const { page, requests, errors } = await openPage(browser, pageFile, {
      width: 480,
      height: 440,
      deviceScaleFactor: scale,
    });
    const found = await page.evaluate((ids) => {
      const form = document.getElementById("Form1").getBoundingClientRect();
      return Object.fromEntries(
        ids.map((id) => {
          const box = document.getElementById(id).getBoundingClientRect();
          return [id, [box.left - form.left, box.top - form.top, box.width, box.height]];
        }),
      );
    }, Object.keys(places));
    check.equal(`the controls' places at ${scale * 100}%`, found, places);
    check.equal(
      "42 controls",
      await page.$$eval(
        "#Form1 input, #Form1 button, #Form1 .label",
        (controls) => controls.length,
      ),
      42,
    );
    check.equal(
      "no picture to blur when zoomed",
      await page.$$eval("img, canvas, svg image", (pictures) => pictures.length),
      0,
    );
    const read = requests.filter((url) => !url.startsWith("data:"));
    const appFiles = isSite ? siteAppFiles.map((name) => pageFile + name) : [];
    // Firefox reports no requests for files on disk; what the page itself fetched it lists in
    // its resource timings, in every browser.
    if (isSite || browserName === "chromium") {
      check.equal(
        "the page reads its own files and nothing else",
        read.filter((url) => !appFiles.includes(url)),
        isSite ? siteFiles.map((name) => pageFile + name) : [pageUrl(pageFile)],
      );
    }
    check.equal(
      "the page fetches nothing but its own files",
      await page.evaluate(() =>
        performance
          .getEntriesByType("resource")
          .map((entry) => entry.name)
          .filter((url) => !url.startsWith("data:")),
      ).then((urls) => urls.filter((url) => !appFiles.includes(url))),
      isSite ? siteFiles.slice(1).map((name) => pageFile + name) : [],
    );
    check.equal("no errors on the console", errors, []);
    check.equal("no cookie", await page.evaluate(() => document.cookie), "");
    await page.close();
  }
}

async function screenshot(browser) {
  const { page } = await openPage(browser, pageFile, {
    width: 428,
    height: 414,
    deviceScaleFactor: 2,
  });
  for (const [option, text] of Object.entries(screenshotInputs)) {
    await typeInto(page, inputBoxes[option], text);
  }
  await calculateByKeyboard(page);
  await page.screenshot({ path: screenshotFile });
  await page.close();
}

(async () => {
  const check = new Check();
  const host = isSite ? await serveFolder(pageArgument) : null;
  if (host) pageFile = host.url;
  const browser = await launchBrowser(browserName);
  try {
    if (screenshotFile) {
      await screenshot(browser);
      return;
    }
    for (const testCase of cases) await runCase(check, browser, testCase);
    await tabCycleCase(check, browser);
    await helpCase(check, browser);
    await resultBoxCase(check, browser);
    // An input method's composition is sent over Chromium's own protocol.
    if (browserName === "chromium") await compositionCase(check, browser);
    await layoutCase(check, browser);
  } finally {
    await browser.close();
    if (host) await host.close();
  }
  check.finish();
})().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});
