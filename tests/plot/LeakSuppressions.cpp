// fontconfig keeps its configuration and pattern caches for the life of the
// process; LeakSanitizer would report them at exit. They are not ours to free.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig\nleak:libpango\nleak:libharfbuzz\nleak:libglib\n";
}
