/*
 * Turns a command line into either one calculation over a fresh field store or a batch run. RunCli
 * registers the options with CLI11, which writes the parsed texts into local variables and
 * batch_options, so these have to outlive the parse. The arguments are then adjusted, checked for
 * long options written with one dash, reversed and parsed; help, version and usage faults return
 * from the handlers. With batch parsed, the remaining texts are converted and RunBatchCommand
 * gives the status. Otherwise the given texts go into the store, which is calculated and printed
 * even after a run-time failure.
 */
#include "cli/run_cli.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "batch/batch_command.h"
#include "calc/calculate.h"
#include "calc/escaped_text.h"
#include "calc/field_map.h"
#include "calc/field_names.h"
#include "calc/field_store.h"
#include "calc/run_time_failure.h"
#include "cli/field_formats.h"
#include "cli/usage_errors.h"
#include "tables/table_format.h"

namespace rimag::cli {

namespace {

// The short form of the rules: one line per option. The manual page, rimag-cli(1), is the full
// reference; each option's paragraph there starts with the line given here, and
// tools/check-man-page compares them.
constexpr const char* kDescription =
    "rimag-cli: R and I magnitudes, Ic, Rc, U and the combined magnitude of two stars.\n"
    "Each option sets the text of one input field; fields not named keep their initial texts.\n"
    "\n"
    "Example pair: rimag-cli --v1 10.5 --bv1 0.3 --v2 9.95 --b2 10.57\n"
    "A whole catalogue: rimag-cli batch stars.csv -o results.csv (see rimag-cli batch --help)";

// The status numbers are written out here rather than taken from the kExit constants, so a change
// to either has to be made in both.
constexpr const char* kFooter =
    "\nExit status: 0 done, 1 the calculation failed, 2 a usage error or unwritable output.\n"
    "The full reference: man rimag-cli";

struct InputOption {
  const char* name;
  int field;
};

// The order here is the order in which the options are registered. The message in RunCli that
// refuses these options beside batch spells the names out again, so a new entry has to be added
// there too.
constexpr InputOption kInputOptions[] = {
    {"--v1", kStar1.v}, {"--b1", kStar1.b}, {"--bv1", kStar1.b_minus_v},
    {"--v2", kStar2.v}, {"--b2", kStar2.b}, {"--bv2", kStar2.b_minus_v},
};

// "Star 1 V (Text1)": what the option sets.
std::string OptionHelp(int field) {
  const FieldDescription description = DescribeField(field);
  return std::string(description.column) + " " + std::string(description.row) + " (Text" +
         std::to_string(field) + ")";
}

// One line, both in the list of subcommands and at the head of batch --help.
constexpr const char* kBatchDescription =
    "Run the calculation over every row of a catalogue (CSV, TSV, ECSV, VOTable or FITS)";

constexpr const char* kBatchFooter =
    "\nEvery input column is written, then the result columns.\n"
    "Example: rimag-cli batch pairs.csv -o results.csv --on-error=mark\n"
    "\n"
    "Exit status: 0 done, 1 stopped at a bad row, 2 a usage error, an input or header that\n"
    "cannot be used, an output that cannot be written or memory run out, 3 rows were skipped\n"
    "or marked.\n"
    "The full reference (columns, formats, bad rows, the output file): man rimag-cli";

// The count given to `option` (when absent, `count` stays), or false with a one-line message
// when it is no whole number from 0 to kMaxCountOption.
constexpr int kMaxCountOption = 2147483646;
// The text has to be consumed whole: "12x" stops before the x and is refused, as are an empty
// text, a leading plus sign or blank, and a number too large for long long. The upper bound keeps
// the final cast within int. On failure count is left as it was.
bool CountOption(const CLI::App& command, const char* option, const std::string& text, int& count,
                 std::ostream& err) {
  if (command.count(option) == 0) return true;
  long long value = -1;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec != std::errc() || result.ptr != text.data() + text.size() || value < 0 ||
      value > kMaxCountOption) {
    err << "rimag-cli batch: " << option << ' ' << QuoteText(text, kWholeText)
        << " is not a count: give a whole number from 0 to " << kMaxCountOption << "\n";
    return false;
  }
  count = static_cast<int>(value);
  return true;
}

// "--on-error", "-o": every name of every option of `command`, positional arguments left out.
std::vector<std::string> OptionNames(const CLI::App& command) {
  // CLI11 hands out the names without their dashes, so they are put back here. A positional
  // argument such as INPUT has neither long nor short names and so adds nothing.
  std::vector<std::string> names;
  for (const CLI::Option* option : command.get_options()) {
    for (const std::string& name : option->get_lnames()) names.push_back("--" + name);
    for (const std::string& name : option->get_snames()) names.push_back("-" + name);
  }
  return names;
}

}  // namespace

