# Gives `target`, with `scope` (PUBLIC, PRIVATE), the folder `module` of the source tree and no
# other: `#include "calc/calculate.h"` then works where rimag_calc is linked and nowhere else,
# so a module that includes one it does not link fails to build. The includes keep their
# module's name in front; the folder is reached through a symbolic link in the build tree, in a
# folder of the target's own that holds nothing else.
function(rimag_module_include_folder target scope module)
  set(root ${CMAKE_BINARY_DIR}/module-includes/${target})
  if(NOT IS_SYMLINK ${root}/${module})
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${module} ${root}/${module} SYMBOLIC)
  endif()
  target_include_directories(${target} ${scope} ${root})
endfunction()
