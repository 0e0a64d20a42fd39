/*
 * Exercises FdOutput on real descriptors: pipes, /dev/full and a closed one. The buffering tests
 * write and then drain a non-blocking read end, which shows exactly which bytes have left the
 * stream and which are still held. The later tests make the descriptor refuse, stall or be
 * interrupted, and check that no byte is lost, repeated or reordered. Where more is sent than a
 * pipe holds, a second thread has to read while the test thread writes.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <thread>

#include "modal/base/errors.hpp"
#include "modal/runner/text_output.hpp"

namespace modal {
namespace {

// A pipe whose read end is non-blocking, so that "nothing arrived" can be
// observed at once.
class Pipe {
 public:
  Pipe() {
    int fds[2];
    if (::pipe(fds) != 0) throw std::runtime_error("pipe");
    read_ = fds[0];
    write_ = fds[1];
    ::fcntl(read_, F_SETFL, O_NONBLOCK);
  }
  ~Pipe() {
    closeRead();
    closeWrite();
  }
  int writeEnd() const { return write_; }
  int readEnd() const { return read_; }
  void closeRead() {
    if (read_ >= 0) ::close(read_);
    // The -1 keeps the destructor from closing the number again, when it might already belong to
    // another descriptor.
    read_ = -1;
  }
  void closeWrite() {
    if (write_ >= 0) ::close(write_);
    write_ = -1;
  }
  // Everything readable right now.
  std::string drain() {
    std::string out;
    char chunk[65536];
    for (;;) {
      const ssize_t n = ::read(read_, chunk, sizeof chunk);
      // An empty pipe gives -1 at once and a closed write end gives 0; both end the loop with what
      // has been collected.
      if (n <= 0) break;
      out.append(chunk, static_cast<std::size_t>(n));
    }
    return out;
  }

 private:
  int read_ = -1;
  int write_ = -1;
};

// Returns the message instead of asserting, so callers can compare the exact text or merely
// require that something was raised.
std::string expectIoError(FdOutput& out) {
  try {
    out.flush();
  } catch (const IoError& e) {
    return e.message();
  }
  return "no error";
}

TEST(FdOutput, BlockBufferedSendsOnlyWhenAWriteDoesNotFit) {
  Pipe pipe;
  FdOutput out(pipe.writeEnd(), "<stdout>", BufferMode::Block);
  // The first two writes hold 3017 bytes and stay buffered. Another 2000 would make 5017, which
  // does not fit, so the old bytes go out and the new write is kept whole rather than split.
  out.write(std::string(3000, 'a'));
  out.write("with a line feed\n");
  EXPECT_EQ(pipe.drain(), "");
  out.write(std::string(2000, 'b'));
  EXPECT_EQ(pipe.drain(), std::string(3000, 'a') + "with a line feed\n");
  EXPECT_EQ(out.buffered(), 2000u);
  out.flush();
  EXPECT_EQ(pipe.drain(), std::string(2000, 'b'));
  EXPECT_EQ(out.buffered(), 0u);
}

TEST(FdOutput, AFullBufferGoesOutWithTheNextByte) {
  Pipe pipe;
  FdOutput out(pipe.writeEnd(), "<stdout>", BufferMode::Block);
  // Tests the boundary: a buffer filled exactly to its size is not sent yet, and one more byte
  // pushes it out.
  out.write(std::string(FdOutput::kBufferSize, 'x'));
  EXPECT_EQ(pipe.drain(), "");
  out.write("y");
  EXPECT_EQ(pipe.drain(), std::string(FdOutput::kBufferSize, 'x'));
  out.flush();
  EXPECT_EQ(pipe.drain(), "y");
}

TEST(FdOutput, LargeWritesGoStraightOutInOrder) {
  Pipe pipe;
  FdOutput out(pipe.writeEnd(), "<stdout>", BufferMode::Block);
  out.write("head ");
  // The earlier "head " is still buffered when the large write comes, so it must be sent first to
  // keep the order.
  out.write(std::string(5000, 'z'));
  EXPECT_EQ(pipe.drain(), "head " + std::string(5000, 'z'));
  EXPECT_EQ(out.buffered(), 0u);
}

TEST(FdOutput, LineBufferedSendsOnEveryLineFeed) {
  Pipe pipe;
  FdOutput out(pipe.writeEnd(), "<stdout>", BufferMode::Line);
  out.write("no line feed");
  EXPECT_EQ(pipe.drain(), "");
  // A line feed sends the whole write, including the tail behind it, not just the part up to the
  // line feed.
  out.write(" yet\nand a tail");
  EXPECT_EQ(pipe.drain(), "no line feed yet\nand a tail");
  out.write("partial");
  EXPECT_EQ(pipe.drain(), "");
  // Without a line feed the fit rule still applies in line mode: 7 + 4095 bytes are too many, so
  // "partial" goes out and the 4095 bytes wait for the line feed.
  out.write(std::string(4095, 'q'));
  EXPECT_EQ(pipe.drain(), "partial");
  out.write("\n");
  EXPECT_EQ(pipe.drain(), std::string(4095, 'q') + "\n");
}

TEST(FdOutput, FailedWritesRaiseIoErrorsNamingTheStream) {
  {
    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    FdOutput out(full, "<stdout>", BufferMode::Block);
    // One byte is only buffered, so the error shows up in flush and not in write.
    out.write("x");
    EXPECT_EQ(expectIoError(out),
              "Io: output \"<stdout>\" failed with SysErr: No space left on device [nospc]");
    ::close(full);
  }
  {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[0]);
    ::close(fds[1]);
    // Both ends are closed, so the number names no open file. In line mode the write itself sends
    // and therefore raises.
    FdOutput out(fds[1], "<stdout>", BufferMode::Line);
    try {
      out.write("line\n");
      ADD_FAILURE() << "no error";
    } catch (const IoError& e) {
      EXPECT_EQ(e.message(),
                "Io: output \"<stdout>\" failed with SysErr: Bad file descriptor [badf]");
    }
  }
  {
    // With its default action SIGPIPE would kill the test process before write could return EPIPE.
    // The former handler is put back at the end of the block.
    const auto old = std::signal(SIGPIPE, SIG_IGN);
    Pipe pipe;
    pipe.closeRead();
    FdOutput out(pipe.writeEnd(), "<stdout>", BufferMode::Block);
    try {
      out.write(std::string(10000, 'p'));
      ADD_FAILURE() << "no error";
    } catch (const IoError& e) {
      EXPECT_EQ(e.message(), "Io: output \"<stdout>\" failed with SysErr: Broken pipe [pipe]");
    }
    std::signal(SIGPIPE, old);
  }
}

// A pipe whose write end is non-blocking, filled to the brim.
struct FullNonBlockingPipe {
  FullNonBlockingPipe() {
    ::fcntl(pipe.writeEnd(), F_SETFL, O_NONBLOCK);
    const std::string filler(1 << 16, 'f');
    ssize_t n;
    // A write may take just part of the filler, so the returned counts are summed; the first write
    // that takes nothing ends the loop.
    while ((n = ::write(pipe.writeEnd(), filler.data(), filler.size())) > 0)
      filled += static_cast<std::size_t>(n);
  }
  Pipe pipe;
  std::size_t filled = 0;
};

TEST(FdOutput, BytesThatFailedToGoOutStayBufferedOnce) {
  // The stream's descriptor is /dev/full at first, then a pipe.
  const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  // The stream keeps using this number, so dup2 can later swap the file behind it from /dev/full
  // to the pipe without the stream noticing.
  const int fd = ::dup(full);
  ASSERT_GE(fd, 0);
  FdOutput out(fd, "<stdout>", BufferMode::Block);
  out.write("kept");
  EXPECT_NE(expectIoError(out), "no error");
  EXPECT_EQ(out.buffered(), 4u);
  Pipe pipe;
  ASSERT_EQ(::dup2(pipe.writeEnd(), fd), fd);
  out.flush();
  EXPECT_EQ(pipe.drain(), "kept");
  // A second flush must send nothing, which shows that the successful one emptied the buffer.
  out.flush();
  EXPECT_EQ(pipe.drain(), "");
  ::close(fd);
  ::close(full);
}

// A non-blocking descriptor that is full makes the stream wait for room,
// not fail: everything arrives once a reader comes.
TEST(FdOutput, AFullNonBlockingDescriptorIsWaitedFor) {
  FullNonBlockingPipe full;
  ASSERT_GT(full.filled, 0u);
  const std::string text(100000, 't');
  std::string received;
  int readEnd = -1;
  {
    // The pipe is full before anything goes out: the first write must wait
    // for the reader to make room.
    FdOutput out(full.pipe.writeEnd(), "<stdout>", BufferMode::Block);
    out.write("head");
    // The duplicate shares its status flags with the original, so clearing them makes reads block,
    // and the reader waits for data instead of stopping at an empty pipe.
    readEnd = ::dup(full.pipe.readEnd());
    ASSERT_GE(readEnd, 0);
    ::fcntl(readEnd, F_SETFL, 0);
    std::thread reader([&] {
      char chunk[4096];
      // The reader stops by count, as the write end stays open and no end of file would come. The
      // 4 is the length of "head".
      while (received.size() < full.filled + 4 + text.size()) {
        const ssize_t n = ::read(readEnd, chunk, sizeof chunk);
        if (n <= 0) break;
        received.append(chunk, static_cast<std::size_t>(n));
      }
    });
    // The error is caught here so that the join below is reached; destroying a joinable
    // std::thread ends the process.
    try {
      out.write(text);
      out.flush();
    } catch (const IoError& e) {
      ADD_FAILURE() << e.message();
      full.pipe.closeWrite();  // lets the reader end
    }
    reader.join();
  }
  ::close(readEnd);
  EXPECT_EQ(received.size(), full.filled + 4 + text.size());
  // A plain truth check keeps these very long strings out of the failure message.
  EXPECT_TRUE(received == std::string(full.filled, 'f') + "head" + text);
}

// An empty handler is not the same as ignoring the signal: an ignored signal would not interrupt a
// blocked write.
void ignoreSignal(int) {}

// Signals that interrupt a blocked write make it return early (EINTR or a
// partial count); the stream must go on until every byte is out.
TEST(FdOutput, InterruptedAndPartialWritesAreResumed) {
  struct sigaction action {};
  action.sa_handler = ignoreSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: interrupted writes come back early
  struct sigaction old {};
  ASSERT_EQ(::sigaction(SIGUSR1, &action, &old), 0);

  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  // At 1 MiB the payload is far larger than a pipe's usual capacity, so the writer has to block.
  // The running alphabet makes a lost or repeated stretch show up as shifted letters.
  std::string payload(1 << 20, '\0');
  for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>('a' + i % 26);

  // Taken outside the lambda, where it names the thread that writes; inside, it would name the
  // reader.
  const pthread_t writer = ::pthread_self();
  std::string received;
  std::thread reader([&] {
    char chunk[1000];
    while (received.size() < payload.size()) {
      const ssize_t n = ::read(fds[0], chunk, sizeof chunk);
      if (n <= 0) break;
      received.append(chunk, static_cast<std::size_t>(n));
      ::pthread_kill(writer, SIGUSR1);
    }
  });
  {
    FdOutput out(fds[1], "<stdout>", BufferMode::Block);
    out.write(payload.substr(0, 100));
    out.write(payload.substr(100));
    out.flush();
  }
  // The join must precede restoring the old action, since a signal sent by the reader after that
  // could kill the process.
  reader.join();
  ::close(fds[0]);
  ::close(fds[1]);
  ::sigaction(SIGUSR1, &old, nullptr);
  EXPECT_TRUE(received == payload) << "received " << received.size() << " bytes";
}

}  // namespace
}  // namespace modal
