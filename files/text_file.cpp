#include "modal/files/text_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "modal/base/checked.hpp"
#include "modal/base/errors.hpp"
#include "modal/base/parallel.hpp"

namespace modal {

namespace {

[[noreturn]] void inputFailed(const std::string& path, int errnum) {
  throw IoError("input", path, SysError::fromErrno(errnum));
}

[[noreturn]] void outputFailed(const std::string& path, int errnum) {
  throw IoError("output", path, SysError::fromErrno(errnum));
}

// Closes a descriptor it owns when it goes, unless close() took it already.
class Descriptor {
 public:
  explicit Descriptor(int fd) noexcept : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const noexcept { return fd_; }
  // Closes now; the errno of a failed close, 0 on success.
  int close() noexcept {
    const int fd = std::exchange(fd_, -1);
    return ::close(fd) == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

// Removes the file of that name when it goes, unless kept: the temporary
// file of a save that ends before its rename, however it ends.
class RemovedUnlessKept {
 public:
  explicit RemovedUnlessKept(const std::string& name) noexcept : name_(name) {}
  RemovedUnlessKept(const RemovedUnlessKept&) = delete;
  RemovedUnlessKept& operator=(const RemovedUnlessKept&) = delete;
  ~RemovedUnlessKept() {
    if (!kept_) ::unlink(name_.c_str());
  }
  void keep() noexcept { kept_ = true; }

 private:
  const std::string& name_;
  bool kept_ = false;
};

// Reads up to `capacity` bytes into `room`; the count read, short only at
// the end of the file.
int32_t readFully(int fd, char* room, int32_t capacity, const std::string& path) {
  int32_t done = 0;
  while (done < capacity) {
    const ssize_t n = ::read(fd, room + done, static_cast<std::size_t>(capacity - done));
    if (n < 0) {
      if (errno == EINTR) continue;
      inputFailed(path, errno);
    }
    if (n == 0) break;
    done += static_cast<int32_t>(n);
  }
  return done;
}

// Files from this size on are read in parallel parts of at least this size,
// by at most kReadThreads threads: the page faults of the fresh storage and
// the copies out of the page cache are shared out.
constexpr int32_t kReadPart = 8 << 20;
constexpr unsigned kReadThreads = 8;

// Reads up to `capacity` bytes of a regular file into `room`, each part at
// its own offset; the count read, up to the first part that the end of the
// file cut short (the file shrank meanwhile).
int32_t readInParts(int fd, char* room, int32_t capacity, const std::string& path) {
  const std::size_t parts = parallelParts(capacity, kReadPart, kReadThreads);
  if (parts == 1) return readFully(fd, room, capacity, path);
  std::vector<int32_t> start(parts + 1);
  for (std::size_t k = 0; k <= parts; ++k) start[k] = partStart(capacity, parts, k);
  std::vector<int32_t> got(parts, 0);
  runParts(parts, [&](std::size_t k) {
    const int32_t length = start[k + 1] - start[k];
    while (got[k] < length) {
      const int32_t at = start[k] + got[k];
      const ssize_t n = ::pread(fd, room + at, static_cast<std::size_t>(length - got[k]), at);
      if (n < 0) {
        if (errno == EINTR) continue;
        inputFailed(path, errno);
      }
      if (n == 0) return;
      got[k] += static_cast<int32_t>(n);
    }
  });
  for (std::size_t k = 0; k < parts; ++k) {
    if (got[k] < start[k + 1] - start[k]) return start[k] + got[k];
  }
  return capacity;
}

// `text` followed by the rest of the file, for files whose size was not
// known up front or that grew while they were read.
Str readRest(int fd, std::string text, const std::string& path) {
  char chunk[65536];
  while (true) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      inputFailed(path, errno);
    }
    if (n == 0) break;
    text.append(chunk, static_cast<std::size_t>(n));
    lengthOf(text.size());
  }
  return Str(std::move(text));
}

std::optional<TextBuffer> load(const std::string& path, bool missingIsNothing) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (missingIsNothing && errno == ENOENT) return std::nullopt;
    inputFailed(path, errno);
  }
  Descriptor file(fd);
  struct stat info {};
  if (::fstat(fd, &info) != 0) inputFailed(path, errno);
  if (S_ISDIR(info.st_mode)) inputFailed(path, EISDIR);
  if (info.st_size > INT32_MAX) throwSize();

  // One read into storage of the file's size; what a file of unknown size
  // (a pipe, say) or one that grew meanwhile holds beyond it is read after.
  const auto size = static_cast<int32_t>(info.st_size);
  Str text = Str::written(size, [&](char* room, int32_t capacity) {
    return S_ISREG(info.st_mode) ? readInParts(fd, room, capacity, path)
                                 : readFully(fd, room, capacity, path);
  });
  // The parts were read at their offsets; what follows is read from the
  // end of what was read.
  if (S_ISREG(info.st_mode) && ::lseek(fd, text.length(), SEEK_SET) < 0) inputFailed(path, errno);
  if (text.length() == size) {
    char probe;
    ssize_t n;
    do {
      n = ::read(fd, &probe, 1);
    } while (n < 0 && errno == EINTR);
    if (n < 0) inputFailed(path, errno);
    if (n == 1) {
      std::string head(text.view());
      head.push_back(probe);
      text = readRest(fd, std::move(head), path);
    }
  }
  if (text.empty()) return fromString(std::string());
  LineBreaks breaks = computeLineBreaks(text.view());
  return fromPieces(List<Piece>{Piece{std::move(text), std::move(breaks)}});
}

