// loadFile and saveFile on real files and real faults: a missing file, a
// folder where a file should be, a file where a folder should be, a
// read-only folder, a full disk. Every failed save leaves the old file's
// bytes as they were and no temporary file behind.
#include "modal/files/text_file.hpp"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "modal/base/errors.hpp"
#include "modal/buffer/chunks.hpp"
#include "modal/editing/edit.hpp"
#include "modal/editing/history.hpp"

namespace modal {
namespace {

namespace fs = std::filesystem;

std::string readBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The stream is a temporary, so it is flushed and closed at the end of this statement and the
// bytes are in the file before the caller goes on. Opening it this way also empties a file that
// already exists.
void writeBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A directory iterator gives entries in no set order, so the names are sorted to let callers
// compare whole lists. Names starting with a dot are listed too, so a hidden leftover shows up.
std::vector<std::string> namesIn(const fs::path& folder) {
  std::vector<std::string> out;
  for (const auto& entry : fs::directory_iterator(folder)) out.push_back(entry.path().filename());
  std::sort(out.begin(), out.end());
  return out;
}

mode_t modeOf(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0);
  // The mask drops the file type and keeps the permission bits together with set-user-id,
  // set-group-id and sticky.
  return info.st_mode & 07777;
}

// Only Error is turned into text; another exception passes through and fails the test. When f
// raises nothing, the fixed text returned matches no expected message, so the comparison fails
// readably.
std::string messageOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const Error& e) {
    return e.message();
  }
  return "(nothing raised)";
}

// A fresh folder for one test, removed after it.
class FileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "modal-files-XXXXXX").string();
    // mkdtemp writes the real name over the X's in place, which is why it gets the string's own
    // mutable storage and why dir_ is taken from pattern only afterwards.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    // Mounts have to go before remove_all, which could neither empty a read-only tmpfs nor delete
    // a folder still used as a mount point. MNT_DETACH lets the unmount go ahead even if something
    // inside is still open.
    for (const fs::path& m : mounts_) ::umount2(m.c_str(), MNT_DETACH);
    std::error_code ignored;
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(dir_, ignored);
  }
  // A small tmpfs at dir_/name (only as root; the reason why not otherwise).
  std::string mountTmpfs(const std::string& name, const char* options) {
    // The reason is returned instead of skipping here, because GTEST_SKIP returns only from the
    // function it stands in. An empty string means the mount is in place.
    if (::geteuid() != 0) return "not running as root, so no tmpfs can be mounted";
    const fs::path at = dir_ / name;
    fs::create_directory(at);
    if (::mount("modal-test", at.c_str(), "tmpfs", 0, options) != 0) {
      return std::string("mounting a tmpfs failed: ") + std::strerror(errno);
    }
    // Noted only once the mount has succeeded, so TearDown never unmounts a plain folder.
    mounts_.push_back(at);
    return "";
  }
  fs::path dir_;
  std::vector<fs::path> mounts_;
};

// One line ends in "\r\n" and the other in "\n", so a conversion of line ends would show in the
// byte comparisons.
const std::string kOld = "old line 1\r\nold line 2\n";

TEST_F(FileTest, SaveThenLoadGivesTheTextBack) {
  const fs::path file = dir_ / "notes.txt";
  std::string text;
  for (int i = 0; i < 20000; ++i) text += "line " + std::to_string(i) + (i % 3 ? "\n" : "\r\n");
  // Piece lengths before the rest of the text: small pieces gathered before
  // a large one that fits beside them, or not, or that is written alone.
  const std::vector<std::vector<std::size_t>> layouts = {
      {7, 70000}, {5, 20000, 5}, {100, 100, 100, 40000}, {16384}, {60000, 3000, 20000}};
  for (const std::vector<std::size_t>& lengths : layouts) {
    std::vector<std::string> pieces;
    std::vector<LineBreaks> breaks;
    std::size_t at = 0;
    for (std::size_t n : lengths) {
      pieces.push_back(text.substr(at, n));
      at += n;
    }
    pieces.push_back(text.substr(at));
    for (const std::string& p : pieces) breaks.push_back(computeLineBreaks(p));
    const TextBuffer b = fromPieces(pieces, breaks);
    saveFile(b, file.string());
    EXPECT_EQ(readBytes(file), text) << "first piece of " << lengths[0] << " bytes";
    const TextBuffer loaded = loadFile(file.string());
    // The two buffers are divided differently, the loaded one being a single piece, so the texts
    // are compared and not the pieces.
    EXPECT_TRUE(sameText(loaded, b));
    EXPECT_EQ(pieceCount(loaded), 1);
    EXPECT_EQ(recordedBreaks(loaded), computeLineBreaks(text).toVector());
    EXPECT_EQ(namesIn(dir_), std::vector<std::string>{"notes.txt"});
  }
}

