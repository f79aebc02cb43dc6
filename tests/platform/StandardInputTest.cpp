#include "common/OpenStandardInput.h"
#include "platform/StandardInput.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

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
    const testing_support::OpenStandardInput pipe;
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
