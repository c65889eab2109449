# Adds each listed folder that has a CMakeLists.txt of its own.
function(orvex_add_subdirectories)
  foreach(dir IN LISTS ARGN)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()

# orvex_add_gtest(<name> [QT] SOURCES ... LIBS ... [LABELS ...] [TIMEOUT seconds])
# A GoogleTest executable registered with CTest. QT gives it a main that owns a QApplication
# (offscreen without a display). Tests labelled "db" need the private PostgreSQL cluster that
# scripts/with-pg starts (PGHOST/PGPORT/PGUSER set); tests/support has the helpers. TIMEOUT ends
# each of its tests that hangs (the default is to wait for ever).
function(orvex_add_gtest name)
  cmake_parse_arguments(T "QT" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  if(T_QT)
    set(main orvex_test_qtmain)
  else()
    set(main GTest::gtest_main)
  endif()
  target_link_libraries(${name} PRIVATE ${T_LIBS} orvex_test_support GTest::gtest GTest::gmock ${main})
  set(props "")
  if(T_LABELS)
    list(APPEND props LABELS "${T_LABELS}")
  endif()
  if(T_TIMEOUT)
    list(APPEND props TIMEOUT ${T_TIMEOUT})
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST TEST_LIST ${name}_TESTS PROPERTIES ${props})
  # The environment (ORVEX_TEST_ENVIRONMENT: the sanitizers' options) is set on the tests found
  # by a file of its own: gtest_discover_tests would split a property of several values.
  set(environment "QT_QPA_PLATFORM=offscreen" ${ORVEX_TEST_ENVIRONMENT})
  set(arquivo ${CMAKE_CURRENT_BINARY_DIR}/${name}_environment.cmake)
  file(CONFIGURE OUTPUT ${arquivo} CONTENT [=[
if(@name@_TESTS)
  set_tests_properties(${@name@_TESTS} PROPERTIES ENVIRONMENT [==[@environment@]==])
endif()
]=] @ONLY)
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${arquivo})
endfunction()

# orvex_add_bench(<name> SOURCES ... LIBS ...)
function(orvex_add_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark)
endfunction()
