// The figures a benchmark gives bench/run, each on a line of its own:
//   name: value unit
// The name is stable, dotted snake_case beginning with the benchmark's own
// name ("search.tab_switch_painted_median: 9.7 ms"); the unit is one word
// ("ms", "kB", "MB/s", "code"). bench/run reads these lines and nothing else,
// so rewording a benchmark's other lines, which are for people, changes no
// figure. Standard library only: every benchmark can use it.
#pragma once

#include <cstdio>
#include <string>

namespace bench {

inline void Figure(const std::string& name, double value, const std::string& unit, int digits = 1) {
    std::printf("%s: %.*f %s\n", name.c_str(), digits, value, unit.c_str());
    std::fflush(stdout);
}

} // namespace bench
