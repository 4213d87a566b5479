# Runs the library's outside caller for one routine and checks the failure rule of the wrappers
# without a status argument: exit status 128, the routine's one line on standard error, and the
# standard output written before the failure still written out, and nothing after it.
#   cmake -DCALLER=<lapack_caller> -DROUTINE=<name> -P check_exit.cmake
execute_process(COMMAND ${CALLER} ${ROUTINE} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(expected_err "[quorvane_lapack] ${ROUTINE} failed\n")
if(NOT status STREQUAL "128")
  message(FATAL_ERROR "${ROUTINE}: exit status '${status}', expected 128 (stdout '${out}', stderr '${err}')")
endif()
if(NOT err STREQUAL expected_err)
  message(FATAL_ERROR "${ROUTINE}: standard error '${err}', expected '${expected_err}'")
endif()
# (LAPACK's own note on an invalid argument may follow on standard output.)
string(FIND "${out}" "before the failure\n" at)
if(NOT at EQUAL 0 OR out MATCHES "returned")
  message(FATAL_ERROR "${ROUTINE}: standard output '${out}'")
endif()
message(STATUS "${ROUTINE}: exit status 128 with its line")
