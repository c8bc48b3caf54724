// Starts Debian's Chromium, found on PATH, headless, for the page's tests; nothing is
// downloaded. As root, Chromium runs only without its sandbox.
"use strict";
const fs = require("fs");
const path = require("path");
const puppeteer = require("puppeteer-core");

function findChromium() {
  for (const folder of (process.env.PATH || "").split(path.delimiter)) {
    for (const name of ["chromium", "chromium-browser"]) {
      const candidate = path.join(folder, name);
      try {
        fs.accessSync(candidate, fs.constants.X_OK);
        return candidate;
      } catch {
        // not in this folder
      }
    }
  }
  throw new Error("no chromium on PATH (Debian's package chromium)");
}

const pageUrl = (location) =>
  /^https?:/.test(location) ? location : "file://" + path.resolve(location);

async function launchChromium() {
  const args = ["--lang=ja", "--font-render-hinting=none"];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  return puppeteer.launch({ executablePath: findChromium(), headless: true, args });
}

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

module.exports = { launchChromium, openPage, pageUrl };
