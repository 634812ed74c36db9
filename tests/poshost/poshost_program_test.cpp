// The program's contract with the scripts and tests that start it: the
// first line of standard output names the port, a stop signal ends it
// cleanly, and it refuses to start without its keys or with a bad file.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace {

struct Started {
    pid_t pid = -1;
    FILE* out = nullptr;
};

// Runs poshost with the arguments; unset names environment variables the
// child goes without. Standard error is discarded.
Started Start(std::vector<std::string> arguments, const std::vector<const char*>& unset = {}) {
    int pipe[2];
    if (::pipe(pipe) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipe[1], 1);
        std::freopen("/dev/null", "w", stderr);
        ::close(pipe[0]);
        for (const char* name : unset) ::unsetenv(name);
        arguments.insert(arguments.begin(), POSHOST_EXE);
        std::vector<char*> argv;
        for (std::string& a : arguments) argv.push_back(&a[0]);
        argv.push_back(nullptr);
        ::execv(POSHOST_EXE, argv.data());
        ::_exit(127);
    }
    ::close(pipe[1]);
    return {pid, ::fdopen(pipe[0], "r")};
}

std::string FirstLine(const Started& s) {
    char line[256] = {};
    if (!s.out || !std::fgets(line, sizeof line, s.out)) return std::string();
    return line;
}

int ExitStatus(Started& s) {
    int status = 0;
    ::waitpid(s.pid, &status, 0);
    if (s.out) std::fclose(s.out);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(PoshostProgram, NamesItsPortFirstAndStopsOnSignal) {
    Started host = Start({"--listen", "127.0.0.1:0", "--quiet"});
    const std::string line = FirstLine(host);
    EXPECT_TRUE(std::regex_match(line, std::regex("listening on 127\\.0\\.0\\.1:[1-9][0-9]*\n")))
        << line;
    ::kill(host.pid, SIGTERM);
    EXPECT_EQ(ExitStatus(host), 0);
}

TEST(PoshostProgram, RefusesToStartWithoutWhatItNeeds) {
    const std::string scenario = ::testing::TempDir() + "poshost_bad_scenario.json";
    {
        std::ofstream out(scenario);
        out << "{\"rules\": [{\"fault\": \"lightning\"}]}";
    }
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::vector<const char*> unset;
    };
    const Case cases[] = {
        {"no cipher phrases", {"--listen", "127.0.0.1:0"},
         {"POSCOMM_CIPHER_PHRASE_24", "POSCOMM_CIPHER_PHRASE_12", "POSCOMM_KEYFILE"}},
        {"a bad scenario", {"--scenario", scenario}, {}},
        {"a missing journal folder", {"--journal", "/nonexistent/folder/journal.jsonl"}, {}},
        {"an envelope key without merchant", {"--envelope-key", "11,22,33"}, {}},
        {"an unknown fault", {"--fault", "lightning"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Started host = Start(c.arguments, c.unset);
        EXPECT_EQ(FirstLine(host), "");
        EXPECT_EQ(ExitStatus(host), 2);
    }
    std::remove(scenario.c_str());
}

TEST(PoshostProgram, ListsTheTestCards) {
    Started list = Start({"--test-cards"});
    std::string all;
    char line[256];
    while (list.out && std::fgets(line, sizeof line, list.out)) all += line;
    EXPECT_EQ(ExitStatus(list), 0);
    EXPECT_NE(all.find("4938410000000513  50000   declined 51 INSUFFICIENT FUNDS"),
              std::string::npos);
}

}  // namespace
