/*
 * Puts a pipe in place of descriptor 0 and the saved descriptor back on destruction.
 */
#include "common/OpenStandardInput.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace testing_support {

OpenStandardInput::OpenStandardInput()
    : m_saved(::dup(STDIN_FILENO))
{
    EXPECT_EQ(::pipe2(m_pipe, O_CLOEXEC), 0);
    // dup2 leaves close-on-exec off on descriptor 0, so a child process inherits this input but
    // not the write end.
    EXPECT_EQ(::dup2(m_pipe[0], STDIN_FILENO), STDIN_FILENO);
}

OpenStandardInput::~OpenStandardInput()
{
    answer();
    ::dup2(m_saved, STDIN_FILENO);
    for (const int fd : {m_saved, m_pipe[0]})
        ::close(fd);
}

void OpenStandardInput::answer()
{
    if (m_pipe[1] < 0)
        return;
    (void)!::write(m_pipe[1], "\n", 1);
    ::close(m_pipe[1]);
    // Marks the line as sent, so the destructor's own call does nothing.
    m_pipe[1] = -1;
}

} // namespace testing_support
