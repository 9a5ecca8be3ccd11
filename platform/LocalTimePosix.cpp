/*
 * Wraps POSIX calls: localtime_r for local readings, timegm on a copy because it normalises its
 * argument, and setenv or unsetenv followed by tzset.
 */
#include "platform/LocalTime.h"

#include <stdlib.h>
#include <time.h>

bool LocalReading(std::time_t t, std::tm& reading) {
    return ::localtime_r(&t, &reading) != nullptr;
}

std::int64_t SecondsOfUtcReading(const std::tm& reading) {
    std::tm copy = reading;
    return static_cast<std::int64_t>(::timegm(&copy));
}

void SetTimeZoneVariable(const std::optional<std::string>& tz) {
    if (tz)
        ::setenv("TZ", tz->c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}
