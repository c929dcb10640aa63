// ical_api.h - the part of libical that the calendar output calls, reached
// through a table that is filled when --format ics is asked for.
//
// wksimport does not link libical: the library and the ICU libraries it
// needs would be loaded and relocated at every start, which costs a run on
// a small worksheet more than the import itself. loadIcal() opens libical
// with dlopen and looks up each function below; calendar.cpp includes this
// header after <libical/ical.h>, and each name there stands for its entry
// in the table, so the calls read as libical's own. The entries take their
// types from libical's header; a function missing from the list is an
// undefined reference when wksimport links.
#ifndef WKSIMPORT_ICAL_API_H
#define WKSIMPORT_ICAL_API_H

#include <libical/ical.h>

#include <string>

#define WKSIMPORT_ICAL_FUNCTIONS(X)                                                               \
  X(icalcomponent_add_component)                                                                   \
  X(icalcomponent_add_property)                                                                    \
  X(icalcomponent_as_ical_string_r)                                                                \
  X(icalcomponent_free)                                                                            \
  X(icalcomponent_get_first_property)                                                              \
  X(icalcomponent_new_clone)                                                                       \
  X(icalcomponent_new_valarm)                                                                      \
  X(icalcomponent_new_vcalendar)                                                                   \
  X(icalcomponent_new_vevent)                                                                      \
  X(icaldurationtype_from_int)                                                                     \
  X(icalerrno_return)                                                                              \
  X(icalparameter_new_tzid)                                                                        \
  X(icalproperty_add_parameter)                                                                    \
  X(icalproperty_new_action)                                                                       \
  X(icalproperty_new_categories)                                                                   \
  X(icalproperty_new_description)                                                                  \
  X(icalproperty_new_dtend)                                                                        \
  X(icalproperty_new_dtstamp)                                                                      \
  X(icalproperty_new_dtstart)                                                                      \
  X(icalproperty_new_duration)                                                                     \
  X(icalproperty_new_location)                                                                     \
  X(icalproperty_new_prodid)                                                                       \
  X(icalproperty_new_rrule)                                                                        \
  X(icalproperty_new_summary)                                                                      \
  X(icalproperty_new_trigger)                                                                      \
  X(icalproperty_new_uid)                                                                          \
  X(icalproperty_new_version)                                                                      \
  X(icalproperty_new_x)                                                                            \
  X(icalproperty_set_x_name)                                                                       \
  X(icalproperty_set_tzid)                                                                         \
  X(icalrecurrencetype_clear)                                                                      \
  X(icaltime_from_timet_with_zone)                                                                 \
  X(icaltime_null_date)                                                                            \
  X(icaltime_null_time)                                                                            \
  X(icaltime_set_timezone)                                                                         \
  X(icaltimezone_free_builtin_timezones)                                                           \
  X(icaltimezone_get_builtin_timezone)                                                             \
  X(icaltimezone_get_component)                                                                    \
  X(icaltimezone_get_utc_timezone)

namespace wksimport {

// True while libical works for the calendar: libical does not check its
// allocations, so the program's allocator (host/allocator.cpp) then ends
// the run when one fails instead of giving null.
extern bool icalAllocations;

// Sets icalAllocations for its lifetime.
class IcalAllocations {
public:
  IcalAllocations() : was_(icalAllocations) { icalAllocations = true; }
  ~IcalAllocations() { icalAllocations = was_; }
  IcalAllocations(const IcalAllocations &) = delete;
  IcalAllocations &operator=(const IcalAllocations &) = delete;

private:
  bool was_;
};

struct IcalApi {
#define WKSIMPORT_ICAL_ENTRY(name) decltype(&::name) name;
  WKSIMPORT_ICAL_FUNCTIONS(WKSIMPORT_ICAL_ENTRY)
#undef WKSIMPORT_ICAL_ENTRY
};

// Filled by loadIcal(); every entry null before.
extern IcalApi icalApi;

// Opens libical (once; it stays loaded) and fills icalApi. False, with the
// reason in error, when the library or one of its functions is missing.
bool loadIcal(std::string &error);

} // namespace wksimport

