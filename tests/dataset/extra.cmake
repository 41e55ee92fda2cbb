# The data set tests run the built mg-dataset, and test its synthesiser and
# font directly.
add_dependencies(test_${name} mg-dataset)
target_sources(test_${name} PRIVATE
  ${CMAKE_SOURCE_DIR}/tools/mg-dataset/synth.cpp
  ${CMAKE_SOURCE_DIR}/tools/mg-dataset/det_math.cpp
  ${CMAKE_SOURCE_DIR}/tools/mg-dataset/font.cpp)
target_include_directories(test_${name} PRIVATE ${CMAKE_SOURCE_DIR}/tools/mg-dataset)
