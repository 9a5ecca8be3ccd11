#include "platform/LocalTime.h"

#include <stdlib.h>
#include <time.h>

bool LocalReading(std::time_t t, std::tm& reading) {
    return ::localtime_s(&reading, &t) == 0;
}

std::int64_t SecondsOfUtcReading(const std::tm& reading) {
    std::tm copy = reading;
    return static_cast<std::int64_t>(::_mkgmtime(&copy));
}

void SetTimeZoneVariable(const std::optional<std::string>& tz) {
    // An empty value removes the variable from the C library's environment.
    ::_putenv_s("TZ", tz ? tz->c_str() : "");
    ::_tzset();
}
