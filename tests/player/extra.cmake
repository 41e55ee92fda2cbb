# The player's tests play the default data set, which mg-dataset writes.
if(TARGET mg-dataset)
  add_dependencies(test_${name} mg-dataset)
endif()
# Going back replays long stretches of the show.
set(test_cost 80)
