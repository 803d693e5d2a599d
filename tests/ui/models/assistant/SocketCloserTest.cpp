/*
 * Checks that a socket shared by a reading and a writing side is closed exactly once, when both
 * are done or when the closer ends. Each test uses a socket pair: the closer gets one end, and the
 * test reads the other to see the end of the stream.
 */
#include "ui/models/assistant/SocketCloser.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

TEST(SocketCloser, closes_once_whichever_side_is_last_and_whatever_is_repeated)
{
    // Which side finishes last is up to the scheduler, so many rounds give both orders a chance.
    for (int round = 0; round < 200; ++round) {
        int pair[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
        std::atomic<int> closed {0};
        {
            SocketCloser closer(pair[0], [&closed] { ++closed; });

            std::thread reading([&closer] {
                closer.readingDone();
                closer.readingDone();
            });
            closer.writingDone();
            closer.writingDone();
            reading.join();

            EXPECT_EQ(closed.load(), 1);
            // The peer sees the end: our side is really closed.
            char byte = 0;
            // Nothing was ever sent, so 0 means end of stream; with our side still open the read
            // would block.
            EXPECT_EQ(::read(pair[1], &byte, 1), 0);
        }
        EXPECT_EQ(closed.load(), 1);
        ::close(pair[1]);
    }
}

TEST(SocketCloser, a_closer_dropped_half_done_still_closes_its_socket)
{
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    int closed = 0;

    {
        SocketCloser closer(pair[0], [&closed] { ++closed; });
        closer.readingDone();
    }

    EXPECT_EQ(closed, 1);
    char byte = 0;
    EXPECT_EQ(::read(pair[1], &byte, 1), 0);
    ::close(pair[1]);
}
