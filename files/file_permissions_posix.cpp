#include <acl/libacl.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "files/file_permissions_posix.h"

namespace rimag::cli {

namespace {

// The group's own bits of an access ACL: in the mode of a file that has one, the group bits
// are its mask, which is not the group's due.
mode_t GroupEntryBits(acl_t acl) {
  acl_entry_t entry;
  for (int which = ACL_FIRST_ENTRY; acl_get_entry(acl, which, &entry) == 1;
       which = ACL_NEXT_ENTRY) {
    acl_tag_t tag;
    acl_permset_t permissions;
    if (acl_get_tag_type(entry, &tag) != 0 || tag != ACL_GROUP_OBJ ||
        acl_get_permset(entry, &permissions) != 0) {
      continue;
    }
    return (acl_get_perm(permissions, ACL_READ) == 1 ? 040 : 0) |
           (acl_get_perm(permissions, ACL_WRITE) == 1 ? 020 : 0) |
           (acl_get_perm(permissions, ACL_EXECUTE) == 1 ? 010 : 0);
  }
  return 0;
}

}  // namespace

bool GiveNewFilePermissions(int fd) {
  const mode_t mask = umask(0);
  umask(mask);
  return fchmod(fd, 0666 & ~mask) == 0;
}

bool GivePermissionsOf(int fd, int examined, const struct stat& existing) {
  // Owner and group first, since a change of owner may clear the set-id bits. Only the
  // superuser may give a file away; anyone may give it one of their own groups.
  if (fchown(fd, existing.st_uid, existing.st_gid) != 0) {
    [[maybe_unused]] const int ignored = fchown(fd, static_cast<uid_t>(-1), existing.st_gid);
  }
  mode_t mode = existing.st_mode & 07777;
  // The descriptor held for the path's use cannot be read from; its ACL is read through the
  // name the process file system gives it.
  const std::string path = "/proc/self/fd/" + std::to_string(examined);
  acl_t acl = acl_get_file(path.c_str(), ACL_TYPE_ACCESS);
  if (acl != nullptr && acl_equiv_mode(acl, nullptr) == 1) {  // more than the mode says
    if (fchmod(fd, mode) != 0) {
      acl_free(acl);
      return false;
    }
    if (acl_set_fd(fd, acl) == 0) {
      acl_free(acl);
      return true;
    }
    // Where the ACL cannot be given, no one gains: the group keeps its own bits, within the
    // mask, and the users named in the ACL lose their access.
    mode = (mode & ~mode_t{070}) | (GroupEntryBits(acl) & mode & 070);
  }
  if (acl != nullptr) acl_free(acl);
  return fchmod(fd, mode) == 0;
}

}  // namespace rimag::cli
