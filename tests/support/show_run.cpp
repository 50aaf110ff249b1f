// Starting the show as a child process and collecting what it left.
#include "tests/support/show_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <iterator>

namespace testsupport {

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened reads as an empty string.
std::string ReadText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Only makes up a name and creates nothing. The process id keeps parallel test processes apart,
// and the atomic counter keeps calls and threads within one process apart.
fs::path FreshPath(const std::string& name) {
    static std::atomic<int> count{0};
    return fs::temp_directory_path() /
           ("zorven-" + name + "-" + std::to_string(::getpid()) + "-" + std::to_string(count++));
}

}  // namespace

ShowProcess::ShowProcess(const fs::path& dir, const std::string& program,
                         const std::vector<std::string>& args)
    : outputs_(FreshPath("output")) {
    fs::create_directories(outputs_);
    const std::string outPath = (outputs_ / "stdout").string(),
                      errPath = (outputs_ / "stderr").string();
    std::vector<std::string> argvStrings;
    argvStrings.push_back(program);
    argvStrings.insert(argvStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // These pointers go into the strings' own buffers, so argvStrings must be complete before the
    // first is taken and must not change until the spawn.
    for (std::string& a : argvStrings) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> env;
    for (char** e = environ; *e != nullptr; ++e) {
        // The equals sign is part of the match, so a variable whose name merely begins with
        // DISPLAY is passed on.
        if (std::strncmp(*e, "DISPLAY=", 8) != 0 && std::strncmp(*e, "WAYLAND_DISPLAY=", 16) != 0)
            env.push_back(*e);
    }
    env.push_back(nullptr);
    // posix_spawn, not fork: tests that run shows from several threads at once stay safe.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The actions run in the child in the order they are added, before the program is executed. A
    // program name such as ./ZORVEN.EXE is therefore resolved in `dir`.
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    // The call returns its error directly. On failure the result is filled in at once with 127,
    // the shell's code for a command not found, and the pid of -1 makes Ended and Wait return
    // without waiting for a child.
    if (posix_spawnp(&pid_, program.c_str(), &actions, nullptr, argv.data(), env.data()) != 0) {
        pid_ = -1;
        result_.exitCode = 127;
        result_.err = "cannot start " + program;
    }
    posix_spawn_file_actions_destroy(&actions);
}

ShowProcess::~ShowProcess() {
    // A child still uncollected is killed and then reaped, so that no zombie stays behind. Once it
    // has been collected its pid may belong to another process and must not be signalled.
    if (pid_ > 0 && !waited_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    // The error code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(outputs_, ignored);
}

std::string ShowProcess::ErrSoFar() const {
    return ReadText(outputs_ / "stderr");
}

// Called once, after waitpid has reaped the child. Setting waited_ stops any further wait on that
// pid. An end by signal 11 gives exit code 139 and signal 11.
void ShowProcess::Collect(int status) {
    waited_ = true;
    result_.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result_.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    result_.out = ReadText(outputs_ / "stdout");
    result_.err = ReadText(outputs_ / "stderr");
}

bool ShowProcess::Ended() {
    if (waited_ || pid_ < 0) return true;
    int status = 0;
    // With WNOHANG the call returns 0 while the child still runs. When it has ended, this reaps
    // it, so the result is collected here and a later Wait returns the stored copy.
    if (waitpid(pid_, &status, WNOHANG) != pid_) return false;
    Collect(status);
    return true;
}

ShowResult ShowProcess::Wait() {
    if (waited_ || pid_ < 0) return result_;
    int status = 0;
    // A signal caught by the test process can interrupt the wait, which is then simply taken up
    // again.
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    Collect(status);
    return result_;
}

ShowResult Run(const fs::path& dir, const std::string& program,
               const std::vector<std::string>& args) {
    ShowProcess p(dir, program, args);
    // The result is returned by value, before the destructor of `p` deletes the output files.
    return p.Wait();
}

ShowResult RunShow(const std::vector<std::string>& args, const fs::path& dir) {
    return Run(dir, "./ZORVEN.EXE", args);
}

TempFolder::TempFolder(const std::string& name) : path_(FreshPath(name)) {
    fs::remove_all(path_);
    fs::create_directories(path_);
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

std::string TempDir(const std::string& name) {
    const fs::path dir = FreshPath(name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir.string();
}

}  // namespace testsupport
