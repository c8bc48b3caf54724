// What rimag-cli says about a command line it cannot use: one line that names the argument and,
// where one is near, what was most likely meant, then where the options are listed.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace rimag::cli {

// The command a usage error is about and the names it knows.
struct UsageContext {
  bool in_batch = false;                       // rimag-cli batch, else the one pair
  std::span<const std::string> options;        // its options: "--on-error", "-o", ...
  std::span<const std::string> batch_options;  // batch's, for a batch option given to one pair
};

// The message for the arguments the command did not take, `unexpected` in the order given;
// `arguments` is the whole command line after the program's name, repeated in a suggestion.
std::string UnexpectedArgumentsMessage(const UsageContext& context,
                                       std::span<const std::string> unexpected,
                                       std::span<const std::string> arguments);

// The message for any other usage error, whose reason is `reason`.
std::string UsageErrorMessage(const UsageContext& context, std::string_view reason);

// The message for the first of `arguments` (the command line after the program's name) that has
// one dash but reads as a long option of the command it is given to, exactly or within a slip
// ("-on-error=mark", "-quiet", "-jobs"), or nothing. CLI11 would read it as short options with
// their value glued on: "-on-error=mark" as -o with the value "n-error=mark", a file of that
// name. An argument of one dash and one letter, or a dash before a digit, is not one.
std::optional<std::string> SingleDashLongOptionMessage(std::span<const std::string> arguments,
                                                       std::span<const std::string> options,
                                                       std::span<const std::string> batch_options);

// Whether an argument given to the one pair looks like a catalogue meant for batch: "-"
// (standard input), or a name ending in an extension of letters (".csv", ".fits.gz").
bool LooksLikeACatalogue(std::string_view argument);

}  // namespace rimag::cli
