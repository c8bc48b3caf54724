// Starts Debian's Chromium or Firefox ESR, found on PATH, headless, for the page's tests;
// nothing is downloaded. Chromium is driven over its DevTools protocol, Firefox over WebDriver
// BiDi. As root, Chromium runs only without its sandbox.
"use strict";
const fs = require("fs");
const path = require("path");
const puppeteer = require("puppeteer-core");

// The executables each browser may be installed as.
const executableNames = {
  chromium: ["chromium", "chromium-browser"],
  firefox: ["firefox-esr", "firefox"],
};
const packageNames = { chromium: "chromium", firefox: "firefox-esr" };

function findExecutable(browserName) {
  for (const folder of (process.env.PATH || "").split(path.delimiter)) {
    for (const name of executableNames[browserName]) {
      const candidate = path.join(folder, name);
      try {
        fs.accessSync(candidate, fs.constants.X_OK);
        return candidate;
      } catch {
        // not in this folder
      }
    }
  }
  throw new Error(`no ${browserName} on PATH (Debian's package ${packageNames[browserName]})`);
}

const pageUrl = (location) =>
  /^https?:/.test(location) ? location : "file://" + path.resolve(location);

// `firefoxPreferences` are set in Firefox's profile (a minimum font size, say).
async function launchBrowser(browserName = "chromium", { firefoxPreferences = {} } = {}) {
  if (!(browserName in executableNames)) throw new Error(`no such browser: ${browserName}`);
  const executablePath = findExecutable(browserName);
  if (browserName === "firefox") {
    return puppeteer.launch({
      browser: "firefox",
      executablePath,
      headless: true,
      extraPrefsFirefox: { "intl.accept_languages": "ja", ...firefoxPreferences },
    });
  }
  const args = ["--lang=ja", "--font-render-hinting=none"];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  return puppeteer.launch({ executablePath, headless: true, args });
}

const launchChromium = () => launchBrowser("chromium");

// A page that has loaded `location` (a file on disk, or a URL) and whose module is ready; every
// request it made is in `requests`.
async function openPage(browser, location, viewport = { width: 480, height: 440 }) {
  const page = await browser.newPage();
  const requests = [];
  const errors = [];
  page.on("request", (request) => requests.push(request.url()));
  page.on("pageerror", (error) => errors.push(error.message));
  page.on("console", (message) => {
    if (message.type() === "error") errors.push(message.text());
  });
  await page.setViewport(viewport);
  await page.goto(pageUrl(location));
  await page.waitForSelector("html[data-ready]", { timeout: 20000 });
  return { page, requests, errors };
}

module.exports = { launchBrowser, launchChromium, openPage, pageUrl };
