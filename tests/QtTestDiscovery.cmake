# Read by ctest: one test per function of a Qt Test program, found by asking
# the program for its functions. A program that cannot be asked (not built yet)
# is run whole, so its failure still shows.
execute_process(COMMAND "${NERRIK_CMAKE}" -E env QT_QPA_PLATFORM=offscreen "${NERRIK_QTEST_EXE}" -functions
  OUTPUT_VARIABLE functions RESULT_VARIABLE result ERROR_QUIET)
set(names)
if(result EQUAL 0)
  string(REGEX MATCHALL "[A-Za-z_][A-Za-z0-9_]*\\(\\)" calls "${functions}")
  foreach(call IN LISTS calls)
    string(REPLACE "()" "" function "${call}")
    list(APPEND names ${function})
  endforeach()
endif()
if(names)
  foreach(function IN LISTS names)
    add_test(${NERRIK_QTEST_NAME}.${function} "${NERRIK_QTEST_EXE}" ${function})
    set_tests_properties(${NERRIK_QTEST_NAME}.${function} PROPERTIES
      ENVIRONMENT QT_QPA_PLATFORM=offscreen LABELS ${NERRIK_QTEST_LABEL} TIMEOUT ${NERRIK_QTEST_TIMEOUT})
  endforeach()
else()
  add_test(${NERRIK_QTEST_NAME} "${NERRIK_QTEST_EXE}")
  set_tests_properties(${NERRIK_QTEST_NAME} PROPERTIES
    ENVIRONMENT QT_QPA_PLATFORM=offscreen LABELS ${NERRIK_QTEST_LABEL} TIMEOUT ${NERRIK_QTEST_TIMEOUT})
endif()