int RunCli(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  CLI::App app(kDescription, "rimag-cli");
  app.footer(kFooter);
  // Wide enough for the longest name and type, "--from csv|tsv|ecsv|votable|fits", so that
  // each option is one line: its names, two blanks at least, its description.
  app.get_formatter()->column_width(36);
  app.set_help_flag("-h,--help", "Print the options and exit");
  // RIMAG_VERSION has to be a string literal, because it is joined to the text before it at
  // compile time.
  app.set_version_flag("--version", "rimag-cli " RIMAG_VERSION, "Print the version and exit");

  // One single-pair option during the parse: the field it sets, the text CLI11 writes, and the
  // option itself, asked later whether it was given. The pointer is not owned; it belongs to app.
  struct Input {
    int field;
    std::string text;
    CLI::Option* option = nullptr;
  };
  std::vector<Input> inputs;
  // CLI11 keeps a reference to each input.text, so the vector must not reallocate while options
  // are being added. Reserving the full number up front keeps those references valid.
  inputs.reserve(std::size(kInputOptions));
  for (const InputOption& option : kInputOptions) {
    Input& input = inputs.emplace_back(Input{option.field, {}});
    input.option =
        app.add_option(option.name, input.text, OptionHelp(option.field))->type_name("TEXT");
  }
  std::string format_name = "grid";
  // Serves both the check during the parse and the lookup before printing, so a name that passes
  // the check, like the default grid, is sure to be found by at(). The check holds it by
  // reference.
  const std::map<std::string, FieldFormat> kFormats{
      {"grid", FieldFormat::kGrid}, {"fields", FieldFormat::kFields}, {"json", FieldFormat::kJson}};
  app.add_option("--format", format_name,
                 "How the 25 fields are printed: grid (the default), fields or json")
      ->type_name("grid|fields|json")
      ->check([&kFormats](const std::string& name) {
        return kFormats.contains(name) ? std::string() : "must be grid, fields or json";
      });

  // Some options write straight into this struct. Those that need a conversion, such as
  // --on-error, --from and --hdu, go into local strings first and are moved over once the parse
  // has succeeded.
  BatchOptions batch_options;
  // The subcommand is not required: a command line without it is a single calculation.
  CLI::App* batch = app.add_subcommand("batch", kBatchDescription);
  batch->set_help_flag("-h,--help", "Print the options of batch and exit");
  batch->set_version_flag("--version", "rimag-cli " RIMAG_VERSION, "Print the version and exit");
  batch->footer(kBatchFooter);
  batch->add_option("INPUT", batch_options.input, "The catalogue; standard input when absent or -")
      ->type_name("FILE");
  batch
      ->add_option("-o,--output", batch_options.output,
                   "Write to FILE, replaced only when the run completes; standard output when "
                   "absent or -")
      ->type_name("FILE");
  std::string on_error = "stop";
  batch
      ->add_option("--on-error", on_error,
                   "What a bad row does: stop (the default) ends the run, skip leaves it out, "
                   "mark writes it with its message")
      ->type_name("stop|skip|mark")
      ->check([](const std::string& mode) {
        return mode == "stop" || mode == "skip" || mode == "mark"
                   ? std::string()
                   : std::string("must be stop, skip or mark");
      });
  std::vector<std::string> column_mappings;
  batch
      ->add_option("--column", column_mappings,
                   "The input field FIELD (V, B, B-V; V1, B1, B-V1, V2, B2, B-V2) is read from "
                   "the column COLUMN; an empty COLUMN or none: the catalogue has no column "
                   "for it")
      ->type_name("FIELD=COLUMN")
      ->check([](const std::string& mapping) {
        // Only the first equals sign counts, and a field name has to stand before it: "V=" passes
        // with an empty column, "=Vmag" does not.
        const auto equals = mapping.find('=');
        return equals != std::string::npos && equals > 0
                   ? std::string()
                   : std::string("must be FIELD=COLUMN, e.g. V=Vmag_best");
      });
  batch
      ->add_option("--results-prefix", batch_options.results_prefix,
                   "Put TEXT before the names of the columns added (R, I, ..., error), for "
                   "an input that has a column of one of their names")
      ->type_name("TEXT");
  std::string from;
  batch
      ->add_option("--from", from,
                   "The input's format; without it told from the content, else from the name, "
                   "else CSV")
      ->type_name("csv|tsv|ecsv|votable|fits")
      ->check([](const std::string& name) {
        // The same function later converts the name, so the check and the conversion accept the
        // same names.
        return TableFormatNamed(name) ? std::string()
                                      : std::string("must be csv, tsv, ecsv, votable or fits");
      });
  std::string to;
  batch
      ->add_option("--to", to,
                   "The output's format; without it the format -o's name ends in, else CSV")
      ->type_name("csv|tsv|ecsv|votable|fits")
      ->check([](const std::string& name) {
        return TableFormatNamed(name) ? std::string()
                                      : std::string("must be csv, tsv, ecsv, votable or fits");
      });
  // Read as texts and numbered after parsing: CLI11's own fault for a number too large for
  // its type is the whole help without the command's name.
  std::string hdu;
  std::string table;
  batch
      ->add_option("--hdu", hdu,
                   "FITS: the extension to read, the primary array being 0; the first "
                   "table, binary or ASCII, when absent")
      ->type_name("N");
  batch
      ->add_option("--table", table,
                   "VOTable: the TABLE to read, counted from 0; the first when absent")
      ->type_name("N");
  batch->add_flag("--empty-as-initial", batch_options.empty_as_initial,
                  "An empty, null or NaN input cell is the empty text, as the window reads an "
                  "empty box");
  std::string delimiter;
  batch
      ->add_option("--delimiter", delimiter,
                   "CSV: the character between cells; without it ';' when the header line has "
                   "';' and no ',', else ','")
      ->type_name("CHAR")
      ->check([](const std::string& text) {
        // The size is in bytes, so a character outside ASCII, which takes two or more in UTF-8, is
        // refused. This is what lets the code after the parse take delimiter[0] as the whole
        // character.
        return text.size() == 1 && text != "\"" && text != "\n" && text != "\r"
                   ? std::string()
                   : std::string("must be one character, not a quote or a line end");
      });
  batch->add_flag("--decimal-comma", batch_options.decimal_comma,
                  "CSV: numbers are written 9,10 (the default with ';' between cells)");
  batch->add_flag("--plain-csv", batch_options.plain_csv,
                  "CSV output with commas, decimal points and LF, whatever the input's form");
  batch
      ->add_option("--jobs", batch_options.jobs,
                   "The threads that compute the rows, the processors available by default; 1 "
                   "computes them as they are read")
      ->type_name("N")
      ->check(CLI::Range(1, 1024));
  batch->add_flag("-q,--quiet", batch_options.quiet,
                  "No progress line, and bad rows are counted by kind, not listed");

  // CLI11 reads "--b1=" as "--b1" and takes the next argument as its value; an empty text
  // after the equals sign is passed on as an argument of its own.
  std::vector<std::string> arguments;
  for (int k = 1; k < argc; ++k) {
    const std::string_view argument = argv[k];
    // Only a sole equals sign at the very end is split off: "--b1=" becomes "--b1" and an empty
    // text, while "--column=V=" has an earlier one and is passed on whole.
    if (argument.starts_with("--") && argument.ends_with('=') &&
        argument.find('=') == argument.size() - 1) {
      arguments.emplace_back(argument.substr(0, argument.size() - 1));
      arguments.emplace_back();
    } else {
      arguments.emplace_back(argument);
    }
  }
  // This has to come before the parse, since CLI11 would read "-on-error" after batch as -o with
  // the value "n-error". It also needs every option registered, as the names are collected from
  // app and batch, and the arguments still in the order given.
  if (const std::optional<std::string> message =
          SingleDashLongOptionMessage(arguments, OptionNames(app), OptionNames(*batch))) {
    err << *message;
    return kExitCannotRun;
  }
  std::reverse(arguments.begin(), arguments.end());  // CLI11 takes them last first

  try {
    app.parse(arguments);
  } catch (const CLI::Success& help_or_version) {
    // CLI::Success derives from CLI::ParseError, so its handler has to stand first, or help and
    // version would be reported as usage errors. The text goes to out and the status is 0.
    return app.exit(help_or_version, out, err);
  } catch (const CLI::ParseError& error) {
    const std::vector<std::string> top_options = OptionNames(app);
    const std::vector<std::string> batch_option_names = OptionNames(*batch);
    // A fault after the word batch finds batch already marked as parsed, so the message is built
    // with that command's options; a fault before it gets the top-level ones.
    const UsageContext context{.in_batch = batch->parsed(),
                               .options = batch->parsed() ? batch_option_names : top_options,
                               .batch_options = batch_option_names};
    if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) {
      // In the order given (CLI11 was handed the arguments last first).
      const std::vector<std::string> unexpected = app.remaining(true);
      // The program name is left out. The minimum keeps the range valid when argc is 0, where argv
      // + 1 would lie past argv + argc.
      const std::vector<std::string> given(argv + std::min(argc, 1), argv + argc);
      err << UnexpectedArgumentsMessage(context, unexpected, given);
    } else {
      err << UsageErrorMessage(context, error.what());
    }
    return kExitCannotRun;
  }

  if (batch->parsed()) {
    // Options placed before the word batch belong to app and parse without a fault, so they are
    // refused here. The count is asked rather than format_name, which reads "grid" both by default
    // and when typed.
    bool single_pair_options = app.count("--format") > 0;
    for (const Input& input : inputs) single_pair_options |= input.option->count() > 0;
    if (single_pair_options) {
      err << "rimag-cli: --v1, --b1, --bv1, --v2, --b2, --bv2 and --format are for one pair, "
             "not for batch\n";
      return kExitCannotRun;
    }
    // The check on --on-error has let through only stop, skip and mark, so whatever is neither
    // skip nor mark is stop.
    batch_options.on_error = on_error == "skip"   ? OnError::kSkip
                             : on_error == "mark" ? OnError::kMark
                                                  : OnError::kStop;
    // The first bad count ends the run, so at most one of the two messages is printed.
    if (!CountOption(*batch, "--hdu", hdu, batch_options.hdu, err) ||
        !CountOption(*batch, "--table", table, batch_options.table, err)) {
      return kExitCannotRun;
    }
    if (!from.empty()) batch_options.from = TableFormatNamed(from);
    if (!to.empty()) batch_options.to = TableFormatNamed(to);
    if (!delimiter.empty()) batch_options.delimiter = delimiter[0];
    for (const std::string& mapping : column_mappings) {
      // The check has made sure of an equals sign. "V=Vmag" splits at 1 into "V" and "Vmag"; "V="
      // gives an empty column name, which stands for a column the catalogue does not have.
      const auto equals = mapping.find('=');
      batch_options.columns.push_back({mapping.substr(0, equals), mapping.substr(equals + 1)});
    }
    return RunBatchCommand(batch_options, err);
  }

  MemoryFieldStore store;
  for (const Input& input : inputs) {
    // Whether the option was given decides, not whether its text is empty: "--b1=" sets the field
    // to the empty text, while leaving --b1 out keeps the initial text.
    if (input.option->count() > 0) store.SetText(input.field, input.text);
  }
  int status = kExitSuccess;
  // A run-time failure does not end the run here: the fields are still printed below, with
  // whatever was written before the failure, and only the status records it.
  try {
    CalculateInMemory(store);
  } catch (const RunTimeFailure& failure) {
    err << "rimag-cli: " << DescribeFailure(failure)
        << "; the fields written before it keep their new values\n";
    status = kExitRunTimeFailure;
  }
  PrintFieldsAs(kFormats.at(format_name), store, out);
  // A result that never reached its reader is a failure, whatever the calculation gave.
  errno = 0;
  // Buffered output may meet its error only now, so the stream is tested after the flush. If an
  // earlier write had already failed, the flush does nothing, errno stays 0 and the message gives
  // no reason.
  out.flush();
  if (!out) {
    err << "rimag-cli: the output cannot be written"
        << (errno != 0 ? std::string(": ") + std::strerror(errno) : std::string()) << '\n';
    // This replaces a status of kExitRunTimeFailure set above.
    return kExitCannotRun;
  }
  return status;
}

}  // namespace rimag::cli