TEST_F(FileTest, AFileWithTheLongestNameCanBeSaved) {
  // 255 bytes is the usual limit for one file name on Linux, so a temporary name made by adding a
  // suffix to this one would be refused.
  const fs::path file = dir_ / std::string(255, 'n');
  writeBytes(file, kOld);
  saveFile(fromString("new\n"), file.string());
  EXPECT_EQ(readBytes(file), "new\n");
  EXPECT_EQ(namesIn(dir_), std::vector<std::string>{std::string(255, 'n')});
}

TEST_F(FileTest, ALargeFileLoadsWholeInOnePieceWithExactBreaks) {
  // Large enough to be read in parts at their offsets.
  const fs::path file = dir_ / "large.txt";
  std::string text;
  text.reserve(std::size_t{33} << 20);
  for (int i = 0; text.size() < (std::size_t{33} << 20); ++i) {
    text += "line " + std::to_string(i) + (i % 3 == 0 ? "\r\n" : i % 7 == 0 ? "\r" : "\n");
  }
  text += "last";
  writeBytes(file, text);
  const TextBuffer loaded = loadFile(file.string());
  EXPECT_EQ(textLength(loaded), static_cast<int32_t>(text.size()));
  // EXPECT_TRUE on the comparison keeps a failure from printing 33 MiB of text.
  EXPECT_TRUE(textOf(loaded) == text);
  EXPECT_EQ(pieceCount(loaded), 1);
  EXPECT_TRUE(recordedBreaks(loaded) == computeLineBreaks(text).toVector());
}

TEST_F(FileTest, EmptyFileAndMissingFile) {
  writeBytes(dir_ / "empty", "");
  EXPECT_EQ(textOf(loadFile((dir_ / "empty").string())), "");
  // A missing file gives no value, while an empty file gives a buffer with no text; callers can
  // tell the two apart.
  EXPECT_FALSE(loadFileIfExists((dir_ / "missing").string()).has_value());
  ASSERT_TRUE(loadFileIfExists((dir_ / "empty").string()).has_value());
}

TEST_F(FileTest, SaveKeepsThePermissionBits) {
  const fs::path old = dir_ / "script.sh";
  writeBytes(old, kOld);
  ASSERT_EQ(::chmod(old.c_str(), 0750), 0);
  saveFile(fromString("#!/bin/sh\n"), old.string());
  EXPECT_EQ(readBytes(old), "#!/bin/sh\n");
  EXPECT_EQ(modeOf(old), 0750u);

  // umask can only be read by setting it, so the second call puts the old value back. With a mask
  // of 022 the new file is expected to have mode 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  saveFile(fromString("new\n"), (dir_ / "new.txt").string());
  EXPECT_EQ(modeOf(dir_ / "new.txt"), 0666u & ~mask);
}

TEST_F(FileTest, SaveKeepsTheOwnerWhereTheCallerMaySetIt) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "not running as root, so no file can belong to another user";
  const fs::path old = dir_ / "theirs.txt";
  writeBytes(old, kOld);
  // chown takes bare numbers, so no such user or group need exist. The two differ, so an exchange
  // of owner and group would be noticed.
  ASSERT_EQ(::chown(old.c_str(), 4321, 4322), 0);
  ASSERT_EQ(::chmod(old.c_str(), 02640), 0);  // set-group-id survives the owner change
  saveFile(fromString("edited by root"), old.string());
  struct stat info {};
  ASSERT_EQ(::stat(old.c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, 4321u);
  EXPECT_EQ(info.st_gid, 4322u);
  EXPECT_EQ(info.st_mode & 07777, 02640u);
  EXPECT_EQ(readBytes(old), "edited by root");
}

TEST_F(FileTest, SaveThroughALinkReplacesTheFileItNames) {
  writeBytes(dir_ / "real", kOld);
  // The target is relative and resolves against the link's own folder, not the working directory.
  // A save that renamed its result onto the link's path would leave a plain file there.
  fs::create_symlink("real", dir_ / "link");
  saveFile(fromString("through the link"), (dir_ / "link").string());
  EXPECT_TRUE(fs::is_symlink(dir_ / "link"));
  EXPECT_EQ(readBytes(dir_ / "real"), "through the link");
}

