# Runs the stand-in host with --json on a sample and compares its output with the expected file.
# Variables: HOST (the program, with any emulator before it, ;-separated), INPUT, EXPECTED.
execute_process(COMMAND ${HOST} --json ${INPUT} OUTPUT_VARIABLE output RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the host failed (${status}) on ${INPUT}")
endif()
file(READ ${EXPECTED} expected)
if(NOT output STREQUAL expected)
  message(FATAL_ERROR "output differs from ${EXPECTED}:\n${output}")
endif()
