# The tool tests run the built tools.
add_dependencies(test_${name} mg-inspect mg-capture)
