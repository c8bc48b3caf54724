// The processors this process may run on (its affinity mask), for the default of --jobs.
#pragma once

namespace rimag::cli {

// At least 1.
int AvailableProcessors();

}  // namespace rimag::cli
