target_link_libraries(test_${name} PRIVATE 3ds)
