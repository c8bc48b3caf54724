// The page on phones, in headless Chromium or Firefox: the cases typed by touch on a 360 x 740
// phone against rimag-cli, the narrow layout at 360 and 320 CSS pixels (every control on the
// screen, nothing to scroll sideways, text at 16 px at least, boxes and buttons a finger's
// height, the window's bands as rows), the messages within the screen, the keyboard each
// platform is asked for, and, in Firefox, a minimum font size of 16 px on a desktop.
//   node phone_test.js PAGE RIMAG_CLI [--browser chromium|firefox] [--screenshot PNG]
"use strict";
const { launchBrowser, openPage } = require("./browser");
const {
  inputBoxes,
  cases,
  bands,
  screenshotInputs,
  expectedBoxes,
  boxTexts,
  openDialog,
} = require("./cases");
const { runChecks } = require("./check");

const [pageFile, rimagCli] = process.argv.slice(2, 4);
const browserAt = process.argv.indexOf("--browser");
const browserName = browserAt > 0 ? process.argv[browserAt + 1] : "chromium";
const screenshotAt = process.argv.indexOf("--screenshot");
const screenshotFile = screenshotAt > 0 ? process.argv[screenshotAt + 1] : null;

const phone = { width: 360, height: 740, deviceScaleFactor: 2, isMobile: true, hasTouch: true };

// Taps the box, selects its text as a phone's menu would, and types (or pastes) over it.
async function tapAndType(page, id, text) {
  await page.$eval(`#${id}`, (box) => box.scrollIntoView({ block: "center" }));
  await page.tap(`#${id}`);
  await page.$eval(`#${id}`, (box) => box.select());
  if (text === "") await page.keyboard.press("Backspace");
  else if (/[\u0000-\u001f]/.test(text))
    await page.evaluate((pasted) => document.execCommand("insertText", false, pasted), text);
  else await page.keyboard.type(text);
}

async function tap(page, selector) {
  await page.$eval(selector, (element) => element.scrollIntoView({ block: "center" }));
  await page.tap(selector);
}

// Whether the open dialog lies within the screen and its text needs no sideways scrolling.
const dialogWithinScreen = (page) =>
  page.evaluate(() => {
    const dialog = document.querySelector("dialog[open]");
    const box = dialog.getBoundingClientRect();
    const text = dialog.querySelector(".text");
    const body = dialog.querySelector(".body");
    return (
      box.left >= 0 &&
      box.right <= innerWidth &&
      text.scrollWidth <= text.clientWidth &&
      body.scrollWidth <= body.clientWidth
    );
  });

async function touchCase(check, browser, testCase) {
  const { page } = await openPage(browser, pageFile, phone);
  const name = `by touch, ${testCase.name}`;
  for (const [id, text] of Object.entries(testCase.typedBefore || {})) {
    await tapAndType(page, id, text);
  }
  for (const [option, text] of Object.entries(testCase.inputs)) {
    await tapAndType(page, inputBoxes[option], text);
  }
  await tap(page, "#Command1");
  check.equal(`${name}: the 25 boxes`, await boxTexts(page), expectedBoxes(rimagCli, testCase));
  if (testCase.failure) {
    check.equal(`${name}: the failure dialog`, await openDialog(page), "FailureMessage");
    const message = await page.$eval("#FailureMessageText", (text) => text.textContent);
    check.equal(
      `${name}: the message`,
      testCase.failure.filter((part) => !message.includes(part)),
      [],
    );
    check.equal(`${name}: the message within the screen`, await dialogWithinScreen(page), true);
    await tap(page, "#FailureMessageOk");
    check.equal(`${name}: OK closes it`, await openDialog(page), null);
  } else {
    check.equal(`${name}: no dialog`, await openDialog(page), null);
  }
  await page.close();
}

// What breaks the narrow layout at `width`, as a list of faults (empty when it holds).
const layoutFaults = (page) =>
  page.evaluate((bandRows) => {
    const faults = [];
    const screen = document.documentElement;
    if (screen.scrollWidth > innerWidth) faults.push(`scrolls sideways: ${screen.scrollWidth}`);
    const rect = (id) => document.getElementById(id).getBoundingClientRect();
    const texts = document.querySelectorAll("#Form1 input, #Form1 button, #Form1 .label, h1");
    for (const element of texts) {
      const box = element.getBoundingClientRect();
      if (box.left < 0 || box.right > innerWidth) faults.push(`${element.id} off the screen`);
      const size = parseFloat(getComputedStyle(element).fontSize);
      if (size < 16) faults.push(`${element.id || element.tagName} at ${size} px`);
      if (element.scrollWidth > element.clientWidth + 1 && element.tagName !== "INPUT")
        faults.push(`${element.id} cut`);
      if (element.matches("input, button") && box.height < 44)
        faults.push(`${element.id} only ${box.height} px tall`);
    }
    for (const band of bandRows) {
      const tops = band.map((id) => Math.round(rect(id).top + rect(id).height / 2));
      if (new Set(tops).size !== 1) faults.push(`${band.join(" ")} not on one row`);
      const lefts = band.map((id) => rect(id).left);
      if (lefts.some((left, i) => i > 0 && left <= lefts[i - 1]))
        faults.push(`${band.join(" ")} not left to right`);
    }
    if (rect("Command1").bottom > rect("Label6").top) faults.push("the buttons not above");
    return faults;
  }, bands);

