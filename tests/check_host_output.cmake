# Runs the stand-in host on a file and compares what it prints with the expected files: with
# --json against EXPECTED_JSON, and as an outline against EXPECTED_OUTLINE when one is given.
# The host must say nothing on stderr: every title and text decodes exactly.
# Variables: HOST (the program, with any emulator before it, ;-separated), INPUT, EXPECTED_JSON,
# EXPECTED_OUTLINE.
function(check_host_output expected)
  execute_process(COMMAND ${HOST} ${ARGN} ${INPUT}
                  OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the host failed (${status}) on ${INPUT}:\n${errors}")
  endif()
  if(NOT errors STREQUAL "")
    message(FATAL_ERROR "the host reported on ${INPUT}:\n${errors}")
  endif()
  file(READ ${expected} expected_output)
  if(NOT output STREQUAL expected_output)
    message(FATAL_ERROR "output differs from ${expected}:\n${output}")
  endif()
endfunction()

check_host_output(${EXPECTED_JSON} --json)
if(EXPECTED_OUTLINE)
  check_host_output(${EXPECTED_OUTLINE})
endif()