TEST_F(FileTest, LoadFailuresNameTheFileAndTheSystemError) {
  const std::string missing = (dir_ / "missing.txt").string();
  EXPECT_EQ(messageOf([&] { loadFile(missing); }),
            "Io: input \"" + missing + "\" failed with SysErr: No such file or directory [noent]");
  EXPECT_EQ(messageOf([&] { loadFile(dir_.string()); }),
            "Io: input \"" + dir_.string() + "\" failed with SysErr: Is a directory [isdir]");
  EXPECT_EQ(messageOf([&] { loadFileIfExists(dir_.string()); }),
            "Io: input \"" + dir_.string() + "\" failed with SysErr: Is a directory [isdir]");
  writeBytes(dir_ / "file", "x");
  const std::string through = (dir_ / "file" / "x").string();
  // A path that runs through a plain file gives "Not a directory", which does not count as a
  // missing file, so even loadFileIfExists raises.
  EXPECT_EQ(messageOf([&] { loadFileIfExists(through); }),
            "Io: input \"" + through + "\" failed with SysErr: Not a directory [notdir]");
}

TEST_F(FileTest, AFileOverTheSizeLimitRaisesSize) {
  const fs::path big = dir_ / "big";
  writeBytes(big, "");
  std::error_code failed;
  // 2^31 is 2147483648, one more than an int32_t can hold. The shift is done in uintmax_t because
  // it would not fit in an int.
  fs::resize_file(big, std::uintmax_t{1} << 31, failed);  // sparse: no disk used
  if (failed) GTEST_SKIP() << "cannot make a sparse file of 2 GiB here: " << failed.message();
  EXPECT_EQ(messageOf([&] { loadFile(big.string()); }), "Size");
}

// A save that must fail: the message, the old bytes, no stray file.
struct SaveFault {
  std::string path;
  std::string errorText;
};

// The path saved to need not be the old file: in some cases old only stands beside it and must
// come through untouched. The names are taken before the attempt, so a leftover of any name is
// caught.
void expectFailedSave(const SaveFault& f, const fs::path& old, const fs::path& folder) {
  const std::vector<std::string> before = namesIn(folder);
  EXPECT_EQ(messageOf([&] { saveFile(fromString(std::string(100000, 'n')), f.path); }),
            "Io: output \"" + f.path + "\" failed with SysErr: " + f.errorText);
  EXPECT_EQ(readBytes(old), kOld);
  EXPECT_EQ(namesIn(folder), before);
}

TEST_F(FileTest, SaveOverAFolderOrThroughAFileFails) {
  const fs::path old = dir_ / "old.txt";
  writeBytes(old, kOld);
  fs::create_directory(dir_ / "folder");
  expectFailedSave({(dir_ / "folder").string(), "Is a directory [isdir]"}, old, dir_);
  expectFailedSave({(old / "inside").string(), "Not a directory [notdir]"}, old, dir_);
  expectFailedSave({(dir_ / "none" / "x").string(), "No such file or directory [noent]"}, old,
                   dir_);
  // A pipe stays a pipe: nothing may put a plain file in its place.
  const fs::path fifo = dir_ / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // A blocking open of a pipe for writing waits for a reader, and there is none here, so a save
  // that tried it would hang instead of failing.
  expectFailedSave({fifo.string(), "Invalid argument [inval]"}, old, dir_);
  EXPECT_TRUE(fs::is_fifo(fifo));
}

