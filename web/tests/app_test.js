// The page's icon and the folder form as an app, in headless Chromium or Firefox: both forms
// carry the window's icon inline (pixel for pixel app/rimag.ico); the folder opened as a file,
// whose module Chromium refuses, says so in the page; and, in Chromium, the folder served
// from 127.0.0.1 meets the install criteria and, once its service worker is there, opens and
// calculates with the host gone and the network off.
//   node app_test.js PAGE SITE ICO RIMAG_CLI [--browser chromium|firefox]
"use strict";
const fs = require("fs");
const path = require("path");
const { launchBrowser, openPage, pageUrl } = require("./browser");
const { cases, expectedBoxes, boxTexts } = require("./cases");
const { runChecks } = require("./check");
const { serveFolder } = require("./static_host");

const [pageFile, siteFolder, icoFile, rimagCli] = process.argv.slice(2, 6);
const browserAt = process.argv.indexOf("--browser");
const browserName = browserAt > 0 ? process.argv[browserAt + 1] : "chromium";

// The page's icon and the window's, each drawn at 32 x 32, as RGBA bytes; null where the page
// has no inline icon.
const iconPixels = (page, ico) =>
  page.evaluate(async (windowIcon) => {
    const link = document.querySelector("link[rel=icon]");
    if (!link || !link.href.startsWith("data:image/png")) return null;
    const draw = async (source) => {
      const image = new Image();
      image.src = source;
      await image.decode();
      const canvas = document.createElement("canvas");
      canvas.width = canvas.height = 32;
      const context = canvas.getContext("2d");
      context.drawImage(image, 0, 0, 32, 32);
      return Array.from(context.getImageData(0, 0, 32, 32).data);
    };
    return [await draw(link.href), await draw(windowIcon)];
  }, "data:image/x-icon;base64," + ico.toString("base64"));

async function iconCase(check, browser, location, form) {
  const { page, requests } = await openPage(browser, location);
  const pixels = await iconPixels(page, fs.readFileSync(icoFile));
  check.equal(`${form}: an inline icon`, pixels !== null, true);
  if (pixels) check.equal(`${form}: the window's icon, pixel for pixel`, pixels[0], pixels[1]);
  check.equal(
    `${form}: no request for /favicon.ico`,
    requests.filter((url) => url.endsWith("/favicon.ico")),
    [],
  );
  await page.close();
}

// The folder opened from disk: Chromium refuses the module beside the page, and the page says
// why; Firefox reads it, and the page works.
async function folderAsFileCase(check, browser) {
  const page = await browser.newPage();
  await page.goto(pageUrl(path.join(siteFolder, "index.html")));
  const refused = browserName === "chromium";
  await page.waitForSelector(refused ? "html[data-load-failed]" : "html[data-ready]", {
    timeout: 20000,
  });
  const line = await page.$eval("#LoadFailure", (text) => ({
    shown: !text.hidden && text.getBoundingClientRect().height > 0,
    text: text.textContent,
  }));
  check.equal(
    `the folder as a file: the page ${refused ? "says it cannot load" : "loads"}`,
    line.shown,
    refused,
  );
  check.equal(
    "…the line naming the module and the single file",
    ["rimag_web.wasm", "rimag.html"].filter((name) => !line.text.includes(name)),
    [],
  );
  await page.close();
}

// The folder from a host as an installed app: installable, then offline.
async function offlineAppCase(check, browser) {
  const host = await serveFolder(siteFolder);
  const { page } = await openPage(browser, host.url);
  const session = await page.createCDPSession();
  const manifest = await session.send("Page.getAppManifest");
  check.equal("the manifest parses", manifest.errors, []);
  const parsed = JSON.parse(manifest.data);
  check.equal("the app has the window's name", parsed.name, await page.title());
  check.equal(
    "…and its icon at 192 and 512 px",
    parsed.icons.map((icon) => icon.sizes),
    ["192x192", "512x512"],
  );
  await page.evaluate(async () => {
    await navigator.serviceWorker.ready;
    if (!navigator.serviceWorker.controller) {
      await new Promise((resolve) =>
        navigator.serviceWorker.addEventListener("controllerchange", resolve, { once: true }),
      );
    }
  });
  const { installabilityErrors } = await session.send("Page.getInstallabilityErrors");
  check.equal("the install criteria are met", installabilityErrors, []);

  await host.close();
  await page.setOfflineMode(true);
  await page.reload();
  await page.waitForSelector("html[data-ready]", { timeout: 20000 });
  const testCase = cases[2];
  for (const [option, text] of Object.entries(testCase.inputs)) {
    const id = { v1: "Text1", v2: "Text6" }[option];
    await page.$eval(`#${id}`, (box, typed) => (box.value = typed), text);
  }
  await page.click("#Command1");
  check.equal(
    "offline, with the host gone: the page loads and calculates",
    await boxTexts(page),
    expectedBoxes(rimagCli, testCase),
  );
  await page.close();
}

runChecks(async (check) => {
  const host = await serveFolder(siteFolder);
  const browser = await launchBrowser(browserName);
  try {
    await iconCase(check, browser, pageFile, "the single file");
    await iconCase(check, browser, host.url, "the folder from a host");
    await folderAsFileCase(check, browser);
    // Install criteria and offline emulation are Chromium's own protocol.
    if (browserName === "chromium") await offlineAppCase(check, browser);
  } finally {
    await browser.close();
    await host.close();
  }
});
