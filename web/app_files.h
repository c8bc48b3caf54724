// What makes the folder form of the page an app that a phone installs and runs offline: the web
// app manifest with the window's names and icon, and the icons it names. The service worker
// that keeps the folder's files for offline use is web/service_worker.js, which
// scripts/build-web completes with the folder's file list.
#pragma once

#include <string>
#include <string_view>

namespace rimag::web {

inline constexpr std::string_view kServiceWorkerName = "service_worker.js";

// Writes manifest.webmanifest, icon-192.png and icon-512.png into `folder`; false when one
// cannot be written.
[[nodiscard]] bool WriteAppFiles(const std::string& folder);

// The page's links to the manifest and to the home-screen icon.
std::string AppLinks();

}  // namespace rimag::web