async function narrowLayoutCase(check, browser) {
  for (const width of [360, 320]) {
    const { page, errors } = await openPage(browser, pageFile, { ...phone, width });
    check.equal(`at ${width} px: the narrow layout holds`, await layoutFaults(page), []);
    await tap(page, "#Command2");
    check.equal(`at ${width} px: the help within the screen`, await dialogWithinScreen(page), true);
    check.equal(
      `at ${width} px: the help at 16 px`,
      await page.$eval("#HelpMessageText", (text) => parseFloat(getComputedStyle(text).fontSize)),
      16,
    );
    await tap(page, "#HelpMessageOk");
    // A failure that quotes a long text without a blank: the message wraps all the same.
    await tapAndType(page, "Text1", "9".repeat(40) + "x");
    await tap(page, "#Command1");
    check.equal(
      `at ${width} px: a long failure within the screen`,
      await dialogWithinScreen(page),
      true,
    );
    check.equal(`at ${width} px: no errors`, errors, []);
    await page.close();
  }
}

// The keyboard each platform is asked for: digits, the decimal point and a minus. iOS's
// "decimal" and "numeric" pads have no minus, so there the standard keyboard.
const platforms = [
  {
    name: "an Android phone",
    userAgent:
      "Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) " +
      "Chrome/126.0 Mobile Safari/537.36",
    inputMode: "decimal",
  },
  {
    name: "an iPhone",
    userAgent:
      "Mozilla/5.0 (iPhone; CPU iPhone OS 17_5 like Mac OS X) AppleWebKit/605.1.15 " +
      "(KHTML, like Gecko) Version/17.5 Mobile/15E148 Safari/604.1",
    inputMode: "text",
  },
  { name: "this browser", userAgent: null, inputMode: "decimal" },
];

async function keyboardCase(check, browser) {
  for (const platform of platforms) {
    const page = await browser.newPage();
    if (platform.userAgent) await page.setUserAgent(platform.userAgent);
    await page.setViewport(phone);
    await page.goto(require("./browser").pageUrl(pageFile));
    await page.waitForSelector("html[data-ready]", { timeout: 20000 });
    const boxes = await page.$$eval("#Form1 input", (inputs) =>
      inputs.map((box) => [
        box.inputMode,
        box.getAttribute("autocapitalize"),
        box.getAttribute("autocorrect"),
        box.spellcheck,
        box.type,
      ]),
    );
    check.equal(
      `on ${platform.name}, every box asks for the keyboard with a minus`,
      boxes.filter(([mode]) => mode !== platform.inputMode),
      [],
    );
    check.equal(
      `on ${platform.name}, nothing corrected, every text kept`,
      boxes.filter(([, capital, correct, spell, type]) =>
        [capital, correct, spell, type].join() !== "off,off,false,text"),
      [],
    );
    // The box still takes a negative number, as a text.
    await tapAndType(page, "Text1", "-1.46");
    check.equal(
      `on ${platform.name}, a negative V is typed`,
      await page.$eval("#Text1", (box) => box.value),
      "-1.46",
    );
    await page.close();
  }
}

// A minimum font size of 16 px on a desktop: the window's captions cannot fit, so the page
// takes the narrow layout, and it computes as ever.
async function minimumFontCase(check) {
  const browser = await launchBrowser("firefox", {
    firefoxPreferences: { "font.minimum-size.ja": 16, "font.minimum-size.x-western": 16 },
  });
  try {
    const { page } = await openPage(browser, pageFile, { width: 1024, height: 768 });
    check.equal(
      "with a 16 px minimum font, the page reflows",
      await page.evaluate(() => document.documentElement.classList.contains("reflow")),
      true,
    );
    check.equal(
      "with a 16 px minimum font, the layout holds",
      await layoutFaults(page),
      [],
    );
    await page.close();
    await touchCase(check, browser, cases[0]);
  } finally {
    await browser.close();
  }
}

// docs/window-phone.png: the page on the phone after the screenshot's inputs, typed by touch.
async function screenshot(browser) {
  const { page } = await openPage(browser, pageFile, phone);
  for (const [option, text] of Object.entries(screenshotInputs)) {
    await tapAndType(page, inputBoxes[option], text);
  }
  await tap(page, "#Command1");
  await page.evaluate(() => window.scrollTo(0, 0));
  await page.screenshot({ path: screenshotFile, fullPage: true });
  await page.close();
}

runChecks(async (check) => {
  const browser = await launchBrowser(browserName);
  try {
    if (screenshotFile) {
      await screenshot(browser);
      return;
    }
    for (const testCase of cases) await touchCase(check, browser, testCase);
    await narrowLayoutCase(check, browser);
    await keyboardCase(check, browser);
  } finally {
    await browser.close();
  }
  if (browserName === "firefox") await minimumFontCase(check);
});
