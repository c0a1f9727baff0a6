// The library tests' helpers (bundles in temporary plug-in folders, child processes), shared.
#include "tests/library/LibraryTestSupport.cpp"
