#include "batch/batch_command.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <sstream>
#include <string_view>
#include <vector>

#include "batch/available_processors.h"
#include "batch/batch_output.h"
#include "batch/catalogue_input.h"
#include "calc/escaped_text.h"
#include "files/file_system.h"

namespace rimag::cli {

namespace {

constexpr std::size_t kReadBytes = 1 << 20;

// "12345 rows, 41%, 230000 rows/s, 3 bad, 20 s left", redrawn at most ten times a second on a
// terminal; once the input is read, what the output's final phase has done ("writing the FITS
// table 40%", "writing to the disk 75%") takes the place of the time left, with its own.
class Progress {
 public:
  Progress(bool shown, long long total_bytes) : shown_(shown), total_bytes_(total_bytes) {}

  // `bad` rows of them skipped or marked so far.
  void Update(long rows, long bad, std::size_t bytes) {
    if (!shown_) return;
    rows_ = rows;
    bad_ = bad;
    const auto now = std::chrono::steady_clock::now();
    if (now - last_ < std::chrono::milliseconds(100)) return;
    last_ = now;
    const double seconds = std::chrono::duration<double>(now - started_).count();
    fraction_ =
        total_bytes_ > 0 ? static_cast<double>(bytes) / static_cast<double>(total_bytes_) : 1.0;
    rate_ = seconds > 0 ? static_cast<double>(rows) / seconds : 0.0;
    Draw(TimeLeft(seconds, fraction_));
  }

  // The final phase `what` has done `fraction` of its work, the rows counted as `counts`; its
  // first and last steps are always drawn.
  void UpdateFinal(const BatchCounts& counts, const char* what, double fraction) {
    if (!shown_) return;
    rows_ = counts.read;
    bad_ = counts.skipped + counts.marked;
    fraction_ = 1.0;
    const auto now = std::chrono::steady_clock::now();
    if (what != final_what_) {
      final_what_ = what;
      final_started_ = now;
    } else if (fraction < 1 && now - last_ < std::chrono::milliseconds(100)) {
      return;
    }
    last_ = now;
    const double seconds = std::chrono::duration<double>(now - final_started_).count();
    Draw(", " + std::string(what) + " " + std::to_string(static_cast<int>(100 * fraction)) + "%" +
         TimeLeft(seconds, fraction));
  }

  void Clear() {
    if (drawn_) std::fprintf(stderr, "\r\033[K");
    drawn_ = false;
  }

 private:
  // ", 12 s left" at the pace so far, once there is a pace to go by; else "".
  static std::string TimeLeft(double seconds, double fraction) {
    const double left = fraction > 0.01 && seconds > 0.5 ? seconds * (1 - fraction) / fraction : -1;
    return left < 0 ? std::string()
                    : ", " + std::to_string(static_cast<long>(left + 0.5)) + " s left";
  }

  void Draw(const std::string& tail) {
    std::fprintf(stderr, "\r%ld rows, %.0f%%, %.0f rows/s, %ld bad%s \033[K", rows_,
                 100.0 * fraction_, rate_, bad_, tail.c_str());
    drawn_ = true;
  }

