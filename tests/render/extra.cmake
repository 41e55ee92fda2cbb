# The simplifier is measured against meshoptimizer's (a peer here, never
# in the engine) on generated models of the data set's geometry.
find_package(meshoptimizer REQUIRED)
target_link_libraries(test_${name} PRIVATE meshoptimizer::meshoptimizer mg-dataset_parts)
set(test_cost 30)
