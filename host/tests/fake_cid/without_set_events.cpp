// A library that is loadable but lacks SetEvents (an old or wrong build).
extern "C" __attribute__((visibility("default"))) void CidStart() {}
