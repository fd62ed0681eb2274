// Replays every committed seed of one fuzz target through its LLVMFuzzerTestOneInput, so each test run
// (also under the sanitizers) checks the corpus without libFuzzer: SeedReplay <corpus folder>...
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>...\n", argv[0]);
        return 2;
    }
    std::vector<fs::path> seeds;
    for (int index = 1; index < argc; ++index) {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(argv[index], error)) {
            if (entry.is_regular_file()) {
                seeds.push_back(entry.path());
            }
        }
        if (error) {
            std::fprintf(stderr, "cannot read %s: %s\n", argv[index], error.message().c_str());
            return 2;
        }
    }
    if (seeds.empty()) {
        std::fprintf(stderr, "no seeds in the given folders\n");
        return 2;
    }
    // A fixed order makes a failure reproducible from the log.
    std::sort(seeds.begin(), seeds.end());
    for (const auto& seed : seeds) {
        std::ifstream in(seed, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "cannot open %s\n", seed.c_str());
            return 2;
        }
        const std::vector<char> bytes{std::istreambuf_iterator<char>{in}, std::istreambuf_iterator<char>{}};
        // The seed's name goes out first: a crash inside the target leaves it as the last line.
        std::fprintf(stderr, "%s\n", seed.filename().c_str());
        // An empty vector's data() may be null; the fuzz targets get a valid pointer as from libFuzzer.
        static const std::uint8_t empty = 0;
        const auto* data = bytes.empty() ? &empty : reinterpret_cast<const std::uint8_t*>(bytes.data());
        LLVMFuzzerTestOneInput(data, bytes.size());
    }
    std::printf("%zu seeds replayed\n", seeds.size());
    return 0;
}
