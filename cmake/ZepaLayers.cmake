# One static library per source folder and kind (Qt-free core, Qt layer). Each
# sees only its own folder and, through what it links, the folders below it:
# build/include/<folder>/<folder> points at src/<folder>, so `#include "app/..."`
# resolves only in a library that links an app library. Qt's headers come only
# with Qt's targets, so a library that does not link Qt cannot include them.
function(zepa_folder_library name folder)
  add_library(${name} STATIC ${ARGN})
  set(dir ${PROJECT_BINARY_DIR}/include/${folder})
  if(NOT IS_SYMLINK ${dir}/${folder})
    file(MAKE_DIRECTORY ${dir})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${folder} ${dir}/${folder} RESULT failed SYMBOLIC)
    if(failed)
      # No symbolic links here (Windows without the privilege): every folder
      # stays reachable, so the layers are not checked in this build.
      message(WARNING "${failed}: the include layers are not enforced in this build")
      set(dir ${PROJECT_SOURCE_DIR}/src)
    endif()
  endif()
  target_include_directories(${name} PUBLIC ${dir})
  zepa_warnings(${name})
endfunction()
