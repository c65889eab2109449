# Adds each listed folder that has a CMakeLists.txt of its own.
function(orvex_add_subdirectories)
  foreach(dir IN LISTS ARGN)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()

# orvex_add_gtest(<name> [QT] SOURCES ... LIBS ... [LABELS ...])
# A GoogleTest executable registered with CTest. QT gives it a main that owns a QApplication
# (offscreen without a display). Tests labelled "db" need the private PostgreSQL cluster that
# scripts/with-pg starts (PGHOST/PGPORT/PGUSER set); tests/support has the helpers.
function(orvex_add_gtest name)
  cmake_parse_arguments(T "QT" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  if(T_QT)
    set(main orvex_test_qtmain)
  else()
    set(main GTest::gtest_main)
  endif()
  target_link_libraries(${name} PRIVATE ${T_LIBS} orvex_test_support GTest::gtest GTest::gmock ${main})
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS "${T_LABELS}" ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# orvex_add_bench(<name> SOURCES ... LIBS ...)
function(orvex_add_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark)
endfunction()
