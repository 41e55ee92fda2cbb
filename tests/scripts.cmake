# Checks that run the programs themselves.
add_test(NAME shell.x11_session
  COMMAND ${CMAKE_SOURCE_DIR}/tests/shell/x11_session.sh $<TARGET_FILE:morrowglint> $<TARGET_FILE:test_runtime>)
set_tests_properties(shell.x11_session PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 900 COST 10)
add_test(NAME shell.player_session
  COMMAND ${CMAKE_SOURCE_DIR}/tests/shell/player_session.sh $<TARGET_FILE:morrowglint>
          $<TARGET_FILE:mg-capture> $<TARGET_FILE:mg-dataset>)
set_tests_properties(shell.player_session PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 900 COST 20)
add_test(NAME shell.show_file_session
  COMMAND ${CMAKE_SOURCE_DIR}/tests/shell/show_file_session.sh $<TARGET_FILE:morrowglint>
          $<TARGET_FILE:mg-capture> $<TARGET_FILE:mg-dataset> ${CMAKE_SOURCE_DIR}/shows/tutorial.toml)
set_tests_properties(shell.show_file_session PROPERTIES TIMEOUT 180 COST 10)
add_test(NAME shell.sync_tracks_session
  COMMAND ${CMAKE_SOURCE_DIR}/tests/shell/sync_tracks_session.sh $<TARGET_FILE:morrowglint>
          $<TARGET_FILE:mg-capture> $<TARGET_FILE:mg-dataset> ${CMAKE_SOURCE_DIR}/shows/sync-example.toml)
set_tests_properties(shell.sync_tracks_session PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300 COST 5)
# ./play.sh hands its arguments to the player (or, without a display, to mg-capture).
add_test(NAME shell.play_script
  COMMAND ${CMAKE_SOURCE_DIR}/tests/shell/play_script.sh $<TARGET_FILE:morrowglint>
          $<TARGET_FILE:mg-capture> $<TARGET_FILE:mg-dataset>)
set_tests_properties(shell.play_script PROPERTIES TIMEOUT 600 COST 5)
# The browser build against the native golden frames (builds the page). The
# page is the same whatever the native build's flags, so the sanitizer build
# leaves it to the release build.
if(NOT CMAKE_BUILD_TYPE STREQUAL "Sanitize")
  add_test(NAME web.page_golden_frames
    COMMAND ${CMAKE_SOURCE_DIR}/tests/web/page_test.sh $<TARGET_FILE:mg-dataset> ${CMAKE_BINARY_DIR}
            $<TARGET_FILE:mg-capture>)
  # The longest: it compiles the engine with emscripten first.
  set_tests_properties(web.page_golden_frames PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 1200 COST 120
                       RESOURCE_LOCK web_build)
  # The data set tool built for the browser writes the native bytes.
  add_test(NAME web.dataset_same_bytes
    COMMAND ${CMAKE_SOURCE_DIR}/tests/web/dataset_same_bytes.sh $<TARGET_FILE:mg-dataset> ${CMAKE_BINARY_DIR})
  set_tests_properties(web.dataset_same_bytes PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 900 COST 60
                       RESOURCE_LOCK web_build)
endif()
include(${CMAKE_SOURCE_DIR}/tests/docs/docs.cmake)

# Damaged copies of the default data set's files, loaded by the show's set-up.
add_test(NAME baddata.damaged_files_are_refused
  COMMAND ${CMAKE_SOURCE_DIR}/tests/baddata/run.sh $<TARGET_FILE:mg-dataset> $<TARGET_FILE:mg-capture>)
set_tests_properties(baddata.damaged_files_are_refused PROPERTIES TIMEOUT 900 COST 15)
# The player's sync editor connection against our scripted editor.
add_test(NAME shell.sync_editor_session
  COMMAND ${CMAKE_SOURCE_DIR}/tests/shell/sync_editor_session.sh $<TARGET_FILE:morrowglint>
          $<TARGET_FILE:mg-capture> $<TARGET_FILE:mg-dataset> ${CMAKE_SOURCE_DIR}/tests/sync/slide.toml ${CMAKE_SOURCE_DIR}/tests/sync/editor.py)
set_tests_properties(shell.sync_editor_session PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 600 COST 10)
