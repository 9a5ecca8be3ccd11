// Starting a program detached from this process (POSIX): its own session, not
// a child of this process, standard streams on /dev/null, no descriptor of
// ours but the one passed on.
#pragma once

#include <string>
#include <vector>

// argv[0] is the program's path. passFd, when not -1, becomes descriptor 3 of
// the new process. True when the program could be started.
bool SpawnDetached(const std::vector<std::string>& argv, int passFd = -1);
