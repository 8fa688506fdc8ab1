# The fast keystream against the bit-serial reference. Its long comparison runs the slow
# reference over 64 MiB on many threads, so it gets a time-out of its own.
add_executable(core_keystream_fast_tests keystream_fast_test.cpp)
target_link_libraries(core_keystream_fast_tests PRIVATE halvik_core GTest::gtest_main)
gtest_discover_tests(core_keystream_fast_tests PROPERTIES TIMEOUT 900)
