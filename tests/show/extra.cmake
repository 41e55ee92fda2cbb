# The golden frames are rendered from the default data set, which
# mg-dataset writes.
if(TARGET mg-dataset)
  add_dependencies(test_${name} mg-dataset)
endif()
set(test_cost 30)
