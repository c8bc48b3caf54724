// The permissions a POSIX file that replaces another is given.
#pragma once

#include <sys/stat.h>

namespace rimag::cli {

// Gives the new file `fd` the permissions a file made now would get (0666 within the user's
// mask), rather than the private ones it was made with. False with errno set.
[[nodiscard]] bool GiveNewFilePermissions(int fd);

// Gives the new file `fd` the owner and group (as far as the system lets it), the permissions
// and the access ACL of the file `examined`, whose status was `existing`. Where the ACL cannot
// be given, no one gains: the group gets its own bits of the ACL, within its mask, not the mask.
// False with errno set when the permissions cannot be set.
[[nodiscard]] bool GivePermissionsOf(int fd, int examined, const struct stat& existing);

}  // namespace rimag::cli
