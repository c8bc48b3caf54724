// The processors this process may run on (its affinity mask), for the default of --jobs.
#pragma once

namespace rimag::cli {

// At least 1.
int AvailableProcessors();

// The workers a run of rimag-cli batch takes when `asked` are asked for: `asked` where the
// parallel run is used, 1 (the rows read in order, on the reading thread) where it is not.
int WorkersFor(int asked);

}  // namespace rimag::cli
