# Writes tv-cmd's command map to OUT when it differs, so an unchanged map leaves
# the page's sources (and the page build) alone.
execute_process(COMMAND ${TV_CMD} --describe OUTPUT_FILE ${SCRATCH} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "tv-cmd --describe failed: ${status}")
endif()
file(COPY_FILE ${SCRATCH} ${OUT} ONLY_IF_DIFFERENT)
