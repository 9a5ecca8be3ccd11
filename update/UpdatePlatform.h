// What the self-update needs from the operating system, behind one small
// interface so that tests can point it at folders of their own and record
// instead of launching anything.
#pragma once

#include <string>

class TUpdatePlatform {
public:
    virtual ~TUpdatePlatform() = default;
    // The user's temporary-files folder, ending with a separator.
    virtual std::string TempFolder();
    // The full path of the running program file.
    virtual std::string ProgramPath();
    // Starts the new release: on Windows name + ".exe" by bare name with the
    // plain show state; elsewhere the file name in folder, detached.
    virtual void StartProgram(const std::string& folder, const std::string& name);
    // At exit after an update: on Windows writes "update.bat" in the current
    // folder and starts it hidden; elsewhere removes the old program file once
    // this process has ended, unless the new program took its path.
    virtual void CleanUp(const std::string& programPath, const std::string& newProgramPath);

    static TUpdatePlatform& Instance();
    static void SetInstance(TUpdatePlatform* platform); // nullptr restores the real one
};
