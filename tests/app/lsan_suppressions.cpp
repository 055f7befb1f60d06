// Leaks the sanitizer should not count: fontconfig's caches, which Qt's font database fills
// once per process and the library never frees.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
