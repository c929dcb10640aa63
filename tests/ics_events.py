#!/usr/bin/env python3
"""Reads an iCalendar file with python3-icalendar, a reader independent of
libical, and prints one line per event:

    UID|START|SUMMARY|RRULE|TRIGGER[,TRIGGER...]

START is the start as Python sees it (date, or date and time, with the time
zone's name when the time has one), RRULE the rule as icalendar writes it,
TRIGGER each alarm's trigger. Exit status 3 when the icalendar module is
missing, 1 when the file does not read as a calendar."""
import sys

try:
    import icalendar
except ImportError:
    sys.exit(3)


def main(path):
    with open(path, "rb") as f:
        calendar = icalendar.Calendar.from_ical(f.read())
    if calendar.name != "VCALENDAR":
        return 1
    for event in calendar.walk("VEVENT"):
        start = event.decoded("DTSTART")
        text = start.isoformat(" ")
        if getattr(start, "tzinfo", None) is not None:
            text += " " + str(start.tzinfo.zone if hasattr(start.tzinfo, "zone") else start.tzinfo)
        rule = event.get("RRULE")
        triggers = [a.get("TRIGGER").to_ical().decode() for a in event.walk("VALARM")]
        print("|".join([str(event.get("UID")), text, str(event.get("SUMMARY")),
                        rule.to_ical().decode() if rule is not None else "",
                        ",".join(triggers)]))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
