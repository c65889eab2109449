# orvex_generate_contracts(<outputs-var> ROOT <dir> UNITS <units.json> OUT <dir>
#                          [CPP_NAMESPACE <ns>] [INCLUDE_PREFIX <prefix>] FILES <description>...)
# Runs the contract generator on the description files under ROOT at build time; sets
# <outputs-var> to the C++ files it writes under OUT/<prefix>.
include_guard(GLOBAL)

function(orvex_generate_contracts out_var)
  cmake_parse_arguments(G "" "ROOT;UNITS;OUT;CPP_NAMESPACE;INCLUDE_PREFIX" "FILES" ${ARGN})
  if(NOT G_CPP_NAMESPACE)
    set(G_CPP_NAMESPACE services)
  endif()
  if(NOT G_INCLUDE_PREFIX)
    set(G_INCLUDE_PREFIX services)
  endif()
  set(generator ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/gen_contracts.py)
  file(GLOB generator_package CONFIGURE_DEPENDS ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/contracts/*.py)
  set(dir ${G_OUT}/${G_INCLUDE_PREFIX})
  set(outputs ${dir}/contract_types.h ${dir}/services_units.cpp)
  foreach(f IN LISTS G_FILES)
    file(RELATIVE_PATH rel ${G_ROOT} ${f})
    string(REGEX REPLACE "\\.json$" "" rel ${rel})
    list(APPEND outputs ${dir}/${rel}.h ${dir}/${rel}.cpp ${dir}/${rel}_types.cpp)
  endforeach()
  add_custom_command(
    OUTPUT ${outputs}
    COMMAND Python3::Interpreter ${generator}
            --root ${G_ROOT} --out ${G_OUT} --units ${G_UNITS}
            --cpp-namespace ${G_CPP_NAMESPACE} --include-prefix ${G_INCLUDE_PREFIX} ${G_FILES}
    DEPENDS ${generator} ${generator_package} ${G_UNITS} ${G_FILES}
    COMMENT "Generating the contracts of ${G_CPP_NAMESPACE}"
    VERBATIM)
  set(${out_var} ${outputs} PARENT_SCOPE)
endfunction()
