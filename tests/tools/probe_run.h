#pragma once
// Runs morv-probe as a user would and reads its JSON.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

namespace morv::test {

// The standard output of a shell command; its wait status in `rc` (-1 when
// it could not be run).
inline std::string ShellOutput(const std::string& cmd, int& rc) {
    FILE* p = popen(cmd.c_str(), "r");
    EXPECT_NE(p, nullptr) << cmd;
    std::string out;
    char buf[4096];
    std::size_t n;
    while (p && (n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    rc = p ? pclose(p) : -1;
    return out;
}

// Runs the probe's sub-command with the arguments (shell-quoted by the
// caller), `input` on its standard input when given.
inline nlohmann::json RunProbe(const std::string& command, const std::string& args, const std::string& input = "") {
    std::string cmd = std::string(MORV_PROBE) + " " + command + " " + args;
    if (!input.empty()) cmd = "printf '%s' '" + input + "' | " + cmd;
    int rc = 0;
    const std::string out = ShellOutput(cmd, rc);
    EXPECT_EQ(rc, 0) << cmd;
    return nlohmann::json::parse(out);
}

// Runs the probe's sub-command with its output thrown away and its standard
// error kept; gives the exit status (-1 when it did not exit by itself).
inline int RunProbeStatus(const std::string& command, const std::string& args, std::string& err) {
    const std::string cmd = std::string(MORV_PROBE) + " " + command + " " + args + " 2>&1 >/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return -1;
    char buf[4096];
    std::size_t n;
    err.clear();
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) err.append(buf, n);
    const int rc = pclose(p);
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

}  // namespace morv::test
