# Runs a generator into OUTPUT_DIR and compares every file it makes that matches PATTERN,
# byte for byte, with the committed ones in REFERENCE_DIR (and the two sets of names).
# EXPECTED_COUNT, when given, is how many files there must be.

file(REMOVE_RECURSE "${OUTPUT_DIR}")
file(MAKE_DIRECTORY "${OUTPUT_DIR}")

execute_process(COMMAND "${GENERATOR}" "${OUTPUT_DIR}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "generator failed: ${result}")
endif()

file(GLOB generated RELATIVE "${OUTPUT_DIR}" "${OUTPUT_DIR}/${PATTERN}")
file(GLOB committed RELATIVE "${REFERENCE_DIR}" "${REFERENCE_DIR}/${PATTERN}")
list(SORT generated)
list(SORT committed)

if(NOT generated STREQUAL committed)
    message(FATAL_ERROR "file sets differ:\n generated: ${generated}\n committed: ${committed}")
endif()

list(LENGTH generated count)
if(count EQUAL 0 OR (DEFINED EXPECTED_COUNT AND NOT count EQUAL EXPECTED_COUNT))
    message(FATAL_ERROR "expected ${EXPECTED_COUNT} files, got ${count}")
endif()

foreach(name IN LISTS generated)
    execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files
        "${OUTPUT_DIR}/${name}" "${REFERENCE_DIR}/${name}"
        RESULT_VARIABLE differs)
    if(NOT differs EQUAL 0)
        message(FATAL_ERROR "${name} differs from what the generator makes")
    endif()
endforeach()

message(STATUS "all ${count} files match the generator")
