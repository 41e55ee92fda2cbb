# The bad data cases run the built data set writer, capture and inspector.
add_dependencies(test_${name} mg-dataset mg-capture mg-inspect)
set(test_cost 5)
