// load.cpp - the DLL's entry point: the library's initialisation runs when a
// process loads QZNV-WKS.DLL, and a failed initialisation fails the load.
#include <windows.h>

#include <cstdint>

// Declared in platform.h, which is not included beside <windows.h>: its
// Global* names are the library's own.
int16_t LibMain();

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason != DLL_PROCESS_ATTACH) return TRUE;
  // The library has no per-thread state: no thread notifications.
  DisableThreadLibraryCalls(instance);
  return LibMain() ? TRUE : FALSE;
}
