#include "web/app_files.h"

#include <fstream>

#include "ui/form1_layout.h"
#include "web/icon_png.h"

namespace rimag::web {

namespace {

// The window's icon at 6 and 16 times its size: the sizes phones ask an app's manifest for.
struct AppIcon {
  std::string_view name;
  int scale;
  std::string_view sizes;
};
constexpr AppIcon kAppIcons[] = {{"icon-192.png", 6, "192x192"}, {"icon-512.png", 16, "512x512"}};

// The window's title bar colour, as the app's.
constexpr std::string_view kThemeColour = "#dfe6f0";

// The names are the desktop entry's (app/io.github.rimag.Rimag.desktop): the window's caption,
// short enough for a home screen too.
std::string Manifest() {
  std::string icons;
  for (const AppIcon& icon : kAppIcons) {
    if (!icons.empty()) icons += ",\n";
    icons += "    {\"src\": \"" + std::string(icon.name) + "\", \"sizes\": \"" +
             std::string(icon.sizes) + "\", \"type\": \"image/png\", \"purpose\": \"any\"}";
  }
  const std::string name(ui::kWindowCaption);
  return "{\n  \"name\": \"" + name + "\",\n  \"short_name\": \"" + name +
         "\",\n  \"description\": \"R, I, Ic, Rc and U magnitudes and the combined magnitude of "
         "two stars\",\n  \"lang\": \"ja\",\n  \"id\": \"./\",\n  \"start_url\": \"./\",\n"
         "  \"scope\": \"./\",\n  \"display\": \"standalone\",\n  \"background_color\": "
         "\"#e8e8e8\",\n  \"theme_color\": \"" +
         std::string(kThemeColour) + "\",\n  \"icons\": [\n" + icons + "\n  ]\n}\n";
}

bool WriteFile(const std::string& path, const std::string& contents) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << contents;
  out.close();
  return static_cast<bool>(out);
}

}  // namespace

bool WriteAppFiles(const std::string& folder) {
  bool written = WriteFile(folder + "/manifest.webmanifest", Manifest());
  for (const AppIcon& icon : kAppIcons) {
    written = WriteFile(folder + "/" + std::string(icon.name), IconPng(icon.scale)) && written;
  }
  return written;
}

std::string AppLinks() {
  return "<link rel=\"manifest\" href=\"manifest.webmanifest\">\n"
         "<link rel=\"apple-touch-icon\" href=\"" +
         std::string(kAppIcons[0].name) + "\">\n<meta name=\"theme-color\" content=\"" +
         std::string(kThemeColour) + "\">\n";
}

}  // namespace rimag::web
