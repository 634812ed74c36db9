#ifndef TESTS_POSCTL_PROGRAM_RUN_H
#define TESTS_POSCTL_PROGRAM_RUN_H

// Runs a program as a shell would, with a given environment, and collects
// its exit status and output; or starts one that keeps running.

#include <sys/types.h>

#include <string>
#include <vector>

namespace posctl_test {

struct ProgramRun {
    int status = -1;  // exit status, or 128 + signal
    std::string out, err;
};

// environment: "NAME=value" texts, the whole environment of the program.
ProgramRun RunProgram(const std::string& path, const std::vector<std::string>& args,
                      const std::vector<std::string>& environment);

// A program left running, with its standard output readable line by line.
class RunningProgram {
  public:
    RunningProgram(const std::string& path, const std::vector<std::string>& args,
                   const std::vector<std::string>& environment);
    ~RunningProgram();  // stops it
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    // The next line of its output without the line end; empty after 10 s.
    std::string ReadLine();

  private:
    pid_t pid_ = -1;
    int out_ = -1;
    std::string pending_;
};

}  // namespace posctl_test

#endif
