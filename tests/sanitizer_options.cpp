// Leak checking in the tests: the system's font configuration library keeps allocations for the
// life of the process once a Qt widget has used a font; they are not ours to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
