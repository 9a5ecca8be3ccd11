// Files and folders where the systems differ: creating a file exclusively,
// writing it through to the disk, and a folder only this user may enter. No Qt.
#pragma once

#include <cstdio>
#include <string>

// Creates the file at path for writing in binary, only where nothing exists
// under that name (not even a link); nullptr otherwise.
std::FILE* OpenNewFile(const std::string& path);

// Flushes the file's buffers and has the system write it through to the disk
// before it returns; false when either fails.
bool SyncToDisk(std::FILE* file);

// Makes a folder under a fresh name that starts with base (a path and the
// start of a name) and returns its path, without a trailing separator; empty
// when none could be made. Where the system has modes, only this user may
// enter it (0700); its name cannot be guessed.
std::string MakePrivateFolder(const std::string& base);
