# Runs one fuzz target for SECONDS: new inputs go to WORK, the seeds are only
# read, a crash input is kept in WORK/crash-* for the seed corpus.
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${FUZZER} -max_total_time=${SECONDS} -rss_limit_mb=2048 -timeout=20
                        -artifact_prefix=${WORK}/ -print_final_stats=1 ${WORK} ${SEEDS}
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${FUZZER} found a failing input (see ${WORK})")
endif()
