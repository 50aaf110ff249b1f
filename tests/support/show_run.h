// Running the show from a test: a program (ZORVEN.EXE as a rule) with options in a folder, its
// exit code and what it wrote to standard output and error; and temporary folders for what a
// test writes (containers of its own, traces, dumps).
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

struct ShowResult {
    int exitCode = -1;  // the exit status, or 128 + N when signal N ended it
    int signal = 0;     // the signal that ended it; 0 when it exited
    std::string out;    // standard output
    std::string err;    // standard error
};

// A program started in `dir` with `args` (looked up on PATH when its name holds no slash):
// standard input from /dev/null, standard output and error kept apart in files of its own (never
// in `dir`), and no display in its environment, so that the launcher never opens a window from
// a test.
class ShowProcess {
  public:
    ShowProcess(const std::filesystem::path& dir, const std::string& program,
                const std::vector<std::string>& args);
    ~ShowProcess();
    ShowProcess(const ShowProcess&) = delete;
    ShowProcess& operator=(const ShowProcess&) = delete;

    pid_t Pid() const { return pid_; }
    // Whether the program has ended (it is not waited for).
    bool Ended();
    // What the program has written to its standard error so far.
    std::string ErrSoFar() const;
    // Waits for the program to end and gives what it left.
    ShowResult Wait();

  private:
    void Collect(int status);

    pid_t pid_ = -1;
    std::filesystem::path outputs_;
    bool waited_ = false;
    ShowResult result_;
};

// Runs `program` in `dir` and waits for it.
ShowResult Run(const std::filesystem::path& dir, const std::string& program,
               const std::vector<std::string>& args);
// ./ZORVEN.EXE with `args` in `dir` (the build folder, where the container lies, by default).
ShowResult RunShow(const std::vector<std::string>& args, const std::filesystem::path& dir = ".");

// A fresh empty folder under the system's temporary folder, named after `name` and this
// process, removed with the object.
class TempFolder {
  public:
    explicit TempFolder(const std::string& name);
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// A fresh empty folder as TempFolder makes it, left for the caller to remove.
std::string TempDir(const std::string& name);

}  // namespace testsupport
