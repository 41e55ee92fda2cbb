# The data set tests run the built mg-dataset.
add_dependencies(test_${name} mg-dataset)
