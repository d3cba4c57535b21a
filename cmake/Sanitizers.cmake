# VK_SANITIZE=ON builds every target (program, plugins, tools, tests) with AddressSanitizer and
# UndefinedBehaviorSanitizer; the "asan" preset turns it on. Qt and the other system libraries are not
# instrumented: their own faults go unseen, ours in calls into them do not.
option(VK_SANITIZE "Build everything with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(VK_SANITIZE)
  # Undefined behaviour stops the test rather than printing and carrying on, so that ctest sees it.
  set(VK_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_compile_options(${VK_SANITIZER_FLAGS})
  add_link_options(${VK_SANITIZER_FLAGS})
endif()
