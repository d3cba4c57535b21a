# One helper registers every test: headless platform, UTF-8, a private runtime and config folder, a label.
function(vk_add_test name)
  cmake_parse_arguments(T "" "LABEL" "SOURCES;LIBS" ${ARGN})
  if(NOT T_LABEL)
    set(T_LABEL unit)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test vk_testsupport ${T_LIBS})
  vk_warnings(${name})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_test(NAME ${name} COMMAND ${name})
  set(rt ${CMAKE_BINARY_DIR}/test-home/${name})
  file(MAKE_DIRECTORY ${rt}/run ${rt}/config)
  set_tests_properties(${name} PROPERTIES
    LABELS ${T_LABEL}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LANG=C.UTF-8;XDG_RUNTIME_DIR=${rt}/run;XDG_CONFIG_HOME=${rt}/config;VK_PLUGIN_DIR=${VK_PLUGIN_DIR}"
    TIMEOUT 600)
endfunction()
