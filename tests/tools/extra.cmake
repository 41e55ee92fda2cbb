# The tool tests run the built tools and the data set writer.
add_dependencies(test_${name} mg-inspect mg-capture mg-dataset)
