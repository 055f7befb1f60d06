// Leaks the sanitizer should not count: fontconfig's caches, which Qt's font database fills
// once per process, and libdbus's connection state, which Qt's desktop integration on X11
// opens and the library keeps to the end of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libdbus-1.so\n"; }
