// saveFile when memory runs out after the temporary file is made: a program
// of its own, since it replaces the global operator new to fail the large
// blocks on request. The old file keeps its bytes and nothing is left beside
// it, however the save ends.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "modal/files/text_file.hpp"

namespace {

// While set, every block of at least this many bytes fails.
std::atomic<std::size_t> failFrom{0};

}  // namespace

void* operator new(std::size_t size) {
  const std::size_t limit = failFrom.load(std::memory_order_relaxed);
  if (limit != 0 && size >= limit) throw std::bad_alloc();
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

void operator delete(void* p) noexcept {
  std::free(p);
}

void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

namespace modal {
namespace {

namespace fs = std::filesystem;

TEST(SaveOutOfMemory, KeepsTheOldFileAndLeavesNoTemporaryFile) {
  std::string pattern = (fs::temp_directory_path() / "modal-files-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path dir = pattern;
  const fs::path old = dir / "old.txt";
  std::ofstream(old, std::ios::binary) << "old text\n";
  const TextBuffer text = fromString(std::string(100000, 'n'));

  // The first block of 4 KiB or more that the save asks for is the write's
  // gathering buffer, after the temporary file is made.
  failFrom.store(std::size_t{1} << 12, std::memory_order_relaxed);
  EXPECT_THROW(saveFile(text, old.string()), std::bad_alloc);
  failFrom.store(0, std::memory_order_relaxed);

  std::ifstream in(old, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  EXPECT_EQ(bytes.str(), "old text\n");
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"old.txt"});
  fs::remove_all(dir);
}

}  // namespace
}  // namespace modal
