// What the leak checker of the sanitizer build would take for leaks of ours in the libraries
// under the modem line. Hamlib registers its rig descriptions once per process and never
// frees them. ALSA's plugins (such as the PulseAudio bridge that PortAudio's device scan
// loads) leave memory behind that only they pointed to when they are unloaded; this test
// program therefore never unloads a shared library (dlclose does nothing), and that memory
// stays reachable.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() {
  return "leak:rig_register\n";
}

extern "C" int dlclose(void* handle);
extern "C" int dlclose(void* /*handle*/) {
  return 0;
}
