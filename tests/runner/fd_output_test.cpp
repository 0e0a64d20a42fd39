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
    if (write_ >= 0) ::close(write_);
  }
  int writeEnd() const { return write_; }
  void closeRead() {
    if (read_ >= 0) ::close(read_);
    read_ = -1;
  }
  // Everything readable right now.
  std::string drain() {
    std::string out;
    char chunk[65536];
    for (;;) {
      const ssize_t n = ::read(read_, chunk, sizeof chunk);
      if (n <= 0) break;
      out.append(chunk, static_cast<std::size_t>(n));
    }
    return out;
  }

 private:
  int read_ = -1;
  int write_ = -1;
};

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
  out.write(std::string(5000, 'z'));
  EXPECT_EQ(pipe.drain(), "head " + std::string(5000, 'z'));
  EXPECT_EQ(out.buffered(), 0u);
}

TEST(FdOutput, LineBufferedSendsOnEveryLineFeed) {
  Pipe pipe;
  FdOutput out(pipe.writeEnd(), "<stdout>", BufferMode::Line);
  out.write("no line feed");
  EXPECT_EQ(pipe.drain(), "");
  out.write(" yet\nand a tail");
  EXPECT_EQ(pipe.drain(), "no line feed yet\nand a tail");
  out.write("partial");
  EXPECT_EQ(pipe.drain(), "");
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

TEST(FdOutput, BytesThatFailedToGoOutStayBufferedOnce) {
  Pipe pipe;
  ::fcntl(pipe.writeEnd(), F_SETFL, O_NONBLOCK);
  // Fill the pipe so that the next write fails with EAGAIN.
  const std::string filler(1 << 16, 'f');
  std::size_t filled = 0;
  while (::write(pipe.writeEnd(), filler.data(), filler.size()) > 0) filled += 1;
  ASSERT_GT(filled, 0u);

  FdOutput out(pipe.writeEnd(), "<stdout>", BufferMode::Block);
  out.write("kept");
  EXPECT_NE(expectIoError(out), "no error");
  EXPECT_EQ(out.buffered(), 4u);
  std::string drained = pipe.drain();
  EXPECT_EQ(drained.find_first_not_of('f'), std::string::npos);
  out.flush();
  EXPECT_EQ(pipe.drain(), "kept");
  out.flush();
  EXPECT_EQ(pipe.drain(), "");
}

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
  std::string payload(1 << 20, '\0');
  for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>('a' + i % 26);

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
  reader.join();
  ::close(fds[0]);
  ::close(fds[1]);
  ::sigaction(SIGUSR1, &old, nullptr);
  EXPECT_TRUE(received == payload) << "received " << received.size() << " bytes";
}

}  // namespace
}  // namespace modal
