# The tool tests run the built inspector and the data set writer.
add_dependencies(test_${name} mg-inspect)
add_dependencies(test_${name} mg-dataset)
