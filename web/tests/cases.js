// The cases the page's tests type, and what rimag-cli says their boxes must show.
"use strict";
const { execFileSync } = require("child_process");

// rimag-cli's options for the six inputs, and the boxes they are.
const inputBoxes = {
  v1: "Text1",
  b1: "Text2",
  bv1: "Text3",
  v2: "Text6",
  b2: "Text7",
  bv2: "Text8",
};

// The window's bands, from its description: each caption with its boxes of star 1, star 2 and
// the pair, which the narrow layout puts on one row, left to right, and a reader meets in
// that order.
const bands = [
  ["Label1", "Text1", "Text6", "Text11"],
  ["Label2", "Text2", "Text7", "Text12"],
  ["Label3", "Text3", "Text8"],
  ["Label4", "Text4", "Text9", "Text13"],
  ["Label5", "Text5", "Text10", "Text14"],
  ["Label13", "Text20", "Text21", "Text22"],
  ["Label11", "Text17", "Text18", "Text19"],
  ["Label15", "Text23", "Text24", "Text25"],
  ["Label9", "Text15", "Text16"],
];

// Each case types its inputs into a fresh page and presses 計算. `shows` is a box's text known
// apart from rimag-cli; `failure` lists what the failure dialog must say, and Enter closes it,
// or OK where `closedByOk`; `commandLine` is what rimag-cli is given where it cannot take the
// typed text; `typedBefore` is typed into a box beforehand, which a failure that
// stops before that box must leave as it is.
const cases = [
  { name: "B completed from B-V", inputs: { v1: "10.5", bv1: "0.3" } },
  { name: "a given B recomputes B-V", inputs: { v1: "10.5", b1: "10.8", v2: "9.95", b2: "10.57" } },
  // The correctly rounded combined V, whatever the platform's own pow and log would give.
  {
    name: "a pair on a rounding tie",
    inputs: { v1: "73.76", v2: "20.1425" },
    shows: { Text11: "20.143" },
  },
  { name: "fullwidth digits and U+2212", inputs: { v1: "１０．５", bv1: "０．３", v2: "−1.46" } },
  { name: "blanks around the numbers", inputs: { v1: " 12.5", b1: "13 ", v2: "　9" } },
  {
    name: "no logarithm: the star passes' boxes kept",
    inputs: { v1: "1000", v2: "1000" },
    typedBefore: { Text25: "typed" },
    failure: ["The calculation stopped: no logarithm", "Text11 (合成等級, V)"],
  },
  {
    name: "a text that is no number",
    inputs: { v1: "10", b1: "12,3" },
    failure: ["The calculation stopped: not a number", "Text2 (Star 1, B)", '"12,3"'],
    closedByOk: true,
  },
  // Pasted, since no key types U+0000; a command line cannot hold it either, so rimag-cli is
  // given a text that stops at the same box for the same reason, and the box keeps the paste.
  {
    name: "a pasted NUL is no number",
    inputs: { v1: "\u00009.5", v2: "5" },
    commandLine: { v1: "x9.5", v2: "5" },
    failure: ["The calculation stopped: not a number", "Text1 (Star 1, V)", '"\\x009.5"'],
  },
  {
    name: "an overflow in star 2's pass",
    inputs: { v1: "10", v2: "1e308" },
    failure: ["The calculation stopped: overflow", "Text18 (Star 2, Ic B-V=V-Ic)"],
  },
];

// What the screenshots in docs/ show typed: a pair on a rounding tie, B given for star 2.
const screenshotInputs = { v1: "73.76", bv1: "0.62", v2: "20.1425", b2: "20.9" };

// The 25 fields as `rimag-cli --format fields` prints them for `inputs` (option: text).
function cliFields(rimagCli, inputs) {
  const args = [];
  for (const [option, text] of Object.entries(inputs)) args.push(`--${option}=${text}`);
  args.push("--format", "fields");
  let output;
  try {
    output = execFileSync(rimagCli, args, {
      encoding: "utf8",
      stdio: ["ignore", "pipe", "ignore"],
    });
  } catch (failed) {
    output = failed.stdout; // a failure still prints the fields as they stand
  }
  return output.trimEnd().split("\n");
}


// The 25 boxes a case must leave: rimag-cli's fields, where each box keeps what was typed into
// it beforehand or where rimag-cli was given another text.
function expectedBoxes(rimagCli, testCase) {
  const kept = { ...testCase.typedBefore };
  for (const [option, text] of Object.entries(testCase.commandLine || {})) {
    if (text !== testCase.inputs[option]) kept[inputBoxes[option]] = testCase.inputs[option];
  }
  return cliFields(rimagCli, testCase.commandLine || testCase.inputs).map((line) => {
    const id = line.slice(0, line.indexOf("="));
    return id in kept ? `${id}=${kept[id]}` : line;
  });
}

// The page's 25 boxes as rimag-cli's fields lines, Text1 first.
const boxTexts = (page) =>
  page.$$eval("#Form1 input", (boxes) =>
    boxes
      .map((box) => box.id + "=" + box.value)
      .sort((a, b) => parseInt(a.slice(4), 10) - parseInt(b.slice(4), 10)),
  );
// The id of the open dialog, or null.
const openDialog = (page) =>
  page.evaluate(() => {
    const open = document.querySelector("dialog[open]");
    return open ? open.id : null;
  });


module.exports = {
  inputBoxes,
  bands,
  cases,
  screenshotInputs,
  cliFields,
  expectedBoxes,
  boxTexts,
  openDialog,
};
