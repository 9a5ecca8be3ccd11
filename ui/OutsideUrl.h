// Addresses from the network that may leave the program for the user's
// browser.
#pragma once

#include <string>

// An address that may be opened outside the program: http or https with a
// host.
bool IsOutsideUrl(const std::string& url);
// Opens such an address in the user's browser; anything else is ignored.
void OpenOutside(const std::string& url);
