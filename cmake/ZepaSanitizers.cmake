# One switch for the sanitizer builds that CI runs beside the normal one.
if(ZEPA_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(ZEPA_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(ZEPA_SANITIZE STREQUAL "fuzzer")
  # Instrumented for libFuzzer; the harnesses add -fsanitize=fuzzer at link time.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(NOT ZEPA_SANITIZE STREQUAL "")
  message(FATAL_ERROR "ZEPA_SANITIZE must be empty, 'address', 'thread' or 'fuzzer'")
endif()
