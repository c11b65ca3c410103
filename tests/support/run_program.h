// Runs a command line through the shell (POSIX: popen), bounded by
// `timeout`, and keeps what it printed: the tests of the command-line tools
// run them this way.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace orvane::test {

struct ProgramRun {
    int exitCode = -1;   // -1: it did not exit by itself
    std::string output;  // standard output and standard error
};

inline ProgramRun RunProgram(const std::string& commandLine, int seconds = 120) {
    ProgramRun r;
    const std::string cmd = "timeout " + std::to_string(seconds) + " " + commandLine + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[512];
    while (fgets(buf, sizeof buf, p)) r.output += buf;
    const int status = pclose(p);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

}  // namespace orvane::test
