# The data set tests run the built mg-dataset, and test its synthesiser and
# font directly (the font is part of the engine now).
add_dependencies(test_${name} mg-dataset)
target_sources(test_${name} PRIVATE
  ${CMAKE_SOURCE_DIR}/tools/mg-dataset/synth.cpp
  ${CMAKE_SOURCE_DIR}/tools/mg-dataset/det_math.cpp)
target_include_directories(test_${name} PRIVATE ${CMAKE_SOURCE_DIR}/tools/mg-dataset)