TEST_F(FileTest, SaveIntoAReadOnlyFolderFails) {
  if (::geteuid() == 0) {
    // Root ignores permission bits: the folder is a tmpfs mounted read-only.
    const std::string why = mountTmpfs("ro", "size=1m");
    if (!why.empty()) GTEST_SKIP() << why;
    const fs::path old = dir_ / "ro" / "old.txt";
    writeBytes(old, kOld);
    // The old file is written first because nothing can be created after this remount, which keeps
    // the contents of the tmpfs.
    ASSERT_EQ(
        ::mount("modal-test", (dir_ / "ro").c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=1m"), 0)
        << std::strerror(errno);
    expectFailedSave({old.string(), "Read-only file system [rofs]"}, old, dir_ / "ro");
  } else {
    const fs::path folder = dir_ / "locked";
    fs::create_directory(folder);
    const fs::path old = folder / "old.txt";
    writeBytes(old, kOld);
    // Without write permission on the folder no entry can be created or renamed in it, though
    // old.txt itself stays writable; a save that wrote in place would succeed here.
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
    expectFailedSave({old.string(), "Permission denied [acces]"}, old, folder);
  }
}

// A file the caller may not write is not replaced, though its folder would
// let the caller put another file in its place.
TEST_F(FileTest, SaveOverAFileTheCallerMayNotWriteFails) {
  const fs::path old = dir_ / "old.txt";
  writeBytes(old, kOld);
  ASSERT_EQ(::chmod(old.c_str(), 0444), 0);
  const SaveFault fault{old.string(), "Permission denied [acces]"};
  if (::geteuid() != 0) {
    expectFailedSave(fault, old, dir_);
    return;
  }
  // Root may write any file: the save runs in a child as another user.
  ASSERT_EQ(::chmod(dir_.c_str(), 0777), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    const std::string message = messageOf([&] { saveFile(fromString("new"), fault.path); });
    ::_exit(message == "Io: output \"" + fault.path + "\" failed with SysErr: " + fault.errorText
                ? 0
                : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
  EXPECT_EQ(readBytes(old), kOld);
  EXPECT_EQ(namesIn(dir_), std::vector<std::string>{"old.txt"});
  struct stat info {};
  ASSERT_EQ(::stat(old.c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, 0u);
}

// A link that another user put in a shared sticky folder (as /tmp is) is
// not followed where the kernel protects such links, as an open() of it is
// refused: the file it names stays as it was. The protection is switched on
// for the test where it is off and the test may do so (as root), and put
// back after.
TEST_F(FileTest, SaveRefusesALinkThatTheKernelWouldNotFollow) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "not running as root, so no link can belong to another user";
  const fs::path setting = "/proc/sys/fs/protected_symlinks";
  const std::string was = readBytes(setting);
  if (was.empty()) GTEST_SKIP() << "cannot read " << setting;
  struct PutBack {
    const fs::path& setting;
    std::string value;
    ~PutBack() {
      if (!value.empty()) std::ofstream(setting) << value;
    }
  } putBack{setting, was[0] == '0' ? was : std::string()};
  if (was[0] == '0') {
    std::ofstream(setting) << "1\n";
    if (readBytes(setting).substr(0, 1) != "1")
      GTEST_SKIP() << "cannot switch on the kernel's protection of links (" << setting << ")";
  }
  const fs::path shared = dir_ / "shared";
  fs::create_directory(shared);
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  const fs::path old = dir_ / "old.txt";
  writeBytes(old, kOld);
  const fs::path planted = shared / "notes.txt";
  fs::create_symlink(old, planted);
  ASSERT_EQ(::lchown(planted.c_str(), 4321, 4321), 0);
  const int fd = ::open(planted.c_str(), O_RDONLY);
  if (fd >= 0) ::close(fd);
  ASSERT_LT(fd, 0) << "the kernel followed the link";
  expectFailedSave({planted.string(), "Permission denied [acces]"}, old, shared);
  EXPECT_EQ(namesIn(dir_), (std::vector<std::string>{"old.txt", "shared"}));

  // The folder owner's own link there is followed as before.
  const fs::path own = shared / "own.txt";
  fs::create_symlink(old, own);
  saveFile(fromString("through root's link"), own.string());
  EXPECT_EQ(readBytes(old), "through root's link");
}

TEST_F(FileTest, SaveOntoAFullDiskFails) {
  const std::string why = mountTmpfs("small", "size=64k");
  if (!why.empty()) GTEST_SKIP() << why;
  const fs::path old = dir_ / "small" / "old.txt";
  writeBytes(old, kOld);
  expectFailedSave({old.string(), "No space left on device [nospc]"}, old, dir_ / "small");

  // No file can be made beside the old one (the tmpfs has no inode left):
  // through a link, the message names the link as the caller gave it.
  const std::string noInode = mountTmpfs("full", "size=64k,nr_inodes=2");
  if (!noInode.empty()) GTEST_SKIP() << noInode;
  const fs::path full = dir_ / "full" / "old.txt";
  writeBytes(full, kOld);
  fs::create_symlink(full, dir_ / "link");
  expectFailedSave({(dir_ / "link").string(), "No space left on device [nospc]"}, full,
                   dir_ / "full");
}

TEST_F(FileTest, TheReadmeExample) {
  const fs::path file = dir_ / "notes.txt";
  writeBytes(file, "some notes\n");
  History history(newEditorState(loadFile(file.string()), 0));
  history = history.record(insertText(history.current(), 0, "Title\n"));
  // This erases the "T", leaving "itle\nsome notes\n"; the undo then steps back over that one
  // record and keeps the inserted title.
  history = history.record(eraseText(history.current(), 0, 1));
  history = history.undo();
  saveFile(history.current().buffer, file.string());
  EXPECT_EQ(readBytes(file), "Title\nsome notes\n");
}

}  // namespace
}  // namespace modal
