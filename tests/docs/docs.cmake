# The docs checks: the pictures of docs/ made again and compared, and every
# sh block of docs/*.md run in a scratch directory.
add_executable(docs-pictures ${CMAKE_SOURCE_DIR}/tests/docs/pictures/docs_pictures.cpp)
target_link_libraries(docs-pictures PRIVATE mg-dataset_parts)

add_test(NAME docs.pictures
  COMMAND env MG_BUILD_DIR=${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR}/scripts/docs-pictures.sh --check)
set_tests_properties(docs.pictures PROPERTIES TIMEOUT 300 COST 35)
add_test(NAME docs.commands
  COMMAND ${CMAKE_SOURCE_DIR}/tests/docs/run-doc-commands.sh ${CMAKE_BINARY_DIR})
set_tests_properties(docs.commands PROPERTIES TIMEOUT 900 COST 25)
