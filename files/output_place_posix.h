// Where an output name leads on a POSIX system, found part by part as the system would open it,
// so that what is examined is what is then written: the folder is held, and no symbolic link
// is followed that the kernel's rule for protected links would refuse.
#pragma once

#include <optional>
#include <string>

#include "files/posix_descriptor.h"

namespace rimag::cli {

// A name in a folder (empty for the folder itself), or a descriptor of this process (for
// /dev/stdout, /dev/fd/N, /proc/self/fd/N and the links that lead to them).
struct OutputPlace {
  Descriptor folder;  // held open for the path's use only (O_PATH)
  std::string name;
  std::optional<int> descriptor;
};

// Follows `name` (named `shown` in messages) part by part, every symbolic link on the way
// checked as the kernel checks protected links, whatever the system is set to: in a sticky
// folder that anyone may write, only a link of the user's own or of the folder's owner is
// followed. A link in this process's own folder of descriptors stands for that descriptor, not
// for the path its text gives. False with the reason in `error`.
[[nodiscard]] bool FindOutputPlace(const std::string& name, const std::string& shown,
                                   OutputPlace& place, std::string& error);

}  // namespace rimag::cli