// The folder part of `path` ("." when it has none) and the name in it.
std::pair<std::string, std::string> splitPath(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {".", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// Bytes of the file's own name kept in its temporary name (".", the name,
// ".save-", a process id and a counter).
constexpr std::size_t kTemporaryNameRoom = 200;

// A new, empty file beside `target` that no one else uses; its name in
// `name`. A failure names `path`, the file as the caller gave it.
int createTemporary(const std::string& path, const std::string& target, mode_t mode,
                    std::string& name) {
  static std::atomic<unsigned> counter{0};
  const auto [folder, base] = splitPath(target);
  for (int attempt = 0;; ++attempt) {
    name = folder;
    name += "/.";
    // The name is cut so that the temporary name stays within the 255
    // bytes a folder entry may have, whatever the file's own name.
    name += std::string_view(base).substr(0, kTemporaryNameRoom);
    name += ".save-";
    name += std::to_string(::getpid());
    name += '-';
    name += std::to_string(counter.fetch_add(1, std::memory_order_relaxed));
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0) return fd;
    if (errno != EEXIST || attempt == 100) outputFailed(path, errno);
  }
}

// Writes all of `bytes`; the errno of a failure, 0 on success.
int writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

// The text's chunks written in order: small ones gathered in a buffer, so
// that a text of many small pieces costs few calls; the errno of a failure.
int writeText(int fd, const TextBuffer& buffer) {
  constexpr std::size_t kGather = std::size_t{1} << 16;
  std::string gathered;
  gathered.reserve(kGather);
  int failure = 0;
  forEachChunk(buffer, [&](std::string_view chunk) {
    if (failure != 0) return;
    // What was gathered goes out before a chunk that does not fit beside it
    // or that is written on its own, so the bytes keep their order.
    const bool alone = chunk.size() >= kGather / 4;
    if (!gathered.empty() && (alone || gathered.size() + chunk.size() > kGather)) {
      failure = writeAll(fd, gathered);
      gathered.clear();
    }
    if (failure != 0) return;
    if (alone) {
      failure = writeAll(fd, chunk);
    } else {
      gathered.append(chunk);
    }
  });
  if (failure == 0) failure = writeAll(fd, gathered);
  return failure;
}

// The name of the file that the link `path` leads to. The kernel follows
// the link first, in an open() that reads nothing, so that its own rules for
// links hold as they do for any open (where links in shared sticky folders
// are protected, one planted there by another user is refused); the name
// comes from realpath(), which resolves the links by itself, and must name
// the file that open() reached.
std::string linkTarget(const std::string& path) {
  const int fd = ::open(path.c_str(), O_PATH | O_CLOEXEC);
  if (fd < 0) outputFailed(path, errno);
  const Descriptor reached(fd);
  struct stat opened {};
  if (::fstat(fd, &opened) != 0) outputFailed(path, errno);
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) outputFailed(path, errno);
  std::string target = resolved;
  std::free(resolved);
  struct stat named {};
  if (::stat(target.c_str(), &named) != 0) outputFailed(path, errno);
  // The link changed between the two: nothing is written.
  if (named.st_dev != opened.st_dev || named.st_ino != opened.st_ino) outputFailed(path, EAGAIN);
  return target;
}

}  // namespace

TextBuffer loadFile(const std::string& path) {
  return *load(path, false);
}

std::optional<TextBuffer> loadFileIfExists(const std::string& path) {
  return load(path, true);
}

void saveFile(const TextBuffer& buffer, const std::string& path) {
  // A link is followed: the file it names is replaced, the link kept.
  std::string target = path;
  struct stat info {};
  if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) target = linkTarget(path);
  bool exists = true;
  if (::stat(target.c_str(), &info) != 0) {
    if (errno != ENOENT) outputFailed(path, errno);
    exists = false;
  }
  if (exists && S_ISDIR(info.st_mode)) outputFailed(path, EISDIR);
  // A device, a pipe or a socket would be replaced by a plain file: refused.
  if (exists && !S_ISREG(info.st_mode)) outputFailed(path, EINVAL);
  // The rename needs leave of the folder only: a file the caller may not
  // write would be replaced all the same, and become the caller's.
  if (exists && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
    outputFailed(path, errno);
  }

  // A new file gets 0666 less the umask from open(); an old file's bits are
  // set explicitly, since open() applies the umask to them too.
  std::string temporary;
  Descriptor file(createTemporary(path, target, exists ? S_IRUSR | S_IWUSR : 0666, temporary));
  RemovedUnlessKept removed(temporary);
  // The old file's owner and group are kept where the caller may set them
  // (as root, or a group the caller is in); otherwise the new file is the
  // caller's, like any file it creates. Before fchmod, which a change of
  // owner would strip of its set-id bits.
  if (exists && (info.st_uid != ::geteuid() || info.st_gid != ::getegid()) &&
      ::fchown(file.get(), info.st_uid, info.st_gid) != 0) {
    (void)::fchown(file.get(), static_cast<uid_t>(-1), info.st_gid);
  }
  if (exists && ::fchmod(file.get(), info.st_mode & 07777) != 0) outputFailed(path, errno);
  if (const int e = writeText(file.get(), buffer); e != 0) outputFailed(path, e);
  if (::fsync(file.get()) != 0) outputFailed(path, errno);
  if (const int e = file.close(); e != 0) outputFailed(path, e);
  if (::rename(temporary.c_str(), target.c_str()) != 0) outputFailed(path, errno);
  removed.keep();
  // The rename itself reaches the disk with the folder's own flush.
  const int folder = ::open(splitPath(target).first.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
}

}  // namespace modal
