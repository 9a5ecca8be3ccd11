/*
 * Builds the pieces of a signed request: two escaping rules, an integer stamp taken from a
 * replaceable clock, and a signature over the publisher id, the stamp and the condition values.
 * GetStamp reads the clock under a mutex, so SetStampClock can swap the clock from another thread.
 */
#include "service/Request.h"

#include <ctime>
#include <mutex>

#include "VelmoraConfig.h"
#include "platform/LocalTime.h"
#include "service/Md5.h"

std::string ServerUrl = VELMORA_SERVER_URL;
std::string FallbackServerUrl = VELMORA_FALLBACK_SERVER_URL;
const char* const PublisherId = VELMORA_PUBLISHER_ID;

namespace {
constexpr char HexUpper[] = "0123456789ABCDEF";

std::mutex ClockMutex;
std::function<std::chrono::system_clock::time_point()> StampClock;
} // namespace

// Encodes every byte, letters and digits included, so the output is always three times as long; a
// space becomes %20.
std::string PercentEncode(std::string_view text) {
    std::string out;
    out.reserve(text.size() * 3);
    for (unsigned char c : text) {
        out.push_back('%');
        out.push_back(HexUpper[c >> 4]);
        out.push_back(HexUpper[c & 0x0f]);
    }
    return out;
}

std::string ReverseString(std::string_view text) {
    return std::string(text.rbegin(), text.rend());
}

std::string QueryValue(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (unsigned char c : value) {
        // The comma is kept as is, so comma-separated lists such as several ids keep their
        // separators.
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '.' || c == '_' || c == '~' || c == ',';
        if (plain) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(HexUpper[c >> 4]);
            out.push_back(HexUpper[c & 0x0f]);
        }
    }
    return out;
}

int32_t StampAt(std::chrono::system_clock::time_point when) {
    using namespace std::chrono;
    const int64_t ms = duration_cast<milliseconds>(when.time_since_epoch()).count();
    int64_t secs = ms / 1000;
    int64_t frac = ms % 1000;
    // Floors the seconds for instants before the epoch: -1500 ms gives -2 s and 500 ms, not -1 s
    // and -500 ms.
    if (frac < 0) {
        frac += 1000;
        secs -= 1;
    }
    // The local wall-clock reading, taken as if it were UTC. Where the system
    // cannot read the local clock at that instant (Windows before 1970), the
    // clock is read as UTC.
    const time_t t = static_cast<time_t>(secs);
    tm local{};
    const int64_t localSecs = LocalReading(t, local) ? SecondsOfUtcReading(local) : secs;
    const int64_t localMs = localSecs * 1000 + frac - int64_t(28800) * 1000;
    // Truncation toward zero, then the 32-bit wrap of the original integer type.
    return static_cast<int32_t>(localMs / 1000);
}

int32_t GetStamp() {
    std::chrono::system_clock::time_point now;
    {
        std::lock_guard lock(ClockMutex);
        // When no clock has been set, the system clock is used.
        now = StampClock ? StampClock() : std::chrono::system_clock::now();
    }
    return StampAt(now);
}

void SetStampClock(std::function<std::chrono::system_clock::time_point()> clock) {
    std::lock_guard lock(ClockMutex);
    StampClock = std::move(clock);
}

std::string MakeSign(std::string_view pid, std::string_view stamp, std::string_view inner) {
    std::string input;
    input.reserve(pid.size() + 2 * stamp.size() + 32);
    input.append(pid);
    // With the stamp "1234", the input is pid + "4321" + the MD5 hex of inner + "1234", and that
    // input is hashed again to 32 lowercase hex digits.
    input.append(ReverseString(stamp));
    input.append(Md5Hex(inner));
    input.append(stamp);
    return Md5Hex(input);
}
