#include "cli/run_cli.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "calc/calculate.h"
#include "calc/escaped_text.h"
#include "calc/field_map.h"
#include "calc/field_names.h"
#include "calc/field_store.h"
#include "calc/run_time_failure.h"
#include "cli/batch/batch_command.h"
#include "cli/batch/batch_layout.h"
#include "cli/batch/table_format.h"
#include "cli/field_formats.h"

namespace rimag::cli {

namespace {

constexpr const char* kDescription =
    "rimag-cli: R and I magnitudes, Ic, Rc, U and the combined magnitude of two stars.\n"
    "\n"
    "Each option sets the text of one input field exactly as given; fields not named keep their\n"
    "initial texts (V and B-V \"0\", B empty). A B that reads as zero is missing and is completed\n"
    "from V and B-V; a B that is given replaces B-V with B - V.\n"
    "\n"
    "Example pair: rimag-cli --v1 10.5 --bv1 0.3 --v2 9.95 --b2 10.57\n"
    "Negative values: --bv1=-0.2 or --bv1 -0.2\n"
    "A whole catalogue: rimag-cli batch stars.csv -o results.csv (see rimag-cli batch --help)";

constexpr const char* kFooter =
    "\nExit status: 0 done, 1 the calculation failed (the message names the field; the fields\n"
    "are still printed as they stood when it stopped), 2 a usage error or the output could not\n"
    "be written.\n"
    "\n"
    "In grid and fields output a text's control characters (U+0080 to U+009F included) are\n"
    "written as \\n, \\r, \\t or \\xNN (one per byte) and a backslash as \\\\, so that no text\n"
    "can make a line of its own; every message escapes the texts it quotes the same way.";

struct InputOption {
  const char* name;
  int field;
};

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

std::string JoinNames(CatalogueKind kind) {
  std::string joined;
  for (const std::string_view name : ResultColumnNames(kind)) {
    if (!joined.empty()) joined += ", ";
    joined += name;
  }
  return joined;
}

std::string BatchDescription() {
  return "Runs the calculation over every row of a catalogue and writes every input column "
         "unchanged, then the result columns. The catalogue is CSV (RFC 4180, a header row, "
         "comma separated, LF, CRLF or CR, a UTF-8 byte-order mark ignored), TSV (VizieR's "
         "form too), ECSV, VOTable (TABLEDATA, BINARY, BINARY2) or a FITS binary table, any of "
         "them gzipped, told from its content or name (or --from); the output is CSV unless "
         "--to says otherwise.\n\n"
         "Input columns, by header name (case-insensitive, blanks ignored):\n"
         "  single stars: V (or Vmag), B (or Bmag), B-V (or BV)\n"
         "  pairs:        V1, B1, B-V1 (or BV1), V2, B2, B-V2 (or BV2); also Vmag1, Vmag_1, "
         "Bmag1, Bmag_1, B-V_1 and the same for 2\n"
         "then, for single stars, by UCD (phot.mag;em.opt.V, phot.mag;em.opt.B, "
         "phot.color;em.opt.B;em.opt.V; never an error such as e_Vmag); --column wins over "
         "both. Pairs need V1 and V2. A missing B or B-V column keeps that field's initial text "
         "(with a warning).\n\n"
         "An empty, null or NaN V is a bad row (\"V is empty\"), and so are a star's B and B-V "
         "both empty (\"no colour\"); an empty B with B-V given is completed. "
         "--empty-as-initial reads them as the window reads an empty box.\n\n"
         "A bad row is reported with its line: a cell that is no number, a result out of range, "
         "a row of another width than the header, a quote inside a cell that does not start "
         "with one or text after a closing quote (quote a cell with quotes whole, the quotes "
         "inside doubled), a cell over 1 MiB, a row over 2 MiB or 65536 cells. Reading goes on "
         "at the next line end. The first 100 bad rows are listed, the rest counted by kind.\n\n"
         "Result columns, single stars: " +
         JoinNames(CatalogueKind::kSingleStar) +
         "\nResult columns, pairs: " + JoinNames(CatalogueKind::kPair) +
         "\nWith --on-error=mark, a last column: error (the extra cells of a long ragged row come "
         "before it)\n\n"
         "Example: rimag-cli batch pairs.csv -o results.csv --on-error=mark";
}

constexpr const char* kBatchFooter =
    "\nExit status: 0 done; 1 stopped at a bad row (--on-error=stop); 2 the input cannot be "
    "opened or read, the output cannot be written, or the header is not a catalogue's; 3 rows "
    "were skipped or marked. An output that cannot be used (an empty name, a folder, a file you "
    "may not write or, in a sticky folder, another user's file or link) is exit 2 before the "
    "input is read; so is, at the end, an output name that another file has taken during the "
    "run (that file is left alone). Memory that runs out is exit 2, with the input and the "
    "line named.";

}  // namespace

int RunCli(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  CLI::App app(kDescription, "rimag-cli");
  app.footer(kFooter);
  app.get_formatter()->column_width(24);

  struct Input {
    int field;
    std::string text;
    CLI::Option* option = nullptr;
  };
  std::vector<Input> inputs;
  inputs.reserve(std::size(kInputOptions));
  for (const InputOption& option : kInputOptions) {
    Input& input = inputs.emplace_back(Input{option.field, {}});
    input.option =
        app.add_option(option.name, input.text, OptionHelp(option.field))->type_name("TEXT");
  }
  std::string format_name = "grid";
  const std::map<std::string, FieldFormat> kFormats{
      {"grid", FieldFormat::kGrid}, {"fields", FieldFormat::kFields}, {"json", FieldFormat::kJson}};
  app.add_option("--format", format_name,
                 "grid (default): the window as a table;\n"
                 "fields: 25 lines Text<n>=<text>;\n"
                 "json: one object keyed Text1..Text25")
      ->type_name("grid|fields|json")
      ->check([&kFormats](const std::string& name) {
        return kFormats.contains(name) ? std::string() : "must be grid, fields or json";
      });

  BatchOptions batch_options;
  CLI::App* batch = app.add_subcommand("batch", "Run the calculation over a catalogue (CSV, TSV, ECSV, VOTable, FITS)");
  batch->description(BatchDescription());
  batch->footer(kBatchFooter);
  batch->add_option("INPUT", batch_options.input, "The catalogue; standard input when absent or -")
      ->type_name("FILE");
  batch
      ->add_option("-o,--output", batch_options.output,
                   "Write to FILE, replaced only when the run succeeds, keeping its "
                   "permissions and access ACL (a symbolic link is followed and stays, but not "
                   "another user's in a sticky folder anyone may write; a terminal, character "
                   "device or FIFO is written to directly; /dev/stdout, /dev/fd/N and the like "
                   "are that descriptor, written through and never replaced); standard output "
                   "when absent or -")
      ->type_name("FILE");
  std::string on_error = "stop";
  batch
      ->add_option("--on-error", on_error,
                   "stop (default): the first bad row ends the run; skip: bad rows are left "
                   "out; mark: bad rows are written with empty results and the message in a "
                   "column error")
      ->type_name("stop|skip|mark")
      ->check([](const std::string& mode) {
        return mode == "stop" || mode == "skip" || mode == "mark"
                   ? std::string()
                   : std::string("must be stop, skip or mark");
      });
  std::vector<std::string> column_mappings;
  batch
      ->add_option("--column", column_mappings,
                   "FIELD=COLUMN: the input field FIELD (V, B, B-V; V1, B1, B-V1, V2, B2, B-V2) "
                   "is read from the column COLUMN, whatever the names and UCDs of the other "
                   "columns; may be given for several fields")
      ->type_name("FIELD=COLUMN")
      ->check([](const std::string& mapping) {
        const auto equals = mapping.find('=');
        return equals != std::string::npos && equals > 0 && equals + 1 < mapping.size()
                   ? std::string()
                   : std::string("must be FIELD=COLUMN, e.g. V=Vmag_best");
      });
  std::string from;
  batch
      ->add_option("--from", from,
                   "The input's format; without it told from the content (FITS, gzip, VOTable, "
                   "ECSV), else from the name's ending (.csv, .tsv or .tab, .ecsv, .vot or .xml, "
                   ".fits, any of them with .gz), else CSV")
      ->type_name("csv|tsv|ecsv|votable|fits")
      ->check([](const std::string& name) {
        return TableFormatNamed(name) ? std::string()
                                      : std::string("must be csv, tsv, ecsv, votable or fits");
      });
  std::string to = "csv";
  batch
      ->add_option("--to", to,
                   "The output's format: csv (the default), tsv, ecsv, votable or fits; every "
                   "input column is carried in its place, then the results (typed float64 with "
                   "unit mag and a UCD in ECSV, VOTable and FITS)")
      ->type_name("csv|tsv|ecsv|votable|fits")
      ->check([](const std::string& name) {
        return TableFormatNamed(name) ? std::string()
                                      : std::string("must be csv, tsv, ecsv, votable or fits");
      });
  batch
      ->add_option("--hdu", batch_options.hdu,
                   "FITS: the extension to read, counted as astropy counts them (the primary "
                   "array is 0); the first binary table when absent")
      ->type_name("N")
      ->check(CLI::NonNegativeNumber);
  batch
      ->add_option("--table", batch_options.table,
                   "VOTable: the TABLE to read, counted from 0 as astropy counts them, wherever "
                   "it stands among RESOURCEs; the first when absent")
      ->type_name("N")
      ->check(CLI::NonNegativeNumber);
  batch->add_flag("--empty-as-initial", batch_options.empty_as_initial,
                  "An empty, null or NaN input cell is the empty text, as the window reads an "
                  "empty box (an empty V is then 0); without it an empty V, or a star's B and "
                  "B-V both empty, is a bad row");
  batch->add_flag("-q,--quiet", batch_options.quiet,
                  "No progress line (it is shown only on a terminal, and never on the one the "
                  "rows go to), and bad rows only counted by kind, not listed (the row that stops "
                  "a run is always shown)");

  // CLI11 reads "--b1=" as "--b1" and takes the next argument as its value; an empty text
  // after the equals sign is passed on as an argument of its own.
  std::vector<std::string> arguments;
  for (int k = 1; k < argc; ++k) {
    const std::string_view argument = argv[k];
    if (argument.starts_with("--") && argument.ends_with('=') &&
        argument.find('=') == argument.size() - 1) {
      arguments.emplace_back(argument.substr(0, argument.size() - 1));
      arguments.emplace_back();
    } else {
      arguments.emplace_back(argument);
    }
  }
  std::reverse(arguments.begin(), arguments.end());  // CLI11 takes them last first

  try {
    app.parse(arguments);
  } catch (const CLI::CallForHelp& help) {
    return app.exit(help, out, err);
  } catch (const CLI::ExtrasError&) {
    // CLI11 lists the unexpected arguments last first; they are named here as they were given.
    const std::vector<std::string> extras = app.remaining(true);
    err << "rimag-cli: " << (extras.size() > 1 ? "the arguments" : "the argument");
    for (const std::string& extra : extras) err << ' ' << QuoteText(extra, kWholeText);
    err << (extras.size() > 1 ? " were" : " was") << " not expected\n\n" << app.help();
    return kExitUsage;
  } catch (const CLI::ParseError& error) {
    err << "rimag-cli: " << EscapeControlCharacters(error.what()) << "\n\n" << app.help();
    return kExitUsage;
  }

  if (batch->parsed()) {
    bool single_pair_options = app.count("--format") > 0;
    for (const Input& input : inputs) single_pair_options |= input.option->count() > 0;
    if (single_pair_options) {
      err << "rimag-cli: --v1, --b1, --bv1, --v2, --b2, --bv2 and --format are for one pair, "
             "not for batch\n";
      return kExitUsage;
    }
    batch_options.on_error = on_error == "skip"   ? OnError::kSkip
                             : on_error == "mark" ? OnError::kMark
                                                  : OnError::kStop;
    if (!from.empty()) batch_options.from = TableFormatNamed(from);
    batch_options.to = *TableFormatNamed(to);
    for (const std::string& mapping : column_mappings) {
      const auto equals = mapping.find('=');
      batch_options.columns.push_back({mapping.substr(0, equals), mapping.substr(equals + 1)});
    }
    return RunBatchCommand(batch_options, err);
  }

  MemoryFieldStore store;
  for (const Input& input : inputs) {
    if (input.option->count() > 0) store.SetText(input.field, input.text);
  }
  int status = kExitSuccess;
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
  out.flush();
  if (!out) {
    err << "rimag-cli: the output cannot be written"
        << (errno != 0 ? std::string(": ") + std::strerror(errno) : std::string()) << '\n';
    return kExitOutputFailed;
  }
  return status;
}

}  // namespace rimag::cli
