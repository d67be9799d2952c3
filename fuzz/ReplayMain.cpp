// Runs a fuzz target once on every file of the folders (or files) named on the
// command line, so a corpus and any saved crash are checked by ctest without
// libFuzzer. Fails when it finds nothing to run.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

bool replay(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", file.c_str());
        return false;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    size_t count = 0;
    for (int i = 1; i < argc; ++i) {
        std::filesystem::path path = argv[i];
        std::error_code ec;
        if (std::filesystem::is_regular_file(path, ec)) {
            if (!replay(path)) {
                return 1;
            }
            ++count;
            continue;
        }
        if (!std::filesystem::is_directory(path, ec)) {
            std::fprintf(stderr, "no such file or folder: %s\n", path.c_str());
            return 1;
        }
        for (const auto& entry : std::filesystem::recursive_directory_iterator(path, ec)) {
            if (entry.is_regular_file()) {
                if (!replay(entry.path())) {
                    return 1;
                }
                ++count;
            }
        }
        if (ec) {
            std::fprintf(stderr, "cannot list %s: %s\n", path.c_str(), ec.message().c_str());
            return 1;
        }
    }
    std::printf("replayed %zu inputs\n", count);
    return count > 0 ? 0 : 1;
}
