// A static host for the folder form of the page, on 127.0.0.1 at a port the system picks: the
// files of one folder, each with its media type (a module must come as application/wasm).
"use strict";
const fs = require("fs");
const http = require("http");
const path = require("path");

const mediaTypes = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript",
  ".wasm": "application/wasm",
};

// Resolves to { url, close } once the host listens.
function serveFolder(folder) {
  const server = http.createServer((request, response) => {
    const name =
      path.basename(decodeURIComponent(new URL(request.url, "http://host").pathname)) ||
      "index.html";
    const file = path.join(folder, name);
    fs.readFile(file, (error, contents) => {
      if (error) {
        response.writeHead(404).end();
        return;
      }
      response.writeHead(200, {
        "Content-Type": mediaTypes[path.extname(name)] || "application/octet-stream",
      });
      response.end(contents);
    });
  });
  return new Promise((resolve) => {
    server.listen(0, "127.0.0.1", () =>
      resolve({
        url: `http://127.0.0.1:${server.address().port}/`,
        close: () => new Promise((done) => server.close(done)),
      }),
    );
  });
}

module.exports = { serveFolder };
