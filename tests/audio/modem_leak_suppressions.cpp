// Hamlib registers its rig descriptions once per process and never frees them; that is not a
// leak of ours. The leak checker of the sanitizer build asks for this list.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() {
  return "leak:rig_register\n";
}
