// Writes the browser page from the window's own tables:
//   rimag_web_page --style CSS --script JS (--inline-module JS | --module-src NAME) --out HTML
// The controls stand at the window's places (15 twips to a CSS pixel) in tab-index order, with
// the window's control names as ids and the screen-reader names as labels; the help and failure
// dialogs carry the window's texts. With --inline-module the compiled calculation is put into the
// page, which is then one file that needs nothing else; with --module-src the page loads it from
// beside itself, for a static host.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>

#include "calc/field_names.h"
#include "ui/form1_layout.h"
#include "ui/help_text.h"
#include "ui/twips.h"

namespace {

using rimag::ui::ControlKind;
using rimag::ui::ControlSpec;
using rimag::ui::TwipsToPixels;

// `text` as HTML character data or a double-quoted attribute value.
std::string Escaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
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

std::string Place(int left, int top, int width, int height) {
  return "left:" + std::to_string(TwipsToPixels(left)) + "px;top:" +
         std::to_string(TwipsToPixels(top)) + "px;width:" + std::to_string(TwipsToPixels(width)) +
         "px;height:" + std::to_string(TwipsToPixels(height)) + "px";
}

// "Star 1 V", "合成等級 R": what the window's screen-reader name of a box says.
std::string BoxName(int field) {
  const rimag::FieldDescription description = rimag::DescribeField(field);
  return std::string(description.column) + " " + std::string(description.row);
}

std::string ControlElement(const ControlSpec& control) {
  const std::string id = Escaped(control.name);
  const std::string place =
      Place(control.left, control.top, control.width, control.height);
  switch (control.kind) {
    case ControlKind::kTextBox: {
      const std::string name = Escaped(BoxName(control.field));
      return "<input type=\"text\" id=\"" + id + "\" style=\"" + place + "\" value=\"" +
             Escaped(control.caption) + "\" aria-label=\"" + name + "\" title=\"" + name +
             "\" autocomplete=\"off\" spellcheck=\"false\">";
    }
    case ControlKind::kPushButton:
      return "<button type=\"button\" id=\"" + id + "\" style=\"" + place + "\">" +
             Escaped(control.caption) + "</button>";
    case ControlKind::kLabel:
      break;
  }
  if (control.name == "Label10") {
    // Two lines; the second is the full reference where it fits the label, else the journal
    // reference alone (the page's script decides once the font is known).
    return "<div class=\"label\" id=\"" + id + "\" style=\"" + place + "\" title=\"" +
           Escaped(rimag::ui::kLabel10FirstLine) + "&#10;" +
           Escaped(rimag::ui::kLabel10Reference) + "\">" +
           Escaped(rimag::ui::kLabel10FirstLine) + "<br><span data-full=\"" +
           Escaped(rimag::ui::kLabel10Reference) + "\" data-short=\"" +
           Escaped(rimag::ui::kLabel10ShortReference) + "\">" +
           Escaped(rimag::ui::kLabel10Reference) + "</span></div>";
  }
  return "<div class=\"label\" id=\"" + id + "\" style=\"" + place + "\">" +
         Escaped(control.caption) + "</div>";
}

std::string LineElement(const rimag::ui::LineSpec& line) {
  // Every rule of the window is horizontal: one CSS pixel high, from x1 to x2.
  return "<div class=\"rule\" aria-hidden=\"true\" style=\"left:" +
         std::to_string(TwipsToPixels(line.x1)) + "px;top:" +
         std::to_string(TwipsToPixels(line.y1)) + "px;width:" +
         std::to_string(TwipsToPixels(line.x2 - line.x1)) + "px\"></div>";
}

// The help message with its carriage returns as line breaks, as the window shows it.
std::string HelpLines() {
  std::string shown;
  for (const char c : rimag::ui::HelpMessageText()) shown += (c == '\r') ? '\n' : c;
  return Escaped(shown);
}

std::string Dialog(std::string_view id, std::string_view title, std::string_view icon,
                   const std::string& body) {
  const std::string name(id);
  return "<dialog id=\"" + name + "\" aria-labelledby=\"" + name + "Title\" aria-describedby=\"" +
         name + "Text\"><div class=\"title\" id=\"" + name + "Title\">" + Escaped(title) +
         "</div><div class=\"body\">" + std::string(icon) + "<p class=\"text\" id=\"" + name +
         "Text\">" + body + "</p></div><div class=\"buttons\"><button type=\"button\" id=\"" +
         name + "Ok\">OK</button></div></dialog>";
}

bool ReadFile(const std::string& path, std::string& contents) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  contents.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

struct Options {
  std::string style;
  std::string script;
  std::string inline_module;
  std::string module_src;
  std::string out;
};

bool ParseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string_view name = argv[i];
    std::string* value = name == "--style"           ? &options.style
                         : name == "--script"        ? &options.script
                         : name == "--inline-module" ? &options.inline_module
                         : name == "--module-src"    ? &options.module_src
                         : name == "--out"           ? &options.out
                                                     : nullptr;
    if (value == nullptr) return false;
    *value = argv[i + 1];
  }
  return argc % 2 == 1 && !options.style.empty() && !options.script.empty() &&
         !options.out.empty() && options.inline_module.empty() != options.module_src.empty();
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) {
    std::cerr << "usage: rimag_web_page --style CSS --script JS "
                 "(--inline-module JS | --module-src NAME) --out HTML\n";
    return 2;
  }
  std::string style, script, module;
  for (const auto& [path, contents] :
       {std::pair{&options.style, &style}, std::pair{&options.script, &script},
        std::pair{&options.inline_module, &module}}) {
    if (path->empty()) continue;
    if (!ReadFile(*path, *contents)) {
      std::cerr << "rimag_web_page: cannot read " << *path << "\n";
      return 1;
    }
  }

  // Nothing is fetched but, for the folder form, the module beside the page; the inlined module
  // is compiled from the page's own bytes (its loader reads them as a data: URL, no request).
  const std::string policy =
      options.module_src.empty()
          ? "default-src 'none'; script-src 'unsafe-inline' 'wasm-unsafe-eval'; connect-src data:; "
            "style-src 'unsafe-inline'"
          : "default-src 'none'; script-src 'self' 'unsafe-inline' 'wasm-unsafe-eval'; "
            "connect-src 'self'; style-src 'unsafe-inline'";

  std::ostringstream page;
  page << "<!DOCTYPE html>\n<html lang=\"ja\">\n<head>\n<meta charset=\"utf-8\">\n"
       << "<meta http-equiv=\"Content-Security-Policy\" content=\"" << policy << "\">\n"
       << "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
       << "<meta name=\"referrer\" content=\"no-referrer\">\n"
       << "<title>" << Escaped(rimag::ui::kWindowCaption) << "</title>\n"
       << "<style>\n" << style << "</style>\n</head>\n<body>\n"
       << "<h1 class=\"caption\" style=\"width:" << TwipsToPixels(rimag::ui::kClientWidthTwips)
       << "px\">" << Escaped(rimag::ui::kWindowCaption) << "</h1>\n"
       << "<main id=\"Form1\" aria-label=\"" << Escaped(rimag::ui::kWindowCaption)
       << "\" style=\"width:" << TwipsToPixels(rimag::ui::kClientWidthTwips)
       << "px;height:" << TwipsToPixels(rimag::ui::kClientHeightTwips) << "px\">\n";
  for (const auto& line : rimag::ui::kForm1Lines) page << LineElement(line) << "\n";
  for (const ControlSpec& control : rimag::ui::kForm1Controls) {
    page << ControlElement(control) << "\n";
  }
  page << "</main>\n"
       << Dialog("HelpMessage", rimag::ui::kHelpTitleText, "", HelpLines()) << "\n"
       << Dialog("FailureMessage", rimag::ui::kWindowCaption,
                 "<span class=\"critical\" aria-hidden=\"true\">&#x2715;</span>", "")
       << "\n";
  if (options.module_src.empty()) {
    page << "<script>\n" << ScriptSafe(module) << "\n</script>\n";
  } else {
    page << "<script src=\"" << Escaped(options.module_src) << "\"></script>\n";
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
