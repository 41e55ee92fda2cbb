# For each folder but the top one: a file on that floor that includes a
# header of the folder above must fail to build, and one that includes a
# header of its own floor must build. The probes are outside the default
# build; each test builds one of them.
set(probe_dir ${MG_LAYER_VIEWS}/probes)
list(LENGTH MG_LAYERS layer_count)
math(EXPR last_floor "${layer_count} - 2")
foreach(index RANGE 0 ${last_floor})
  math(EXPR above_index "${index} + 1")
  list(GET MG_LAYERS ${index} layer)
  list(GET MG_LAYERS ${above_index} above)
  foreach(pair "own;${layer}" "above;${above}")
    list(GET pair 0 kind)
    list(GET pair 1 folder)
    file(GLOB folder_headers ${CMAKE_SOURCE_DIR}/src/${folder}/*.h)
    list(GET folder_headers 0 header)
    get_filename_component(header_name ${header} NAME)
    set(probe ${probe_dir}/${layer}_includes_${kind}.cpp)
    file(CONFIGURE OUTPUT ${probe} CONTENT "#include \"${folder}/${header_name}\"\n")
    add_library(probe_${layer}_${kind} OBJECT EXCLUDE_FROM_ALL ${probe})
    target_include_directories(probe_${layer}_${kind} PRIVATE ${MG_LAYER_VIEWS}/${layer})
    add_test(NAME layers.${layer}_includes_${kind}
      COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target probe_${layer}_${kind})
    # One build at a time in the build folder.
    set_tests_properties(layers.${layer}_includes_${kind} PROPERTIES RESOURCE_LOCK build_folder)
  endforeach()
  set_tests_properties(layers.${layer}_includes_above PROPERTIES
    PASS_REGULAR_EXPRESSION "${above}/[a-z_0-9]+\\.h: No such file")
endforeach()
# A function declared on a floor must be defined on it or below: the
# libraries' symbols against the headers' floors (see the script for why
# linking a floor alone does not find these).
find_package(Python3 COMPONENTS Interpreter)
if(Python3_FOUND)
  set(floor_libraries)
  foreach(layer IN LISTS MG_LAYERS)
    list(APPEND floor_libraries ${layer}=$<TARGET_FILE:mg_${layer}>)
  endforeach()
  add_test(NAME layers.functions_defined_on_their_floor
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/layers/link_floors.py ${CMAKE_SOURCE_DIR}/src
            ${floor_libraries})
endif()
# A program that includes only the scene records links with the scene
# floor and those below it.
add_executable(probe_scene_program EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/tests/layers/scene_program.cpp)
target_include_directories(probe_scene_program PRIVATE ${MG_LAYER_VIEWS}/scene)
target_link_libraries(probe_scene_program PRIVATE mg_scene)
add_test(NAME layers.scene_floor_links_alone
  COMMAND sh -c "\"$1\" --build \"$2\" --target probe_scene_program && \"$3\"" sh ${CMAKE_COMMAND}
          ${CMAKE_BINARY_DIR} $<TARGET_FILE:probe_scene_program>)
set_tests_properties(layers.scene_floor_links_alone PROPERTIES RESOURCE_LOCK build_folder)
