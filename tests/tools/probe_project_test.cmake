# morv-probe project: a file this program wrote comes back byte for byte
# through --resave. Each old-version fixture is first saved as version 9 and
# opened once (its programs run again), then saved twice more.
foreach(v 4 5 6 7 8)
  set(from ${DATA}/core/project_v${v}.mvj)
  foreach(step 1 2 3)
    set(to ${OUT}/resave_v${v}_${step}.mvj)
    execute_process(COMMAND ${PROBE} project ${from} --resave ${to} RESULT_VARIABLE rc OUTPUT_VARIABLE json)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "probe could not resave ${from}: ${json}")
    endif()
    if(step GREATER 1 AND NOT json MATCHES "\"version\": 9")
      message(FATAL_ERROR "probe did not read its own file ${from} as version 9: ${json}")
    endif()
    set(from ${to})
  endforeach()
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}/resave_v${v}_2.mvj ${OUT}/resave_v${v}_3.mvj
                  RESULT_VARIABLE same)
  if(NOT same EQUAL 0)
    message(FATAL_ERROR "resave of ${OUT}/resave_v${v}_2.mvj differs")
  endif()
endforeach()
execute_process(COMMAND ${PROBE} project ${DATA}/core/missing.mvj RESULT_VARIABLE rc OUTPUT_VARIABLE json)
if(rc EQUAL 0 OR NOT json MATCHES "\"status\": \"failed\"")
  message(FATAL_ERROR "a missing file must fail: ${json}")
endif()

# A failing run reports to error.log in the user's data folder, whatever the
# working folder, and leaves nothing in the working folder.
set(cwd ${OUT}/probe_report_cwd)
set(home ${OUT}/probe_report_home)
file(REMOVE_RECURSE ${cwd} ${home})
file(MAKE_DIRECTORY ${cwd})
execute_process(COMMAND ${CMAKE_COMMAND} -E env XDG_DATA_HOME=${home} ${PROBE} project ${DATA}/core/missing.mvj
                WORKING_DIRECTORY ${cwd} RESULT_VARIABLE rc OUTPUT_VARIABLE json)
file(GLOB left ${cwd}/*)
if(left)
  message(FATAL_ERROR "a probe run left files in its working folder: ${left}")
endif()
if(NOT EXISTS ${home}/Morv/Morv/error.log)
  message(FATAL_ERROR "the failing run's report is not in the user's data folder")
endif()
