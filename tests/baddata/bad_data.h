// bad_data.h - the bad data set suite's helpers: a fresh copy of the
// default data set per case, one file changed in it, and the show's set-up
// run over it through mg-capture, with the outcome, the messages, the
// time and the peak memory of the run.
//
//   BadDataSet set;                               // mg-dataset into a temporary folder
//   const std::string dir = set.fresh_copy();     // the whole set, again
//   write_bytes(dir + "/tun.jpg", {});            // the damage
//   const SetUpRun run = run_set_up(dir);
//   expect_outcome(run, Outcome::refused, "tun.jpg");
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/directories.h"

// What a run of the set-up may end in. `refused`: exit 1 with a message
// naming the file; `loads`: exit 0 and the file named on stderr when
// `named` (a warning) ; `refused_or_loads`: damage that can leave valid
// data, either way with the file named.
enum class Outcome { refused, loads, loads_named, refused_or_named };

struct SetUpRun {
    int exit_code = -1;      // -1: ended by a signal or the time limit
    bool timed_out = false;
    std::string errors;      // standard error
    double seconds = 0.0;    // wall time
    long peak_kb = 0;        // peak resident memory of the process
};

class BadDataSet {
public:
    BadDataSet();
    bool ready() const { return ready_; }
    // A new directory holding the whole default data set.
    std::string fresh_copy();
    // The default data set's file of that name, as written.
    std::vector<uint8_t> original(const std::string& name) const;

private:
    TempDirectory root_;
    bool ready_ = false;
    int copies_ = 0;
};

// Runs program (a path) with the arguments; standard output is dropped.
SetUpRun run_program(const std::string& program, const std::vector<std::string>& arguments,
                     double time_limit_seconds = 300.0);

// The show's set-up over dir (mg-capture --end 0.05 --bench --wav).
SetUpRun run_set_up(const std::string& dir);
// mg-inspect on one file.
SetUpRun run_inspector_on(const std::string& path);

// Checks the run against the outcome; `file` must be named on a refusal
// (and, for loads_named, on stderr). `what` labels the failures.
void expect_outcome(const SetUpRun& run, Outcome outcome, const std::string& file, const std::string& what);

std::vector<uint8_t> read_all(const std::string& path);
bool write_all(const std::string& path, const std::vector<uint8_t>& bytes);
