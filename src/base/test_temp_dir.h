// Test helper: a fresh folder under the system temp dir, removed with everything in it.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>

namespace tav {

class TestTempDir {
 public:
  TestTempDir() {
    std::random_device rd;
    const auto base = std::filesystem::temp_directory_path();
    for (;;) {
      path_ = base / ("tavrin-test-" + std::to_string(rd()));
      if (std::filesystem::create_directory(path_)) break;
    }
  }
  ~TestTempDir() {
    std::error_code ec;
    // Read-only files left by a test must not stop the clean-up.
    for (const auto& e : std::filesystem::recursive_directory_iterator(path_, ec)) {
      std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ec);
    }
    std::filesystem::remove_all(path_, ec);
  }
  TestTempDir(const TestTempDir&) = delete;
  TestTempDir& operator=(const TestTempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The full name of an entry in the folder, as the file layer takes it.
  std::string file(std::string_view name) const { return (path_ / name).string(); }

  // Writes the bytes as the whole content of the named file.
  void write(std::string_view name, std::string_view bytes) const {
    std::ofstream out(path_ / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  // The whole content of the named file.
  std::string read(std::string_view name) const {
    std::ifstream in(path_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 private:
  std::filesystem::path path_;
};

// Makes the folder the process's current one and returns the one it replaces: the
// setter of a ScopedHook, for a test of code that works on the current folder by its
// nature (the conversion's fixed names), so the folder is put back however the test ends.
inline std::filesystem::path testEnterFolder(std::filesystem::path folder) {
  std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(folder);
  return before;
}

}  // namespace tav
