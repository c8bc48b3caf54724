/*
 * Builds the text of each usage error as a return value; nothing here prints or keeps state.
 * UnexpectedArgumentsMessage chooses between three builders: a catalogue given without batch, an
 * unknown option, or arguments simply not expected. SingleDashLongOptionMessage instead scans the
 * whole command line itself and hands its first match to the same unknown-option builder, so both
 * routes word the error alike. Text from the command line is quoted or escaped before it joins a
 * message, which keeps the error on one line, and HelpPointer ends every message.
 */
#include "cli/usage_errors.h"

#include <algorithm>
#include <optional>

#include "calc/escaped_text.h"
#include "cli/nearest_name.h"

namespace rimag::cli {

namespace {

constexpr std::string_view kBatchCommand = "batch";

// The line after every usage error: where the options are listed.
std::string HelpPointer(bool in_batch) {
  return std::string("See ") + (in_batch ? "rimag-cli batch" : "rimag-cli") +
         " --help for the options.\n";
}

// A lone "-" is no option, which lets it reach LooksLikeACatalogue as standard input.
bool IsOption(std::string_view argument) {
  return argument.size() > 1 && argument.front() == '-';
}

// An argument as a shell takes it back: as given when it holds only characters no shell
// treats specially, else quoted (and escaped, as every text in a message is).
std::string ShownArgument(std::string_view argument) {
  // An empty argument must be quoted, or it would vanish from the suggested command. The cast
  // matters where char is signed: without it the bytes of "é" would be negative and fail the 0x80
  // test.
  const bool plain = !argument.empty() && std::all_of(argument.begin(), argument.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x80 || (byte >= '0' && byte <= '9') || (byte >= 'a' && byte <= 'z') ||
           (byte >= 'A' && byte <= 'Z') ||
           std::string_view("._/:=,+@%-").find(c) != std::string_view::npos;
  });
  // The comparison catches what the byte test lets through: U+009B is the bytes C2 9B, both at
  // least 0x80, yet it is a control character and has to be escaped.
  return plain && EscapeControlCharacters(argument) == argument ? std::string(argument)
                                                                : QuoteText(argument, kWholeText);
}

// "--on-eror" of "--on-eror=mark".
std::string_view OptionName(std::string_view argument) {
  // Without a '=', find gives npos and substr returns the whole argument. The result is a view
  // into the argument, so it must not outlive it.
  return argument.substr(0, argument.find('='));
}

// The option of `options` that `name` was most likely meant to be: with one dash, the long
// option it spells before any other near it ("-bv2" is --bv2, not --v2).
std::optional<std::string> MeantOption(std::string_view name,
                                       std::span<const std::string> options) {
  if (name.size() > 2 && name[0] == '-' && name[1] != '-') {
    const std::string long_name = "-" + std::string(name);
    if (std::find(options.begin(), options.end(), long_name) != options.end()) return long_name;
  }
  return NearestName(name, options);
}

std::string UnknownOptionMessage(const UsageContext& context, std::string_view argument) {
  const std::string_view name = OptionName(argument);
  // Only an exact batch name counts here; a misspelt one stays "unknown option" and gets its batch
  // suggestion below.
  const bool batchs_own =
      !context.in_batch && std::find(context.batch_options.begin(), context.batch_options.end(),
                                     name) != context.batch_options.end();
  std::string message = batchs_own
                            ? "rimag-cli: " + QuoteText(name, kWholeText) + " is an option of batch"
                            : "rimag-cli: unknown option " + QuoteText(name, kWholeText);
  // The command's own options come first, so "--fromat" given to one pair suggests --format before
  // batch's names are tried.
  if (const std::optional<std::string> meant = MeantOption(name, context.options)) {
    message += "; did you mean " + *meant + "?";
  } else if (!context.in_batch) {
    if (const std::optional<std::string> batch_option = NearestName(name, context.batch_options)) {
      message += "; did you mean rimag-cli batch " + *batch_option + "?";
    }
  }
  return message + '\n' + HelpPointer(context.in_batch);
}

bool NearBatch(std::string_view argument) {
  const std::string batch(kBatchCommand);
  return NearestName(argument, std::span(&batch, 1)).has_value();
}

// Takes the whole command line, not just the unexpected part, so options already accepted, as in
// "--v1 1 stars.csv", are repeated too. The help named is batch's, since that is the command
// suggested.
std::string CatalogueMessage(std::string_view catalogue, std::span<const std::string> arguments) {
  // "rimag-cli bacth stars.csv" is given back as "rimag-cli batch stars.csv".
  if (!arguments.empty() && NearBatch(arguments.front())) arguments = arguments.subspan(1);
  std::string suggestion = "rimag-cli batch";
  for (const std::string& argument : arguments) suggestion += ' ' + ShownArgument(argument);
  return "rimag-cli: " + QuoteText(catalogue, kWholeText) +
         " is not an option; to run over a catalogue: " + suggestion + '\n' + HelpPointer(true);
}

std::string NotExpectedMessage(const UsageContext& context,
                               std::span<const std::string> unexpected) {
  std::string message =
      std::string("rimag-cli: ") + (unexpected.size() > 1 ? "the arguments" : "the argument");
  for (const std::string& argument : unexpected) message += ' ' + QuoteText(argument, kWholeText);
  message += unexpected.size() > 1 ? " were" : " was";
  message += " not expected";
  // With several arguments there is no single word to correct, so the hint is left out.
  if (!context.in_batch && unexpected.size() == 1 && NearBatch(unexpected.front())) {
    message += "; did you mean batch?";
  }
  return message + '\n' + HelpPointer(context.in_batch);
}

bool IsAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

std::optional<std::string> SingleDashLongOptionMessage(std::span<const std::string> arguments,
                                                       std::span<const std::string> options,
                                                       std::span<const std::string> batch_options) {
  bool in_batch = false;
  for (const std::string& argument : arguments) {
    if (argument == "--") break;  // the rest are names, whatever they start with
    if (!in_batch && argument == kBatchCommand) {
      in_batch = true;
      continue;
    }
    const std::string_view name = OptionName(argument);
    // Passes over "-x" and "-x=1" (both named "-x"), "--name", and "-3", which may be a negative
    // value.
    if (name.size() < 3 || name[0] != '-' || !IsAsciiLetter(name[1])) continue;
    const UsageContext context{.in_batch = in_batch,
                               .options = in_batch ? batch_options : options,
                               .batch_options = batch_options};
    const std::optional<std::string> meant = MeantOption(name, context.options);
    // The options also hold short names such as "-o"; when the nearest is one of those, the
    // argument is left alone.
    if (meant && meant->starts_with("--")) return UnknownOptionMessage(context, argument);
  }
  return std::nullopt;
}

bool LooksLikeACatalogue(std::string_view argument) {
  if (argument == "-") return true;
  // With no slash, npos + 1 wraps to 0 and the whole name is kept; "data/a.csv" gives 4 + 1 = 5,
  // hence "a.csv".
  std::string_view name =
      argument.substr(std::min(argument.find_last_of("/\\") + 1, argument.size()));
  if (name.ends_with(".gz")) name.remove_suffix(3);
  const std::size_t dot = name.rfind('.');
  // Refuses a name without a dot, one like ".csv" with nothing before it, and one ending in a dot.
  // "stars.gz" is refused too, being "stars" by now.
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return false;
  const std::string_view extension = name.substr(dot + 1);
  // Letters only, so that a number such as "10.5" is not taken for a file.
  return extension.size() <= 8 && std::all_of(extension.begin(), extension.end(), [](char c) {
           return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
         });
}

std::string UnexpectedArgumentsMessage(const UsageContext& context,
                                       std::span<const std::string> unexpected,
                                       std::span<const std::string> arguments) {
  if (!context.in_batch) {
    // A catalogue given without batch comes first: the options after it are batch's too.
    const auto catalogue =
        std::find_if(unexpected.begin(), unexpected.end(), [](const std::string& argument) {
          // The option test keeps "--output=x.csv" from passing as a catalogue because of its
          // ending.
          return !IsOption(argument) && LooksLikeACatalogue(argument);
        });
    if (catalogue != unexpected.end()) return CatalogueMessage(*catalogue, arguments);
  }
  // An unknown option is named alone: what follows it may be only its value.
  const auto option = std::find_if(unexpected.begin(), unexpected.end(),
                                   [](const std::string& argument) { return IsOption(argument); });
  if (option != unexpected.end()) return UnknownOptionMessage(context, *option);
  return NotExpectedMessage(context, unexpected);
}

// The reason is escaped but not quoted, being a sentence rather than an argument; a line feed
// inside it shows as \n.
std::string UsageErrorMessage(const UsageContext& context, std::string_view reason) {
  return "rimag-cli: " + EscapeControlCharacters(reason) + '\n' + HelpPointer(context.in_batch);
}

}  // namespace rimag::cli
