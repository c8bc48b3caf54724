// The window's behaviour in the page: Tab and Shift+Tab in the window's order, the Calculate
// and Help buttons, the failure message, the keyboard a phone shows, the layout that fits the
// screen and the text. The calculation itself is the compiled module, which keeps the 25 texts
// while it runs; the page keeps nothing once it is closed.
"use strict";
(() => {
  const root = document.documentElement;
  const form = document.getElementById("Form1");
  const boxes = Array.from({ length: 25 }, (_, i) => document.getElementById("Text" + (i + 1)));
  const help = document.getElementById("HelpMessage");
  const failure = document.getElementById("FailureMessage");
  const status = document.getElementById("Status");
  // The page lists the controls in reading order; the boxes and buttons take the focus in the
  // window's Tab order, which the page carries.
  const cycle = form.dataset.tabOrder.split(" ").map((id) => document.getElementById(id));

  // The window's Tab cycle: Tab and Shift+Tab go through the window's order, wrapping from its
  // last control to its first and back, instead of leaving the page; from outside the window
  // (after a click on the page around it) Tab enters at the first control, Shift+Tab at the
  // last. An open message box keeps the focus itself.
  document.addEventListener("keydown", (event) => {
    if (event.key !== "Tab" || event.altKey || event.ctrlKey || event.metaKey) return;
    if (document.querySelector("dialog[open]")) return;
    const at = cycle.indexOf(document.activeElement);
    const last = cycle.length - 1;
    event.preventDefault();
    const next =
      at < 0
        ? cycle[event.shiftKey ? last : 0]
        : cycle[(at + (event.shiftKey ? last : 1)) % cycle.length];
    next.focus();
    if (next.select) next.select();
  });

  // The keyboard a phone shows for a box: digits, the decimal point and a minus sign, since V
  // and B-V can be negative. Android's keyboards and most others show that for "decimal".
  // iOS and iPadOS show a pad without a minus for "decimal" and "numeric" alike, so there the
  // box asks for the standard keyboard, whose number layer has all three.
  const appleTouch =
    /iPhone|iPad|iPod/.test(navigator.userAgent) ||
    (/Macintosh/.test(navigator.userAgent) && navigator.maxTouchPoints > 1);
  if (appleTouch) for (const box of boxes) box.inputMode = "text";

  // While an input method composes in a box, the box shows text that is not yet typed: the
  // calculation reads what the box held before, until the composition is committed.
  const beforeComposition = new Map();
  for (const box of boxes) {
    box.addEventListener("compositionstart", () => beforeComposition.set(box, box.value));
    box.addEventListener("compositionend", () => beforeComposition.delete(box));
  }
  const typedText = (box) => (beforeComposition.has(box) ? beforeComposition.get(box) : box.value);

  // A modal message box: OK, Enter or Esc closes it, and the focus goes back where it was.
  let focusBefore = null;
  const show = (dialog) => {
    focusBefore = document.activeElement;
    dialog.showModal();
    dialog.querySelector("button").focus();
  };
  for (const dialog of [help, failure]) {
    const ok = dialog.querySelector("button");
    ok.addEventListener("click", () => dialog.close());
    // OK is the box's only control: Tab keeps the focus there rather than leaving the page.
    dialog.addEventListener("keydown", (event) => {
      if (event.key !== "Tab") return;
      event.preventDefault();
      ok.focus();
    });
    dialog.addEventListener("close", () => {
      if (focusBefore && focusBefore.focus) focusBefore.focus();
      focusBefore = null;
    });
  }

  // The module compiles once the page is there; a click on 計算 before that runs when it is
  // ready, so no click is lost. Where it cannot load (the folder form opened as a file), the
  // page says so above the window.
  let api = null;
  const pending = [];
  const loadFailed = () => {
    document.getElementById("LoadFailure").hidden = false;
    root.dataset.loadFailed = "";
  };
  const moduleReady =
    typeof createRimagModule === "function" ? createRimagModule() : Promise.reject();
  moduleReady.then((module) => {
    api = {
      setText: module.setText,
      text: module.text,
      calculate: module.cwrap("rimag_calculate", "number", []),
      failureMessage: module.cwrap("rimag_failure_message", "string", []),
    };
    // Ready to compute: marked for tests and for the time from navigation to here.
    root.dataset.ready = "";
    performance.mark("rimag-ready");
    pending.splice(0).forEach((run) => run());
  }, loadFailed);

  // What a screen reader announces after Calculate. The no-break space at the end alternates,
  // so that the same words after a second Calculate are a change that is announced again.
  let announcements = 0;
  const announce = (text) => {
    announcements += 1;
    status.textContent = text + (announcements % 2 ? "" : "\u00a0");
  };

  // 計算: the 25 texts into the module, Calculate, and every text back into its box; a box is
  // written only where the calculation changed its text, so an unchanged box keeps its caret
  // and an input method's composition in it goes on. When the
  // calculation stops, the boxes written before keep their new texts, and the message says why.
  const calculate = () => {
    boxes.forEach((box, i) => api.setText(i + 1, typedText(box)));
    const failed = api.calculate() !== 0;
    let changed = 0;
    boxes.forEach((box, i) => {
      const text = api.text(i + 1);
      if (text !== typedText(box)) {
        beforeComposition.delete(box);
        box.value = text;
        changed += 1;
      }
    });
    if (failed) {
      status.textContent = "";
      document.getElementById("FailureMessageText").textContent = api.failureMessage();
      show(failure);
    } else {
      announce(`Calculated: ${changed === 1 ? "1 box" : changed + " boxes"} changed.`);
    }
  };
  document.getElementById("Command1").addEventListener("click", () => {
    if (api) calculate();
    else pending.push(calculate);
  });
  document.getElementById("Command2").addEventListener("click", () => show(help));

  // The window's layout takes the window's font rule: the largest size, from 12 px down, at
  // which every caption fits its box, and Label10's second line is the full reference where it
  // fits, else the journal reference. Where no size fits, the browser is enlarging the text
  // (a minimum font size, say): the page then takes the narrow layout, which wraps and grows.
  // The narrow layout, on a narrow screen, shows the full reference.
  const label10Reference = document.querySelector("#Label10 span");
  const fits = (element) =>
    element.scrollWidth <= element.clientWidth && element.scrollHeight <= element.clientHeight;
  const captions = Array.from(form.querySelectorAll(".label, button"));
  const narrowScreen = matchMedia(form.dataset.narrowMedia);
  const arrange = () => {
    label10Reference.textContent = label10Reference.dataset.full;
    if (narrowScreen.matches || root.classList.contains("reflow")) return;
    label10Reference.textContent = label10Reference.dataset.short;
    let fitted = false;
    for (let size = 12; size > 7 && !fitted; size -= 0.5) {
      form.style.setProperty("--fit-font-size", size + "px");
      fitted = captions.every(fits);
    }
    if (!fitted) {
      form.style.removeProperty("--fit-font-size");
      root.classList.add("reflow");
      label10Reference.textContent = label10Reference.dataset.full;
      return;
    }
    label10Reference.textContent = label10Reference.dataset.full;
    if (!fits(label10Reference.parentElement)) {
      label10Reference.textContent = label10Reference.dataset.short;
    }
  };
  arrange();
  narrowScreen.addEventListener("change", arrange);
  if (document.fonts) document.fonts.ready.then(arrange);

  // The folder form on a web host is an app that works offline: its service worker keeps the
  // page and its module. Not from a file, where there is no service worker.
  const serviceWorker = root.dataset.serviceWorker;
  if (serviceWorker && "serviceWorker" in navigator && location.protocol !== "file:") {
    navigator.serviceWorker.register(serviceWorker).catch(() => {});
  }

  // The focus starts in Text1 with the caret after its text, as in the window.
  boxes[0].focus();
  boxes[0].setSelectionRange(boxes[0].value.length, boxes[0].value.length);
})();
