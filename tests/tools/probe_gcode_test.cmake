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

# The program follows the turning of the slot's chain, whatever hand the file
# gives the slot: hand 1 (clockwise) on the counter-clockwise chain of slot
# 0, and -1, which is no hand, still cut the golden program.
file(READ ${DATA}/gcode/probe_project.mvj project)
foreach(hand 1 -1)
  string(REGEX REPLACE "\"MorvV9\"(\r?\n)1,0,#TRUE#" "\"MorvV9\"\\11,${hand},#TRUE#" edited "${project}")
  if(edited STREQUAL project)
    message(FATAL_ERROR "the slot record of the fixture was not found")
  endif()
  file(WRITE ${OUT}/probe_hand.mvj "${edited}")
  execute_process(COMMAND ${PROBE} gcode ${OUT}/probe_hand.mvj --settings ${DATA}/gcode/probe_settings.ini
                  RESULT_VARIABLE rc OUTPUT_FILE ${OUT}/probe_hand.tap ERROR_VARIABLE err)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}/probe_hand.tap ${DATA}/gcode/probe_project.tap
                  RESULT_VARIABLE same)
  if(NOT rc EQUAL 0 OR NOT same EQUAL 0)
    message(FATAL_ERROR "a slot of hand ${hand} on a counter-clockwise chain cuts another program: ${rc} ${err}")
  endif()
endforeach()

# Every warning of a written program goes to standard error: the first
# entry made an inside profile started at a corner (its second segment,
# the chain turned for conventional milling), where the leads are
# made straight.
string(REPLACE "#TRUE#,0,0,6,0,0,3,1.5,0,0,0,0,3,1,50," "#TRUE#,1,0,6,0,0,3,1.5,0,0,0,0,2,1,0," edited "${project}")
if(edited STREQUAL project)
  message(FATAL_ERROR "the entry record of the fixture was not found")
endif()
file(WRITE ${OUT}/probe_warning.mvj "${edited}")
execute_process(COMMAND ${PROBE} gcode ${OUT}/probe_warning.mvj --settings ${DATA}/gcode/probe_settings.ini
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR out STREQUAL "" OR NOT err MATCHES
   "morv-probe: warning: Queue entry \"Offset In +S0 T3\" \\(line 1 of the list\\): The lead-in was made straight")
  message(FATAL_ERROR "the program's warning is not told: ${rc} ${err}")
endif()

# What the reading of the project left out is told on standard error: an
# entry whose tool is -32768 (no tool) is left out or refused, never dropped
# without a word.
string(REPLACE ",0,0,3,\"6mm end mill (2 flute)\"" ",0,0,-32768,\"6mm end mill (2 flute)\"" edited "${project}")
if(edited STREQUAL project)
  message(FATAL_ERROR "the tool of the fixture's entry was not found")
endif()
file(WRITE ${OUT}/probe_no_tool.mvj "${edited}")
execute_process(COMMAND ${PROBE} gcode ${OUT}/probe_no_tool.mvj --settings ${DATA}/gcode/probe_settings.ini
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT err MATCHES "-32768" OR (rc EQUAL 0 AND NOT err MATCHES "morv-probe: warning: "))
  message(FATAL_ERROR "an entry left out when reading is not told: ${rc} ${err}")
endif()
