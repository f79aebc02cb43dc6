#pragma once

namespace testing_support {

// The process's standard input while this lives: the read end of a pipe whose write end stays open, as a terminal
// or a launcher's pipe leaves it, where a read waits for as long as the writer lives; the input it had comes back
// afterwards. answer() sends it a line and closes it, so that a test that failed ends all the same.
class OpenStandardInput {
public:
    OpenStandardInput();
    ~OpenStandardInput();
    OpenStandardInput(const OpenStandardInput&) = delete;
    OpenStandardInput& operator=(const OpenStandardInput&) = delete;

    void answer();

private:
    int m_saved;
    int m_pipe[2] = {-1, -1};
};

} // namespace testing_support
