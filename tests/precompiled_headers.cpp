// Compiles the test files' shared headers once; see tests/CMakeLists.txt.
