# morv-probe gcode: the fixture project with its settings prints the golden
# program byte for byte; a project that cannot be read prints nothing and
# fails.
execute_process(COMMAND ${PROBE} gcode ${DATA}/gcode/probe_project.mvj --settings ${DATA}/gcode/probe_settings.ini
                RESULT_VARIABLE rc OUTPUT_FILE ${OUT}/probe_project.tap ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "probe gcode failed: ${err}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}/probe_project.tap ${DATA}/gcode/probe_project.tap
                RESULT_VARIABLE same)
if(NOT same EQUAL 0)
  message(FATAL_ERROR "probe gcode output differs from ${DATA}/gcode/probe_project.tap")
endif()
execute_process(COMMAND ${PROBE} gcode ${DATA}/gcode/missing.mvj RESULT_VARIABLE rc OUTPUT_VARIABLE out
                ERROR_VARIABLE err)
if(rc EQUAL 0 OR NOT out STREQUAL "" OR NOT err MATCHES "missing.mvj")
  message(FATAL_ERROR "a missing project must fail without a program: ${rc} ${out} ${err}")
endif()
