// Runs saved fuzz inputs through a fuzz target's entry point, without libFuzzer, so that CTest
// replays every regression input in every build (the sanitizer build catches what the fuzzer did).
//   replay_NAME DIR NAME   runs DIR/NAME-* and every file below DIR/NAME/
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> InputsOf(const fs::path& dir, const std::string& name) {
    std::vector<fs::path> inputs;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir))
        if (entry.is_regular_file() && entry.path().filename().string().starts_with(name + "-"))
            inputs.push_back(entry.path());
    if (fs::is_directory(dir / name))
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir / name))
            if (entry.is_regular_file()) inputs.push_back(entry.path());
    return inputs;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s DIR NAME\n", argv[0]);
        return 2;
    }
    const std::vector<fs::path> inputs = InputsOf(argv[1], argv[2]);
    for (const fs::path& input : inputs) {
        std::ifstream file(input, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        if (!file.good() && !file.eof()) {
            std::fprintf(stderr, "cannot read %s\n", input.string().c_str());
            return 1;
        }
        // A buffer of exactly the input's size, as the fuzzer hands it over: one byte too far is caught.
        const auto data = std::make_unique<uint8_t[]>(bytes.size());
        std::memcpy(data.get(), bytes.data(), bytes.size());
        std::printf("%s\n", input.filename().string().c_str());
        std::fflush(stdout);
        LLVMFuzzerTestOneInput(data.get(), bytes.size());
    }
    std::printf("%zu inputs replayed\n", inputs.size());
    return 0;
}
