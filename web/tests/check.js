// A small runner for the page's tests: named cases, each failure with what was expected and
// what was found, and the closing count.
"use strict";
const util = require("util");

class Check {
  constructor() {
    this.failures = [];
    this.passed = 0;
  }
  // Records `name` as passed when `actual` deep-equals `expected`.
  equal(name, actual, expected) {
    if (util.isDeepStrictEqual(actual, expected)) {
      this.passed += 1;
    } else {
      this.failures.push(name);
      console.error(
        `FAIL ${name}\n  expected: ${util.inspect(expected)}\n  found:    ${util.inspect(actual)}`,
      );
    }
  }
  // Prints the count and sets the exit status.
  finish() {
    console.log(`${this.passed} passed, ${this.failures.length} failed`);
    process.exitCode = this.failures.length === 0 ? 0 : 1;
  }
}

// Runs `body(check)`, then prints the count; an exception fails the test with its stack.
function runChecks(body) {
  const check = new Check();
  body(check).then(
    () => check.finish(),
    (error) => {
      console.error(error);
      process.exitCode = 1;
    },
  );
}

module.exports = { Check, runChecks };
