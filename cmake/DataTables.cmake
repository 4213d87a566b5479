# Built-in tables: every table lives as plain text under data/ and is turned into a C++ constant
# array at build time, so the program never reads a data file when it runs. data/README.md
# describes the file format.
#
#   vorn_data_table(<target> <file.dat> <cxx_name> <double|float|int> [COUNT <n>])
#
# generates ${CMAKE_BINARY_DIR}/generated/data/<cxx_name>.hpp holding
#   namespace vorn::data { inline constexpr <type> <cxx_name>[] = {...};
#                          inline constexpr std::size_t <cxx_name>_size = ...; }
# and makes <target> depend on it; include it as "data/<cxx_name>.hpp". With COUNT the build fails
# unless the file holds exactly n values. One target per table (the header is generated once).
#
# The same file run as a script (cmake -DIN=... -DOUT=... -DNAME=... -DTYPE=... [-DCOUNT=...] -P)
# does the conversion.

if(CMAKE_SCRIPT_MODE_FILE)
  file(READ "${IN}" text)
  # Comments run from '#' to the end of the line; values are separated by blanks, tabs, newlines
  # or commas.
  string(REGEX REPLACE "#[^\n]*" "" text "${text}")
  string(REGEX REPLACE "[ \t\r\n,]+" ";" text "${text}")
  set(values "")
  set(n 0)
  foreach(token IN LISTS text)
    if(token STREQUAL "")
      continue()
    endif()
    if(TYPE STREQUAL "int")
      if(NOT token MATCHES "^[-+]?[0-9]+$")
        message(FATAL_ERROR "${IN}: '${token}' is not an integer")
      endif()
    elseif(NOT token MATCHES "^[-+]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][-+]?[0-9]+)?$")
      message(FATAL_ERROR "${IN}: '${token}' is not a number")
    endif()
    if(TYPE STREQUAL "float")
      # A float literal needs a point or an exponent before its suffix.
      if(token MATCHES "^[-+]?[0-9]+$")
        string(APPEND token ".0")
      endif()
      string(APPEND token "f")
    endif()
    math(EXPR n "${n} + 1")
    math(EXPR column "${n} % 8")
    if(column EQUAL 1)
      string(APPEND values "\n   ")
    endif()
    string(APPEND values " ${token},")
  endforeach()
  if(DEFINED COUNT AND NOT COUNT STREQUAL "" AND NOT n EQUAL COUNT)
    message(FATAL_ERROR "${IN}: ${n} values, ${COUNT} expected")
  endif()
  if(n EQUAL 0)
    message(FATAL_ERROR "${IN}: no values")
  endif()
  get_filename_component(source_name "${IN}" NAME)
  set(header "// Generated from data/${source_name} at build time; edit the data file, not this header.\n")
  string(APPEND header "#pragma once\n\n#include <cstddef>\n\nnamespace vorn::data {\n\n")
  string(APPEND header "inline constexpr std::size_t ${NAME}_size = ${n};\n")
  string(APPEND header "inline constexpr ${TYPE} ${NAME}[${n}] = {${values}\n};\n\n}  // namespace vorn::data\n")
  # Rewrite only on change, so that unchanged tables do not trigger recompilation.
  if(EXISTS "${OUT}")
    file(READ "${OUT}" old)
    if(old STREQUAL header)
      return()
    endif()
  endif()
  file(WRITE "${OUT}" "${header}")
  return()
endif()

set(VORN_DATA_TABLES_SCRIPT ${CMAKE_CURRENT_LIST_FILE})

function(vorn_data_table target file cxx_name type)
  cmake_parse_arguments(arg "" "COUNT" "" ${ARGN})
  if(NOT type MATCHES "^(double|float|int)$")
    message(FATAL_ERROR "vorn_data_table: type must be double, float or int, not ${type}")
  endif()
  if(IS_ABSOLUTE "${file}")
    set(in "${file}")
  else()
    set(in "${CMAKE_SOURCE_DIR}/data/${file}")
  endif()
  set(out "${CMAKE_BINARY_DIR}/generated/data/${cxx_name}.hpp")
  file(MAKE_DIRECTORY "${CMAKE_BINARY_DIR}/generated/data")
  add_custom_command(
    OUTPUT "${out}"
    COMMAND ${CMAKE_COMMAND} -DIN=${in} -DOUT=${out} -DNAME=${cxx_name} -DTYPE=${type} -DCOUNT=${arg_COUNT}
            -P ${VORN_DATA_TABLES_SCRIPT}
    DEPENDS "${in}" ${VORN_DATA_TABLES_SCRIPT}
    COMMENT "Built-in table ${cxx_name} from data/${file}"
    VERBATIM)
  target_sources(${target} PRIVATE "${out}")
  target_include_directories(${target} PRIVATE ${CMAKE_BINARY_DIR}/generated)
endfunction()
