// The page's module run over a pair catalogue row by row, written in rimag-cli batch's columns.
"use strict";

// Runs `csv` (plain cells, no quotes, LF) through the module that `createModule` makes, in the
// columns of `plan` (catalogue_columns' output). Self-contained, so that a browser can run it
// as it stands: every row is reset, its inputs set, Calculate run, and the input cells written
// with the result texts after them.
async function runCatalogue(csv, plan, createModule) {
  const module = await (createModule || globalThis.createRimagModule)();
  const reset = module.cwrap("rimag_reset", null, []);
  const { setText, text } = module;
  const calculate = module.cwrap("rimag_calculate", "number", []);
  const failureMessage = module.cwrap("rimag_failure_message", "string", []);
  const lines = csv.split("\n");
  lines.pop();
  const out = [lines[0] + "," + plan.results.map(([name]) => name).join(",")];
  for (let row = 1; row < lines.length; ++row) {
    const cells = lines[row].split(",");
    reset();
    for (const [field, column] of plan.inputs) setText(field, cells[column]);
    if (calculate() !== 0) throw new Error(`line ${row + 1}: ${failureMessage()}`);
    out.push(lines[row] + "," + plan.results.map(([, field]) => text(field)).join(","));
  }
  return out.join("\n") + "\n";
}

// "none", or how many lines of `found` and `expected` differ and the first of them, for a
// failure message.
function firstDifference(found, expected) {
  const a = found.split("\n"),
    b = expected.split("\n");
  let count = 0,
    first = "";
  for (let line = 0; line < Math.max(a.length, b.length); ++line) {
    if (a[line] === b[line]) continue;
    if (count++ === 0) first = `line ${line + 1}:\n  expected: ${b[line]}\n  found:    ${a[line]}`;
  }
  return count === 0 ? "none" : `${count} lines differ, the first ${first}`;
}

module.exports = { runCatalogue, firstDifference };
