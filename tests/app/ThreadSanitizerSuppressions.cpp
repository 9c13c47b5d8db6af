// Fontconfig fills its caches on a thread of its own and pango reads them on
// the main thread, synchronised inside those (uninstrumented) libraries where
// ThreadSanitizer cannot see it. Our code shares nothing with that thread.
extern "C" const char* __tsan_default_suppressions() {
    return "race:libfontconfig.so\nrace:libpangoft2-1.0.so\nrace:libpango-1.0.so\n";
}
