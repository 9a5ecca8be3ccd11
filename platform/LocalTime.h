// The local wall clock, for the request time stamp. No Qt.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

// The reading of the local wall clock (the time zone TZ names, else the
// system's) at t seconds since 1970-01-01 00:00 UTC; false when the system
// cannot tell (Windows reads no instant before 1970).
bool LocalReading(std::time_t t, std::tm& reading);

// The seconds since 1970-01-01 00:00 UTC at which a clock on UTC shows the
// reading: the inverse of the UTC reading, whatever the local zone.
std::int64_t SecondsOfUtcReading(const std::tm& reading);

// Sets the time zone variable TZ (nullopt: removes it) and has the C library
// read it again, so that LocalReading and mktime follow it.
void SetTimeZoneVariable(const std::optional<std::string>& tz);
