/*
 * Runs the built command-line tools on data directories and judges how they cope with bad files.
 * BadDataSet generates one good set with mg-dataset and hands out numbered copies, which a test
 * can damage using read_all and write_all. run_set_up and run_inspector_on then pass the copy to
 * run_program, which starts the tool as a child process and collects exit code, time, peak memory
 * and stderr in a SetUpRun. expect_outcome compares that record with the result the test expects.
 */
#include "bad_data.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

namespace {

// The paths are static, so the returned reference stays valid. Any name other than the first two
// gives mg-dataset.
const std::string& tool(const char* name) {
    static const std::string capture = std::string(MG_BINARY_DIR) + "/mg-capture";
    static const std::string inspect = std::string(MG_BINARY_DIR) + "/mg-inspect";
    static const std::string dataset = std::string(MG_BINARY_DIR) + "/mg-dataset";
    const std::string n = name;
    return n == "mg-capture" ? capture : n == "mg-inspect" ? inspect : dataset;
}

double now_seconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

// A file that can't be opened gives an empty vector, the same as an empty file.
std::vector<uint8_t> read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool write_all(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

BadDataSet::BadDataSet() {
    const SetUpRun made = run_program(tool("mg-dataset"), {root_.file("good")});
    ready_ = made.exit_code == 0;
}

// The counter goes up before use, giving case1, case2 and so on, so cases don't disturb each other
// or the good set.
std::string BadDataSet::fresh_copy() {
    const std::string dir = root_.file("case" + std::to_string(++copies_));
    std::filesystem::copy(root_.file("good"), dir, std::filesystem::copy_options::recursive);
    return dir;
}

std::vector<uint8_t> BadDataSet::original(const std::string& name) const {
    return read_all(root_.file("good") + "/" + name);
}

SetUpRun run_program(const std::string& program, const std::vector<std::string>& arguments,
                     double time_limit_seconds) {
    SetUpRun run;
    // A writable array, because mkstemp replaces the X characters in place with the name it chose.
    char errors_path[] = "/tmp/mg-baddata-errors-XXXXXX";
    const int errors_fd = ::mkstemp(errors_path);
    if (errors_fd < 0) return run;
    const double start = now_seconds();
    const pid_t child = ::fork();
    if (child == 0) {
        // From here to _exit is the child. Its stdout is discarded and its stderr goes to the
        // temporary file. If execv fails, it leaves with code 127, which is neither of the codes
        // expect_outcome accepts.
        const int null_fd = ::open("/dev/null", O_WRONLY);
        ::dup2(null_fd, 1);
        ::dup2(errors_fd, 2);
        ::setenv("SDL_VIDEODRIVER", "dummy", 1);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        ::setenv("MG_NO_MESSAGE_BOX", "1", 1);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    // Polled with a generous limit: a hang is reported, never waited out.
    for (;;) {
        // Returns 0 while the child is still running. wait4 is used because it also reports the
        // resources of that one child.
        const pid_t done = ::wait4(child, &status, WNOHANG, &usage);
        if (done == child) break;
        if (done < 0) {
            status = -1;
            break;
        }
        if (now_seconds() - start > time_limit_seconds) {
            ::kill(child, SIGKILL);
            ::wait4(child, &status, 0, &usage);
            // The killed child has already been waited for at this point, so it doesn't stay
            // behind as a zombie.
            run.timed_out = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    run.seconds = now_seconds() - start;
    run.peak_kb = usage.ru_maxrss;
    // -1 covers a timeout, a failed wait and a child ended by a signal, so a crash can't pass for
    // an ordinary exit.
    run.exit_code = !run.timed_out && status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    ::close(errors_fd);
    const std::vector<uint8_t> errors = read_all(errors_path);
    run.errors.assign(errors.begin(), errors.end());
    ::unlink(errors_path);
    return run;
}

SetUpRun run_set_up(const std::string& dir) {
    // The sound file goes one level above the case directory, which keeps the tool's output out of
    // the data under test.
    return run_program(tool("mg-capture"),
                       {"--data", dir, "--end", "0.05", "--bench", "--wav", dir + "/../capture.wav"});
}

SetUpRun run_inspector_on(const std::string& path) { return run_program(tool("mg-inspect"), {path}); }

void expect_outcome(const SetUpRun& run, Outcome outcome, const std::string& file, const std::string& what) {
    // A sanitizer report fails the case whatever outcome was expected, even when the exit code
    // looks right.
    const bool sanitizer = run.errors.find("Sanitizer") != std::string::npos ||
                           run.errors.find("runtime error:") != std::string::npos;
    EXPECT_FALSE(sanitizer) << what << ":\n" << run.errors;
    EXPECT_FALSE(run.timed_out) << what;
    // Names are compared ignoring case: a file found in another case is
    // named as the show asked for it.
    const auto lower = [](std::string text) {
        // tolower is only defined for unsigned char values and EOF, so a negative char has to be
        // converted first.
        for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
        return text;
    };
    const bool named = lower(run.errors).find(lower(file)) != std::string::npos;
    switch (outcome) {
    case Outcome::refused:
        EXPECT_EQ(run.exit_code, 1) << what << ":\n" << run.errors;
        EXPECT_TRUE(named) << what << ": the refusal does not name " << file << ":\n" << run.errors;
        break;
    case Outcome::loads:
        EXPECT_EQ(run.exit_code, 0) << what << ":\n" << run.errors;
        break;
    case Outcome::loads_named:
        EXPECT_EQ(run.exit_code, 0) << what << ":\n" << run.errors;
        EXPECT_TRUE(named) << what << ": nothing names " << file << ":\n" << run.errors;
        break;
    case Outcome::refused_or_named:
        EXPECT_TRUE(run.exit_code == 0 || run.exit_code == 1) << what << ":\n" << run.errors;
        EXPECT_TRUE(named) << what << ": nothing names " << file << ":\n" << run.errors;
        break;
    }
}
