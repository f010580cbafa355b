// The peer tools (qpdf, mutool, sha256sum) judge the output from outside.
// scripts/install-deps.sh installs every one of them, so a test that needs
// one fails when it is missing: a judge that did not run must not pass for a
// clean result.
//
//   ASSERT_TRUE(peerToolInstalled("qpdf"));
#ifndef CORVEX_TESTS_SUPPORT_PEERTOOLS_H
#define CORVEX_TESTS_SUPPORT_PEERTOOLS_H

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

inline ::testing::AssertionResult peerToolInstalled(const std::string& name)
{
    if (std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << name << " is not installed; the tests judge the output with it "
           << "(bash scripts/install-deps.sh installs it)";
}

#endif
