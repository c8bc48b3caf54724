// Writes the browser page from the window's own tables:
//   rimag_web_page --style CSS --narrow-style CSS --script JS
//                  (--inline-module JS | --module-src NAME --app-folder FOLDER) --out HTML
// The controls carry the window's control names as ids and its tooltips as their names, and
// stand in the order a reader meets them; the script keeps the window's Tab order. Their
// places are two layouts from the window's table (web/page_layout.h): the window's own, and a
// narrow one for phones, chosen by a media query on the width, or by the script when the
// browser enlarges the text past what the window's boxes hold. The help and failure dialogs
// carry the window's texts. With --inline-module the compiled calculation is put into the
// page, which is then one file that needs nothing else; with --module-src the page loads it
// from beside itself, for a static host, and --app-folder receives the manifest and icons that
// make that folder an installable app (web/app_files.h).
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>

#include "calc/field_names.h"
#include "ui/form1_layout.h"
#include "ui/help_text.h"
#include "web/app_files.h"
#include "web/base64.h"
#include "web/icon_png.h"
#include "web/page_layout.h"

namespace {

using rimag::ui::ControlKind;
using rimag::ui::ControlRole;
using rimag::ui::ControlSpec;
using rimag::ui::kForm1Controls;

// `text` as HTML character data or a double-quoted attribute value.
std::string Escaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// `text` inside a <script> element: only "</script" could end the element early, and outside a
// string or regular expression it cannot occur in a script.
std::string ScriptSafe(std::string_view text) {
  std::string out(text);
  for (std::size_t at = out.find("</script"); at != std::string::npos;
       at = out.find("</script", at + 2)) {
    out.replace(at, 2, "<\\/");
  }
  return out;
}

// "Star 1 V", "合成等級 R": what the window's screen-reader name of a box says.
std::string BoxName(int field) {
  const rimag::FieldDescription description = rimag::DescribeField(field);
  return std::string(description.column) + " " + std::string(description.row);
}

// Every box takes any text, as in the window; the keyboard it asks a phone for is chosen by
// the page's script for each platform (web/page.js), and nothing is corrected or completed.
std::string ControlElement(const ControlSpec& control) {
  const std::string id = Escaped(control.name);
  switch (control.kind) {
    case ControlKind::kTextBox:
      // The name is the window's tooltip, and the tooltip alone: a reader says it once.
      return "<input type=\"text\" id=\"" + id + "\" value=\"" + Escaped(control.caption) +
             "\" title=\"" + Escaped(BoxName(control.field)) +
             "\" inputmode=\"decimal\" autocomplete=\"off\" autocapitalize=\"off\" "
             "autocorrect=\"off\" spellcheck=\"false\">";
    case ControlKind::kPushButton:
      return "<button type=\"button\" id=\"" + id + "\">" + Escaped(control.caption) + "</button>";
    case ControlKind::kLabel:
      break;
  }
  if (control.role == ControlRole::kReferenceCaption) {
    // Two lines; the second is the full reference where it fits the label, else the journal
    // reference alone (the page's script decides once the font is known).
    return "<div class=\"label\" id=\"" + id + "\" title=\"" +
           Escaped(rimag::ui::kLabel10FirstLine) + "&#10;" + Escaped(rimag::ui::kLabel10Reference) +
           "\">" + Escaped(rimag::ui::kLabel10FirstLine) + "<br><span data-full=\"" +
           Escaped(rimag::ui::kLabel10Reference) + "\" data-short=\"" +
           Escaped(rimag::ui::kLabel10ShortReference) + "\">" +
           Escaped(rimag::ui::kLabel10Reference) + "</span></div>";
  }
  return "<div class=\"label\" id=\"" + id + "\">" + Escaped(control.caption) + "</div>";
}

// The ids of the controls that take the focus, in the window's Tab order (the table's).
std::string TabOrder() {
  std::string order;
  for (const ControlSpec& control : kForm1Controls) {
    if (control.kind == ControlKind::kLabel) continue;
    if (!order.empty()) order += ' ';
    order += control.name;
  }
  return order;
}

// The help message with its carriage returns as line breaks, as the window shows it.
std::string HelpLines() {
  std::string shown;
  for (const char c : rimag::ui::HelpMessageText()) shown += (c == '\r') ? '\n' : c;
  return Escaped(shown);
}

// A dialog with its title and message; `role` overrides the dialog's own (an alert dialog, read
// at once) or is empty.
std::string Dialog(std::string_view id, std::string_view role, std::string_view title,
                   std::string_view icon, const std::string& body) {
  const std::string name(id);
  const std::string role_attribute = role.empty() ? "" : " role=\"" + std::string(role) + "\"";
  return "<dialog id=\"" + name + "\"" + role_attribute + " aria-labelledby=\"" + name +
         "Title\" aria-describedby=\"" + name + "Text\"><div class=\"title\" id=\"" + name +
         "Title\">" + Escaped(title) + "</div><div class=\"body\">" + std::string(icon) +
         "<p class=\"text\" id=\"" + name + "Text\">" + body +
         "</p></div><div class=\"buttons\"><button type=\"button\" id=\"" + name +
         "Ok\">OK</button></div></dialog>";
}

// The page's style: the common rules, the window's layout, and the narrow layout twice, under
// its media query and under the class the script sets when the browser enlarges the text.
std::string Style(const std::string& common, const std::string& narrow) {
  const std::string narrow_rules = narrow + rimag::web::NarrowLayoutStyle();
  return common + rimag::web::WideLayoutStyle() + "@media " + rimag::web::NarrowMediaQuery() +
         " {\n" + narrow_rules + "}\nhtml.reflow {\n" + narrow_rules + "}\n";
}

// What the page says when its module cannot be loaded: for the folder opened as a file, why.
std::string LoadFailureLine(bool folder_form) {
  return folder_form
             ? "The calculation did not load: a browser refuses this page, opened as a file, "
               "the module beside it (rimag_web.wasm). Open rimag.html, the page in one file, "
               "or serve this folder from a web host."
             : "The calculation did not load: this browser cannot run its WebAssembly module.";
}

bool ReadFile(const std::string& path, std::string& contents) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  contents.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

struct Options {
  std::string style;
  std::string narrow_style;
  std::string script;
  std::string inline_module;
  std::string module_src;
  std::string app_folder;
  std::string out;
};

bool ParseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string_view name = argv[i];
    std::string* value = name == "--style"           ? &options.style
                         : name == "--narrow-style"  ? &options.narrow_style
                         : name == "--script"        ? &options.script
                         : name == "--inline-module" ? &options.inline_module
                         : name == "--module-src"    ? &options.module_src
                         : name == "--app-folder"    ? &options.app_folder
                         : name == "--out"           ? &options.out
                                                     : nullptr;
    if (value == nullptr) return false;
    *value = argv[i + 1];
  }
  return argc % 2 == 1 && !options.style.empty() && !options.narrow_style.empty() &&
         !options.script.empty() && !options.out.empty() &&
         options.inline_module.empty() != options.module_src.empty() &&
         options.module_src.empty() == options.app_folder.empty();
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) {
    std::cerr << "usage: rimag_web_page --style CSS --narrow-style CSS --script JS "
                 "(--inline-module JS | --module-src NAME --app-folder FOLDER) --out HTML\n";
    return 2;
  }
  std::string style, narrow_style, script, module;
  for (const auto& [path, contents] :
       {std::pair{&options.style, &style}, std::pair{&options.narrow_style, &narrow_style},
        std::pair{&options.script, &script}, std::pair{&options.inline_module, &module}}) {
    if (path->empty()) continue;
    if (!ReadFile(*path, *contents)) {
      std::cerr << "rimag_web_page: cannot read " << *path << "\n";
      return 1;
    }
  }
  const bool folder_form = !options.module_src.empty();
  if (folder_form && !rimag::web::WriteAppFiles(options.app_folder)) {
    std::cerr << "rimag_web_page: cannot write the app's files into " << options.app_folder << "\n";
    return 1;
  }

  // Nothing is fetched but, for the folder form, the module beside the page and the app's
  // manifest, icons and service worker; the inlined module is compiled from the page's own
  // bytes (its loader reads them as a data: URL, no request), and the page's icon is inline.
  const std::string policy =
      folder_form
          ? "default-src 'none'; script-src 'self' 'unsafe-inline' 'wasm-unsafe-eval'; "
            "connect-src 'self'; style-src 'unsafe-inline'; img-src 'self' data:; "
            "manifest-src 'self'; worker-src 'self'"
          : "default-src 'none'; script-src 'unsafe-inline' 'wasm-unsafe-eval'; connect-src data:; "
            "style-src 'unsafe-inline'; img-src data:";

  std::ostringstream page;
  page << "<!DOCTYPE html>\n<html lang=\"ja\""
       << (folder_form
               ? " data-service-worker=\"" + std::string(rimag::web::kServiceWorkerName) + "\""
               : "")
       << ">\n<head>\n<meta charset=\"utf-8\">\n"
       << "<meta http-equiv=\"Content-Security-Policy\" content=\"" << policy << "\">\n"
       << "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
       << "<meta name=\"referrer\" content=\"no-referrer\">\n"
       << "<title>" << Escaped(rimag::ui::kWindowCaption) << "</title>\n"
       << "<link rel=\"icon\" type=\"image/png\" sizes=\"32x32\" href=\"data:image/png;base64,"
       << rimag::web::Base64(rimag::web::IconPng(1)) << "\">\n";
  if (folder_form) page << rimag::web::AppLinks();
  page << "<style>\n"
       << Style(style, narrow_style) << "</style>\n</head>\n<body>\n"
       << "<h1 class=\"caption\">" << Escaped(rimag::ui::kWindowCaption) << "</h1>\n"
       << "<p id=\"LoadFailure\" class=\"load-failure\" role=\"alert\" hidden>"
       << Escaped(LoadFailureLine(folder_form)) << "</p>\n"
       << "<main id=\"Form1\" aria-label=\"" << Escaped(rimag::ui::kWindowCaption)
       << "\" data-tab-order=\"" << TabOrder() << "\" data-narrow-media=\""
       << Escaped(rimag::web::NarrowMediaQuery()) << "\">\n";
  for (std::size_t i = 0; i < rimag::ui::kForm1Lines.size(); ++i) {
    page << "<div class=\"rule\" id=\"" << rimag::web::RuleId(i)
         << "\" aria-hidden=\"true\"></div>\n";
  }
  for (const std::size_t index : rimag::web::ReadingOrder()) {
    page << ControlElement(kForm1Controls[index]) << "\n";
  }
  page << "</main>\n"
       << "<p id=\"Status\" class=\"status\" role=\"status\"></p>\n"
       << Dialog("HelpMessage", "", rimag::ui::kHelpTitleText, "", HelpLines()) << "\n"
       << Dialog("FailureMessage", "alertdialog", rimag::ui::kWindowCaption,
                 "<span class=\"critical\" aria-hidden=\"true\">&#x2715;</span>", "")
       << "\n";
  if (folder_form) {
    page << "<script src=\"" << Escaped(options.module_src) << "\"></script>\n";
  } else {
    page << "<script>\n" << ScriptSafe(module) << "\n</script>\n";
  }
  page << "<script>\n" << ScriptSafe(script) << "</script>\n</body>\n</html>\n";

  std::ofstream out(options.out, std::ios::binary);
  out << page.str();
  out.close();
  if (!out) {
    std::cerr << "rimag_web_page: cannot write " << options.out << "\n";
    return 1;
  }
  return 0;
}
