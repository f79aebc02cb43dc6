#include "platform/StandardInput.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The process's standard input while this lives: the read end of a pipe whose write end stays open, as a terminal
// or a launcher's pipe leaves it; the input it had comes back afterwards.
class PipeOnStandardInput {
public:
    PipeOnStandardInput()
        : m_saved(::dup(STDIN_FILENO))
    {
        EXPECT_EQ(::pipe2(m_pipe, O_CLOEXEC), 0);
        EXPECT_EQ(::dup2(m_pipe[0], STDIN_FILENO), STDIN_FILENO);
    }
    ~PipeOnStandardInput()
    {
        ::dup2(m_saved, STDIN_FILENO);
        for (const int fd : {m_saved, m_pipe[0], m_pipe[1]})
            ::close(fd);
    }

private:
    int m_saved;
    int m_pipe[2] = {-1, -1};
};

struct stat statusOf(int fd)
{
    struct stat s {};
    EXPECT_EQ(::fstat(fd, &s), 0);
    return s;
}

} // namespace

// A read of the standard input would wait on the open pipe for as long as its writer lives; once the program has
// pointed it at the null device, a read ends at once with nothing.
TEST(StandardInput, IsTheNullDevice)
{
    const PipeOnStandardInput pipe;
    ASSERT_TRUE(S_ISFIFO(statusOf(STDIN_FILENO).st_mode));
    ASSERT_TRUE(platform::StandardInput::useNullDevice());
    struct stat null {};
    ASSERT_EQ(::stat("/dev/null", &null), 0);
    const struct stat input = statusOf(STDIN_FILENO);
    EXPECT_TRUE(S_ISCHR(input.st_mode));
    EXPECT_EQ(input.st_rdev, null.st_rdev);
    char byte = 0;
    EXPECT_EQ(::read(STDIN_FILENO, &byte, 1), 0);
    EXPECT_EQ(::fcntl(STDIN_FILENO, F_GETFD) & FD_CLOEXEC, 0) << "a child process would start without an input";
}
