# The data set tests run the built mg-dataset, and test its synthesiser and
# font directly (the font is part of the engine now).
add_dependencies(test_${name} mg-dataset)
target_link_libraries(test_${name} PRIVATE mg-dataset_parts)
