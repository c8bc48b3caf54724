// The window's behaviour in the page: Tab and Shift+Tab in the window's order, the Calculate
// and Help buttons, the failure message. The calculation itself is the compiled module, which
// keeps the 25 texts while it runs; the page keeps nothing once it is closed.
"use strict";
(() => {
  const form = document.getElementById("Form1");
  const boxes = Array.from({ length: 25 }, (_, i) => document.getElementById("Text" + (i + 1)));
  const help = document.getElementById("HelpMessage");
  const failure = document.getElementById("FailureMessage");
  // The page lists the controls in tab-index order; only boxes and buttons take the focus.
  const cycle = Array.from(form.querySelectorAll("input, button"));

  // The window's Tab cycle wraps from its last control to its first, and Shift+Tab from the
  // first to the last, instead of leaving the page.
  form.addEventListener("keydown", (event) => {
    if (event.key !== "Tab" || event.altKey || event.ctrlKey || event.metaKey) return;
    const at = cycle.indexOf(document.activeElement);
    const last = cycle.length - 1;
    let next = -1;
    if (event.shiftKey && at === 0) next = last;
    if (!event.shiftKey && at === last) next = 0;
    if (next < 0) return;
    event.preventDefault();
    cycle[next].focus();
    if (cycle[next].select) cycle[next].select();
  });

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
  // ready, so no click is lost.
  let api = null;
  const pending = [];
  createRimagModule().then((module) => {
    api = {
      setText: module.setText,
      text: module.text,
      calculate: module.cwrap("rimag_calculate", "number", []),
      failureMessage: module.cwrap("rimag_failure_message", "string", []),
    };
    // Ready to compute: marked for tests and for the time from navigation to here.
    document.documentElement.dataset.ready = "";
    performance.mark("rimag-ready");
    pending.splice(0).forEach((run) => run());
  });

  // 計算: the 25 texts into the module, Calculate, and every text back into its box; a box is
  // written only where the calculation changed its text, so an unchanged box keeps its caret
  // and an input method's composition in it goes on. When the
  // calculation stops, the boxes written before keep their new texts, and the message says why.
  const calculate = () => {
    boxes.forEach((box, i) => api.setText(i + 1, typedText(box)));
    const failed = api.calculate() !== 0;
    boxes.forEach((box, i) => {
      const text = api.text(i + 1);
      if (text !== typedText(box)) {
        beforeComposition.delete(box);
        box.value = text;
      }
    });
    if (failed) {
      document.getElementById("FailureMessageText").textContent = api.failureMessage();
      show(failure);
    }
  };
  document.getElementById("Command1").addEventListener("click", () => {
    if (api) calculate();
    else pending.push(calculate);
  });
  document.getElementById("Command2").addEventListener("click", () => show(help));

  // The window's font rule: the largest size, from 12 px down, at which every caption fits its
  // box. Label10's second line is the full reference where it fits, else the journal reference.
  const label10Reference = document.querySelector("#Label10 span");
  const fits = (element) =>
    element.scrollWidth <= element.clientWidth && element.scrollHeight <= element.clientHeight;
  const captions = Array.from(form.querySelectorAll(".label, button"));
  const fitFont = () => {
    label10Reference.textContent = label10Reference.dataset.short;
    for (let size = 12; size > 7; size -= 0.5) {
      form.style.fontSize = size + "px";
      if (captions.every(fits)) break;
    }
    label10Reference.textContent = label10Reference.dataset.full;
    if (!fits(label10Reference.parentElement)) {
      label10Reference.textContent = label10Reference.dataset.short;
    }
  };
  fitFont();
  if (document.fonts) document.fonts.ready.then(fitFont);
  // The focus starts in Text1 with the caret after its text, as in the window.
  boxes[0].focus();
  boxes[0].setSelectionRange(boxes[0].value.length, boxes[0].value.length);
})();
