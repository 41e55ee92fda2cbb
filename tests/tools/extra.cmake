# The tool tests run the built tools and the data set writer.
add_dependencies(test_${name} mg-inspect mg-capture mg-dataset)
# lib3ds reads the data set's 3DS scenes beside our reader.
target_link_libraries(test_${name} PRIVATE 3ds)
set(test_cost 10)
# mg-capture's parts (frame rates, framing, Y'CbCr) are tested directly too.
target_link_libraries(test_${name} PRIVATE mg-capture_parts)
