// A generated pair catalogue and the page's module run over it row by row, written in rimag-cli
// batch's columns.
"use strict";

// `rows` pairs, the same on every run: two thirds on rounding ties of the combined column (a star
// whose V has four decimals ending in 5, with a star 23 to 70 magnitudes fainter, as the first or
// the second star), the rest everyday pairs; B is given for some stars and left to B-V for
// others.
function generateCatalogue(rows) {
  let state = 20261219;
  const random = () => {
    state = (Math.imul(state, 1103515245) + 12345) >>> 0;
    return state / 4294967296;
  };
  const between = (low, high) => low + (high - low) * random();
  const lines = ["name,V1,B1,B-V1,V2,B2,B-V2"];
  for (let row = 0; row < rows; ++row) {
    let stars;
    if (row % 3 !== 2) {
      const bright = (Math.floor(between(-2, 30) * 1000) / 1000 + 0.0005).toFixed(4);
      const faint = (Number(bright) + between(23, 70)).toFixed(2);
      const colour = between(-0.3, 1.8).toFixed(2);
      const brightStar =
        row % 4 < 2 ? [bright, "", "0"] : [bright, (Number(bright) + 0.5).toFixed(4), ""];
      const faintStar = [faint, "", colour];
      stars = row % 2 === 0 ? [...brightStar, ...faintStar] : [...faintStar, ...brightStar];
    } else {
      const v1 = between(6, 14),
        v2 = between(6, 14);
      const bv1 = between(-0.3, 1.8),
        bv2 = between(-0.3, 1.8);
      stars = [v1.toFixed(2), "", bv1.toFixed(2), v2.toFixed(2), (v2 + bv2).toFixed(2), ""];
    }
    lines.push([`pair ${row + 1}`, ...stars].join(","));
  }
  return lines.join("\n") + "\n";
}

// Runs `csv` (plain cells, no quotes, LF) through the module that `createModule` makes, in the
// columns of `plan` (catalogue_columns' output). Self-contained, so that a browser can run it
// as it stands: every row is reset, its inputs set, Calculate run, and the input cells written
// with the result texts after them.
async function runCatalogue(csv, plan, createModule) {
  const module = await (createModule || globalThis.createRimagModule)();
  const reset = module.cwrap("rimag_reset", null, []);
  const setText = module.cwrap("rimag_set_text", null, ["number", "string"]);
  const text = module.cwrap("rimag_text", "string", ["number"]);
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

module.exports = { generateCatalogue, runCatalogue, firstDifference };
