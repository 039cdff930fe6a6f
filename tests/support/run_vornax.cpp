#include "tests/support/run_vornax.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>
#include "tests/support/build_paths.h"
#include "tests/support/started_processes.h"

namespace fs = std::filesystem;

namespace {
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}
}  // namespace

TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "vornax-test-XXXXXX").string();
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
    path_ = buf.data();
}

TempDir::~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
}

void TempDir::write(const std::string& relative, const std::string& contents) const {
    fs::path p = fs::path(path_) / relative;
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out << contents;
}

std::string TempDir::read(const std::string& relative) const { return slurp(file(relative)); }

bool TempDir::exists(const std::string& relative) const { return fs::exists(fs::path(path_) / relative); }

std::vector<std::string> list_files(const std::string& folder) {
    std::vector<std::string> files;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (ec) break;
        if (it->is_regular_file()) files.push_back(fs::relative(it->path(), folder).string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

VornaxRun run_vornax(const VornaxRunOptions& options) {
    std::unique_ptr<TempDir> own;
    std::string folder = options.folder;
    if (folder.empty()) {
        own = std::make_unique<TempDir>();
        folder = own->path();
    }
    std::string program = options.program.empty() ? std::string(build_paths::program) : options.program;
    // The program runs from the folder (a link to the built one): what it
    // writes beside itself (its crash and exit reports, the start-up error
    // file) lands there and never in the build folder. Another program's link
    // goes again after the run.
    std::string linked;
    const std::string copy = folder + "/" + (options.program.empty() ? std::string("vornax")
                                                                      : fs::path(program).filename().string());
    std::error_code same_ec;
    const bool in_folder = fs::exists(copy, same_ec) && fs::equivalent(copy, program, same_ec);
    if (options.copy_binary && !in_folder) {
        std::error_code ec;
        fs::remove(copy, ec);
        fs::create_hard_link(program, copy, ec);
        if (ec) fs::copy_file(program, copy, fs::copy_options::overwrite_existing);
        program = copy;
        if (!options.program.empty()) linked = copy;
    }
    // Output goes to files outside the folder so that they are not among its files.
    TempDir capture;
    std::string out_path = capture.file("stdout"), err_path = capture.file("stderr");

    // The program never needs a sound card here: SDL's dummy audio driver (a case may name another).
    // Nor the machine's pads: with the pad backend off, no pad thread prints its status at a moment
    // of its own among the lines a test reads, and a pad plugged into the machine changes nothing.
    std::vector<std::string> env_strings = {"PATH=/usr/bin:/bin", "HOME=" + folder, "VORNAX_NO_DIALOG=1",
                                            "SDL_AUDIODRIVER=dummy", "VORNAX_PAD_BACKEND=none"};
    for (const auto& pair : options.env) {
        const std::string& k = pair.first;  // a named reference: clang 14 lambdas cannot capture bindings
        auto same = [&](const std::string& e) { return e.compare(0, k.size() + 1, k + "=") == 0; };
        env_strings.erase(std::remove_if(env_strings.begin(), env_strings.end(), same), env_strings.end());
        env_strings.push_back(k + "=" + pair.second);
    }
    for (const std::string& k : options.unset) {
        auto same = [&](const std::string& e) { return e.compare(0, k.size() + 1, k + "=") == 0; };
        env_strings.erase(std::remove_if(env_strings.begin(), env_strings.end(), same), env_strings.end());
    }
    std::vector<char*> envp, argv;
    for (auto& e : env_strings) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = {program};
    args.insert(args.end(), options.args.begin(), options.args.end());
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    const pid_t parent = getpid();
    pid_t pid = fork();
    if (pid == 0) {
        if (!started_child_setup(parent)) _exit(127);
        const std::string& cwd = options.working_dir.empty() ? folder : options.working_dir;
        if (chdir(cwd.c_str()) != 0) _exit(126);
        int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 1);
        dup2(err, 2);
        execve(program.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    VornaxRun run;
    int status = 0;
    if (pid < 0) {
        run.err = "no fork";
        return run;
    }
    started_group_add(pid);
    // The program's group goes with it: what it started and left running is
    // killed once it has ended (its pid, and so the group, is still held until
    // it is reaped).
    int waited_ms = 0;
    while (true) {
        siginfo_t info{};
        int r = waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT);
        if (r == 0 && info.si_pid == pid) {
            status = options.keep_successor ? started_leader_reap(pid) : started_group_reap(pid);
            break;
        }
        if (r < 0 && errno != EINTR) {
            status = started_group_reap(pid);
            break;
        }
        if (waited_ms >= options.timeout_seconds * 1000) {
            run.timed_out = true;
            status = started_group_end(pid, false);
            break;
        }
        usleep(2000);
        waited_ms += 2;
    }
    if (status != -1 && WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
    if (status != -1 && WIFSIGNALED(status)) run.signal = WTERMSIG(status);
    run.out = slurp(out_path);
    run.err = slurp(err_path);
    if (!linked.empty()) {
        std::error_code ec;
        fs::remove(linked, ec);
    }
    run.files = list_files(folder);
    run.files.erase(std::remove(run.files.begin(), run.files.end(), std::string("vornax")), run.files.end());
    return run;
}
