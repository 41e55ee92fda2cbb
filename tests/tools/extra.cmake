# The tool tests run the built inspector.
add_dependencies(test_${name} mg-inspect)
