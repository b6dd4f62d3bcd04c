# Warnings every target of ours gets; applied per target so Qt's headers stay quiet.
function(zepa_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion)
endfunction()
