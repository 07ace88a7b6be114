// Runs a fuzz target without libFuzzer: every file named on the command line, and every file of
// every folder named, goes to LLVMFuzzerTestOneInput once. The test run builds each target this
// way under the sanitizers, so a target that stops building or a seed that crashes the code
// fails there and not first in a fuzzing session.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

namespace fs = std::filesystem;

// Sorted, so that a crash names the same seed on every run.
std::vector<fs::path> inputs_of(const fs::path& argument) {
  if (!fs::is_directory(argument)) return {argument};
  std::vector<fs::path> files;
  for (const fs::directory_entry& entry : fs::directory_iterator(argument)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

bool replay(const fs::path& path) {
  std::error_code error;
  const std::uintmax_t size = fs::file_size(path, error);
  // A buffer of exactly the input's size, as libFuzzer gives, so a read past the end is caught.
  std::vector<std::uint8_t> bytes(error ? 0 : size);
  std::ifstream in(path, std::ios::binary);
  if (error || !in.read(reinterpret_cast<char*>(bytes.data()), bytes.size())) {
    std::fputs(("cannot read " + path.string() + "\n").c_str(), stderr);
    return false;
  }
  std::fputs((path.string() + "\n").c_str(), stdout);
  std::fflush(stdout);
  LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t read = 0;
  for (int i = 1; i < argc; ++i) {
    for (const fs::path& path : inputs_of(argv[i])) {
      if (!replay(path)) return 1;
      ++read;
    }
  }
  std::fputs(("replayed " + std::to_string(read) + " files\n").c_str(), stdout);
  // No input at all means a wrong path, not a passing run.
  return read == 0 ? 1 : 0;
}
