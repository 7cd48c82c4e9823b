# Fails when a C++ file of the tree is not laid out as .clang-format says, naming each such file.
# Run as a test: cmake -DCLANG_FORMAT=<clang-format-14> -DSOURCE_DIR=<repository> -P CheckCppFormat.cmake
# The files are looked up when the test runs, so a new file is checked without a new configure.
if(NOT CLANG_FORMAT OR NOT SOURCE_DIR)
  message(FATAL_ERROR "CLANG_FORMAT and SOURCE_DIR must be set")
endif()

set(patterns)
foreach(folder IN ITEMS src tests bench)
  foreach(extension IN ITEMS cpp h)
    list(APPEND patterns ${SOURCE_DIR}/${folder}/*.${extension})
  endforeach()
endforeach()
file(GLOB_RECURSE files LIST_DIRECTORIES false ${patterns})
list(FILTER files EXCLUDE REGEX "/node_modules/")
list(SORT files)
list(LENGTH files count)
if(count EQUAL 0)
  message(FATAL_ERROR "No C++ files found below ${SOURCE_DIR}")
endif()

# One run over every file; each place that differs is reported as "<file>:<line>:<column>: ...".
execute_process(
  COMMAND ${CLANG_FORMAT} --style=file --dry-run --Werror ${files}
  WORKING_DIRECTORY ${SOURCE_DIR}
  RESULT_VARIABLE result
  OUTPUT_QUIET
  ERROR_VARIABLE report)
string(REGEX MATCHALL "[^\n]+:[0-9]+:[0-9]+: [a-z]+: code should be clang-formatted" places "${report}")
set(unformatted)
foreach(place IN LISTS places)
  string(REGEX REPLACE ":[0-9]+:[0-9]+: .*$" "" file "${place}")
  file(RELATIVE_PATH relative ${SOURCE_DIR} ${file})
  list(APPEND unformatted ${relative})
endforeach()
list(REMOVE_DUPLICATES unformatted)

if(unformatted)
  list(JOIN unformatted "\n  " names)
  list(JOIN unformatted " " arguments)
  message(FATAL_ERROR "Not formatted with .clang-format:\n  ${names}\n"
                      "Format them with: ${CLANG_FORMAT} -i ${arguments}")
endif()
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${CLANG_FORMAT} failed:\n${report}")
endif()
message(STATUS "${count} C++ files formatted as .clang-format says")
