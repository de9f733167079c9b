// Standard output and error captured for the life of the object, so that a
// test that throws or fails part way never leaves a capture running for
// the tests after it.
#pragma once

#include <gtest/gtest.h>

#include <string>

class Captured_output {
public:
    Captured_output() {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
    }
    ~Captured_output() {
        if (!taken) {
            std::string out, err;
            take(out, err);
        }
    }
    Captured_output(const Captured_output &) = delete;
    Captured_output &operator=(const Captured_output &) = delete;
    // Ends the capture and hands over what was written.
    void take(std::string &out, std::string &err) {
        out = testing::internal::GetCapturedStdout();
        err = testing::internal::GetCapturedStderr();
        taken = true;
    }

private:
    bool taken = false;
};
