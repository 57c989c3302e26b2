# Packs the demo database (Students.ini and Tests.ini of DEMO) into the folder
# DIR with nerrik-tool (TOOL), unless DIR already holds a database file: a
# database once there, the demo's or a teacher's, is never replaced.
#   cmake -DTOOL=nerrik-tool -DDIR=folder -DDEMO=resources/demo -P PackDemo.cmake
foreach(name Settings.dat Students.dat Tests.dat)
  if(EXISTS "${DIR}/${name}")
    return()
  endif()
endforeach()
execute_process(COMMAND "${TOOL}" db pack "${DIR}" "${DEMO}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "The demo database could not be packed into ${DIR}")
endif()
message(STATUS "Demo database packed into ${DIR}")
