// Leaks the sanitizer should not count in tests that run Qt: fontconfig's caches, which Qt's
// font database fills once per process and the library never frees, and libdbus's connection
// state, which Qt's desktop integration on X11 opens and the library keeps to the end of the
// process. (Linked as an object file: nothing refers to this function, so an archive would
// never pull it in.)
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libdbus-1.so\n"; }