  bool shown_;
  long long total_bytes_;
  bool drawn_ = false;
  long rows_ = 0;
  long bad_ = 0;
  double fraction_ = 0;
  double rate_ = 0;
  const char* final_what_ = nullptr;
  std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point final_started_{};
  std::chrono::steady_clock::time_point last_{};
};

// The output's format: --to, else the format -o's name ends in, else CSV. A --to that names
// another format than -o's name ends in is refused, since one of the two is a slip; an unknown
// ending, or standard output, takes --to as it is.
std::optional<TableFormat> OutputFormat(const BatchOptions& options, std::string& error) {
  const std::optional<TableFormat> named =
      options.output && *options.output != "-" ? TableFormatOfName(*options.output) : std::nullopt;
  if (options.to && named && *options.to != *named) {
    error = "--to " + std::string(TableFormatName(*options.to)) + " contradicts the output " +
            QuoteText(*options.output, kWholeText) + ", whose name is of " +
            std::string(TableFormatName(*named)) +
            ": leave out --to, or give the output a name of the format wanted";
    return std::nullopt;
  }
  return options.to ? *options.to : named.value_or(TableFormat::kCsv);
}

// Why the output may not be written where it goes, or empty: it is the input itself, which the
// run would replace (-o), or which the shell has already emptied or would grow as it is read
// (standard output redirected to it).
std::string OutputOntoInput(const BatchOptions& options, const DescriptorStatus& input,
                            bool from_stdin) {
  const std::string shown_input = QuoteText(options.input, kWholeText);
  if (options.output && *options.output != "-") {
    DescriptorStatus output;
    const bool same =
        (!from_stdin && *options.output == options.input) ||
        (input.regular_file && QueryPath(*options.output, output) && SameFile(input, output));
    if (!same) return {};
    return "the output " + QuoteText(*options.output, kWholeText) + " is the input" +
           (from_stdin ? std::string(" (standard input)") : std::string()) +
           ": the run would replace it; write the results to another file";
  }
  DescriptorStatus output;
  if (!input.regular_file || !QueryDescriptor(1, output) || !output.regular_file ||
      !SameFile(input, output)) {
    return {};
  }
  return std::string("standard output is the input file") +
         (from_stdin ? std::string() : " " + shown_input) +
         (input.size == 0 ? " (a \"> FILE\" on the same file has emptied it before the run)"
                          : std::string()) +
         ": write the results to another file, with -o or \"> OTHER\"";
}

}  // namespace

int RunBatchCommand(const BatchOptions& options, std::ostream& messages) {
  const bool from_stdin = options.input == "-";
  const std::string shown_input = QuoteText(options.input, kWholeText);
  const int input_fd = from_stdin ? 0 : OpenForReading(options.input);
  if (input_fd < 0) {
    messages << kBatchMessagePrefix << "cannot open the input " << shown_input << ": "
             << std::strerror(errno) << '\n';
    return kExitCannotRun;
  }
  DescriptorStatus input_status;
  if (!QueryDescriptor(input_fd, input_status)) {
    messages << kBatchMessagePrefix << "cannot read the input " << shown_input << ": "
             << std::strerror(errno) << '\n';
    if (!from_stdin) CloseDescriptor(input_fd);
    return kExitCannotRun;
  }
  if (input_status.folder) {
    messages << kBatchMessagePrefix << "the input " << shown_input << " is a folder\n";
    if (!from_stdin) CloseDescriptor(input_fd);
    return kExitCannotRun;
  }

  std::string format_error;
  const std::optional<TableFormat> output_format = OutputFormat(options, format_error);
  if (!output_format) {
    messages << kBatchMessagePrefix << format_error << '\n';
    if (!from_stdin) CloseDescriptor(input_fd);
    return kExitCannotRun;
  }
  if (const std::string onto_input = OutputOntoInput(options, input_status, from_stdin);
      !onto_input.empty()) {
    messages << kBatchMessagePrefix << onto_input << '\n';
    if (!from_stdin) CloseDescriptor(input_fd);
    return kExitCannotRun;
  }

  BatchOutput output;
  if (std::string error; !output.Open(options.output, error)) {
    messages << kBatchMessagePrefix << error << '\n';
    if (!from_stdin) CloseDescriptor(input_fd);
    return kExitCannotRun;
  }

  {
    // Ctrl+C says what became of the output, after the progress line, which it clears.
    const std::string start = std::string(IsTerminal(2) ? "\r\033[K" : "") +
                              std::string(kBatchMessagePrefix) + "interrupted; ";
    if (output.replaced_on_commit()) {
      const std::string unchanged = start + output.shown_name() + " unchanged\n";
      SayWhenInterrupted(unchanged, unchanged);
    } else {
      SayWhenInterrupted(start + "nothing written\n",
                         start + "only the rows before it went to " + output.shown_name() + "\n");
    }
  }

  if (from_stdin && IsTerminal(0)) {
    // Otherwise the run would wait in silence for what it cannot know is coming.
    messages << kBatchMessagePrefix
             << "reading the catalogue from standard input, a terminal: type or paste it, then "
                "end it with "
             << EndOfInputKeys() << " (to read a file: rimag-cli batch FILE)\n";
  }

  // Messages about rows are held for the length of one piece of input, so that the progress
  // line can be cleared before they are printed.
  std::ostringstream row_messages;
  // The progress line goes to a terminal, and never to the one the rows go to, where it would
  // be glued into them.
  Progress progress(
      !options.quiet && IsTerminal(2) && !IsTerminal(output.fd()) && input_status.regular_file,
      input_status.size);
  auto pass_on_messages = [&] {
    if (row_messages.tellp() <= 0) return;
    progress.Clear();
    messages << row_messages.str();
    row_messages.str({});
  };

  // Memory that runs out (a long cell, say) ends the run here, where the input and the line
  // being read are known; the output is left as it was.
  std::optional<BatchRun> run;
  std::optional<CatalogueInput> input;
  int status = kExitCannotRun;
  try {
    run.emplace(
        BatchSettings{.on_error = options.on_error,
                      .empty_as_initial = options.empty_as_initial,
                      .columns = options.columns,
                      .results_prefix = options.results_prefix,
                      .to = *output_format,
                      .delimiter = options.delimiter,
                      .decimal_comma = options.decimal_comma,
                      .plain_csv = options.plain_csv,
                      .output_name = output.shown_name(),
                      .jobs = WorkersFor(options.jobs > 0 ? options.jobs : AvailableProcessors()),
                      .typed_output = {.file = output.rewindable_file(),
                                       .on_final_progress =
                                           [&progress, &run](double fraction) {
                                             progress.UpdateFinal(
                                                 run->counts(), "writing the FITS table", fraction);
                                           }}},
        [&output, &row_messages](std::string_view bytes) {
          if (output.Write(bytes)) return true;
          row_messages << kBatchMessagePrefix << output.error() << '\n';
          return false;
        },
        row_messages, options.quiet ? 0 : kListedBadRows);
    input.emplace(*run, InputSettings{options.from, options.hdu, options.table,
                                      from_stdin ? std::string() : options.input,
                                      input_status.regular_file && !from_stdin});
    std::vector<char> buffer(kReadBytes);
    bool read_failed = false;
    std::size_t raw_bytes = 0;  // as read from the input, before any gzip
    while (true) {
      const long long got = ReadSome(input_fd, buffer.data(), buffer.size());
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        read_failed = true;
        messages << kBatchMessagePrefix << "cannot read the input " << shown_input << ": "
                 << std::strerror(errno) << '\n';
        break;
      }
      if (got == 0) break;
      const bool going_on =
          input->Feed(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
      pass_on_messages();
      if (!going_on) break;
      raw_bytes += static_cast<std::size_t>(got);
      progress.Update(run->counts().read, run->counts().skipped + run->counts().marked, raw_bytes);
    }
    progress.Clear();
    input->Finish(!read_failed);
    pass_on_messages();
    status = run->Finish(!read_failed);
    pass_on_messages();
  } catch (const std::bad_alloc&) {
    progress.Clear();
    pass_on_messages();
    if (!from_stdin) CloseDescriptor(input_fd);
    output.Discard();
    messages << kBatchMessagePrefix << "out of memory at line " << (run ? run->line() : 1)
             << " of the input " << shown_input << "; the run is stopped\n";
    return kExitCannotRun;
  }
  if (!from_stdin) CloseDescriptor(input_fd);

  if (status == kBatchExitStopped && !run->stopped_at().empty()) {
    // What became of the output, and how to get every row.
    messages << kBatchMessagePrefix << "stopped at " << run->stopped_at() << ": "
             << (output.replaced_on_commit()
                     ? output.shown_name() + " was not written"
                     : "only the rows before it went to " + output.shown_name())
             << "; --on-error=mark writes every row with its message, --on-error=skip leaves "
                "the bad rows out\n";
  }
  const bool complete = status == kBatchExitDone || status == kBatchExitRowsLeftOutOrMarked;
  if (!complete) {
    output.Discard();
  } else {
    const bool committed = output.Commit([&](double fraction) {
      progress.UpdateFinal(run->counts(), "writing to the disk", fraction);
    });
    progress.Clear();
    if (!committed) {
      messages << kBatchMessagePrefix << output.error() << '\n';
      status = kExitCannotRun;
    }
  }
  return status;
}

}  // namespace rimag::cli
