// The folder form's service worker: it keeps every file of the folder, so that the installed
// app opens and calculates with the network off. scripts/build-web writes the folder's file
// names and a version over their contents in place of the two marks below; a new build is a
// new worker, which fetches the new files and drops the old ones.
"use strict";
const files = /* @FILES@ */ [];
const cacheName = "rimag-/* @VERSION@ */";

self.addEventListener("install", (event) => {
  event.waitUntil(
    caches
      .open(cacheName)
      .then((cache) => cache.addAll(["./", ...files]))
      .then(() => self.skipWaiting()),
  );
});

self.addEventListener("activate", (event) => {
  event.waitUntil(
    caches
      .keys()
      .then((names) => Promise.all(names.filter((name) => name !== cacheName).map((name) => caches.delete(name))))
      .then(() => self.clients.claim()),
  );
});

// The kept file where there is one, else the network: the page reads nothing but its own files.
self.addEventListener("fetch", (event) => {
  if (event.request.method !== "GET") return;
  event.respondWith(
    caches
      .open(cacheName)
      .then((cache) => cache.match(event.request, { ignoreSearch: true }))
      .then((kept) => kept || fetch(event.request)),
  );
});
