// The benchmarks build their archive with the tests' ZIP writer; only bench/*.cpp are compiled here, so its
// source is taken in whole.
#include "core/io/tests/ZipWriter.cpp"
