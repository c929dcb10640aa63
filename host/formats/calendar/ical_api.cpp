// ical_api.cpp - libical opened when the calendar output is asked for.
#define WKSIMPORT_ICAL_LOADER
#include "formats/calendar/ical_api.h"

#include <dlfcn.h>

namespace wksimport {

bool icalAllocations = false;

IcalApi icalApi{};

bool loadIcal(std::string &error) {
  // Once: the handle stays open for the rest of the run, so that the
  // functions in the table stay valid.
  static void *library = nullptr;
  if (library) return true;
  void *handle = dlopen(WKSIMPORT_LIBICAL_SONAME, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char *why = dlerror();
    error = std::string("--format ics needs libical (" WKSIMPORT_LIBICAL_SONAME "), which could not be loaded");
    if (why) error += std::string(": ") + why;
    return false;
  }
  IcalApi api{};
  const char *missing = nullptr;
#define WKSIMPORT_ICAL_LOOKUP(name)                                                                \
  if (!missing) {                                                                                  \
    api.name = reinterpret_cast<decltype(api.name)>(dlsym(handle, #name));                         \
    if (!api.name) missing = #name;                                                                \
  }
  WKSIMPORT_ICAL_FUNCTIONS(WKSIMPORT_ICAL_LOOKUP)
#undef WKSIMPORT_ICAL_LOOKUP
  if (missing) {
    dlclose(handle);
    error = std::string("--format ics needs libical (" WKSIMPORT_LIBICAL_SONAME "), whose ") +
            missing + " could not be found";
    return false;
  }
  icalApi = api;
  library = handle;
  return true;
}

} // namespace wksimport
