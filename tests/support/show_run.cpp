// Starting the show as a child process and collecting what it left.
#include "tests/support/show_run.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <iterator>

namespace testsupport {

namespace fs = std::filesystem;

namespace {

std::string ReadText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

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
    const fs::path outPath = outputs_ / "stdout", errPath = outputs_ / "stderr";
    std::vector<std::string> argvStrings;
    argvStrings.push_back(program);
    argvStrings.insert(argvStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argvStrings) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
        if (chdir(dir.c_str()) != 0) _exit(126);
        const int in = open("/dev/null", O_RDONLY);
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        execv(program.c_str(), argv.data());
        _exit(127);
    }
}

ShowProcess::~ShowProcess() {
    if (pid_ > 0 && !waited_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    std::error_code ignored;
    fs::remove_all(outputs_, ignored);
}

ShowResult ShowProcess::Wait() {
    if (waited_ || pid_ < 0) return result_;
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    waited_ = true;
    result_.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result_.out = ReadText(outputs_ / "stdout");
    result_.err = ReadText(outputs_ / "stderr");
    return result_;
}

ShowResult Run(const fs::path& dir, const std::string& program,
               const std::vector<std::string>& args) {
    ShowProcess p(dir, program, args);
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

void TempFolder::LinkShow(const fs::path& show) {
    fs::create_symlink(fs::absolute(show), path_ / "ZORVEN.EXE");
}

std::string TempDir(const std::string& name) {
    const fs::path dir = FreshPath(name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir.string();
}

}  // namespace testsupport
