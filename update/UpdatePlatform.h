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
    // Starts the program file fileName (see ProgramFileName) in folder: on
    // Windows with the plain show state, elsewhere detached. True when it has
    // started; false when it is missing or cannot be run.
    virtual bool StartProgram(const std::string& folder, const std::string& fileName);
    // At exit after an update: on Windows writes "update.bat" in the current
    // folder and starts it hidden; elsewhere removes the old program file once
    // this process has ended, unless the new program took its path.
    virtual void CleanUp(const std::string& programPath, const std::string& newProgramPath);

    // The program file of a release named name: name + ".exe" on Windows, the
    // name itself elsewhere.
    static std::string ProgramFileName(const std::string& name);

    static TUpdatePlatform& Instance();
    static void SetInstance(TUpdatePlatform* platform); // nullptr restores the real one
};
