// The exit statuses of rimag-cli, for the single pair and the catalogue mode alike, one name
// each, in one place.
#pragma once

namespace rimag::cli {

// Done: the pair's results printed, or every row of the catalogue written.
inline constexpr int kExitSuccess = 0;
// The single pair's calculation stopped at a run-time failure.
inline constexpr int kExitRunTimeFailure = 1;
// The run could not be made or finished: a usage error, an input that cannot be read or has no
// usable header, an output that could not be written, or a failure that stopped the program.
inline constexpr int kExitCannotRun = 2;

// The catalogue mode's own, beside kExitCannotRun.
inline constexpr int kBatchExitDone = 0;
inline constexpr int kBatchExitStopped = 1;  // a bad row stopped the run
inline constexpr int kBatchExitRowsLeftOutOrMarked = 3;

}  // namespace rimag::cli
