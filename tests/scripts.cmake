# Checks that run the programs themselves.
add_test(NAME shell.x11_session
  COMMAND ${CMAKE_SOURCE_DIR}/tests/shell/x11_session.sh $<TARGET_FILE:morrowglint> $<TARGET_FILE:test_runtime>)
set_tests_properties(shell.x11_session PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)

# Damaged copies of the default data set's files, loaded by the show's set-up.
add_test(NAME baddata.damaged_files_are_refused
  COMMAND ${CMAKE_SOURCE_DIR}/tests/baddata/run.sh $<TARGET_FILE:mg-dataset> $<TARGET_FILE:mg-capture>)
set_tests_properties(baddata.damaged_files_are_refused PROPERTIES TIMEOUT 900)