// The calls of the file that includes this header go through the table
// (the loader itself defines WKSIMPORT_ICAL_LOADER to see the real names).
#ifndef WKSIMPORT_ICAL_LOADER
#define icalcomponent_add_component (*::wksimport::icalApi.icalcomponent_add_component)
#define icalcomponent_add_property (*::wksimport::icalApi.icalcomponent_add_property)
#define icalcomponent_as_ical_string_r (*::wksimport::icalApi.icalcomponent_as_ical_string_r)
#define icalcomponent_free (*::wksimport::icalApi.icalcomponent_free)
#define icalcomponent_get_first_property (*::wksimport::icalApi.icalcomponent_get_first_property)
#define icalcomponent_new_clone (*::wksimport::icalApi.icalcomponent_new_clone)
#define icalcomponent_new_valarm (*::wksimport::icalApi.icalcomponent_new_valarm)
#define icalcomponent_new_vcalendar (*::wksimport::icalApi.icalcomponent_new_vcalendar)
#define icalcomponent_new_vevent (*::wksimport::icalApi.icalcomponent_new_vevent)
#define icaldurationtype_from_int (*::wksimport::icalApi.icaldurationtype_from_int)
#define icalerrno_return (*::wksimport::icalApi.icalerrno_return)
#define icalparameter_new_tzid (*::wksimport::icalApi.icalparameter_new_tzid)
#define icalproperty_add_parameter (*::wksimport::icalApi.icalproperty_add_parameter)
#define icalproperty_new_action (*::wksimport::icalApi.icalproperty_new_action)
#define icalproperty_new_categories (*::wksimport::icalApi.icalproperty_new_categories)
#define icalproperty_new_description (*::wksimport::icalApi.icalproperty_new_description)
#define icalproperty_new_dtend (*::wksimport::icalApi.icalproperty_new_dtend)
#define icalproperty_new_dtstamp (*::wksimport::icalApi.icalproperty_new_dtstamp)
#define icalproperty_new_dtstart (*::wksimport::icalApi.icalproperty_new_dtstart)
#define icalproperty_new_duration (*::wksimport::icalApi.icalproperty_new_duration)
#define icalproperty_new_location (*::wksimport::icalApi.icalproperty_new_location)
#define icalproperty_new_prodid (*::wksimport::icalApi.icalproperty_new_prodid)
#define icalproperty_new_rrule (*::wksimport::icalApi.icalproperty_new_rrule)
#define icalproperty_new_summary (*::wksimport::icalApi.icalproperty_new_summary)
#define icalproperty_new_trigger (*::wksimport::icalApi.icalproperty_new_trigger)
#define icalproperty_new_uid (*::wksimport::icalApi.icalproperty_new_uid)
#define icalproperty_new_version (*::wksimport::icalApi.icalproperty_new_version)
#define icalproperty_new_x (*::wksimport::icalApi.icalproperty_new_x)
#define icalproperty_set_x_name (*::wksimport::icalApi.icalproperty_set_x_name)
#define icalproperty_set_tzid (*::wksimport::icalApi.icalproperty_set_tzid)
#define icalrecurrencetype_clear (*::wksimport::icalApi.icalrecurrencetype_clear)
#define icaltime_from_timet_with_zone (*::wksimport::icalApi.icaltime_from_timet_with_zone)
#define icaltime_null_date (*::wksimport::icalApi.icaltime_null_date)
#define icaltime_null_time (*::wksimport::icalApi.icaltime_null_time)
#define icaltime_set_timezone (*::wksimport::icalApi.icaltime_set_timezone)
#define icaltimezone_free_builtin_timezones (*::wksimport::icalApi.icaltimezone_free_builtin_timezones)
#define icaltimezone_get_builtin_timezone (*::wksimport::icalApi.icaltimezone_get_builtin_timezone)
#define icaltimezone_get_component (*::wksimport::icalApi.icaltimezone_get_component)
#define icaltimezone_get_utc_timezone (*::wksimport::icalApi.icaltimezone_get_utc_timezone)
#endif

#endif
