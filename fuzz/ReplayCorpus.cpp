// Runs a fuzz target's checks without the fuzzer: every file named on the command line,
// and every file in every folder named there, goes once through the same entry point
// the fuzzer calls. The ordinary build links this in place of libFuzzer, so the suite
// checks each target's properties on its seed corpus with any compiler.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

namespace fs = std::filesystem;

// Files in name order, so that a failure is met in the same place on every run.
std::vector<fs::path> InputFiles(int argc, char** argv)
{
    std::vector<fs::path> files;
    for (int i = 1; i < argc; ++i) {
        const fs::path argument(argv[i]);
        if (!fs::is_directory(argument)) {
            files.push_back(argument);
            continue;
        }
        std::vector<fs::path> inFolder;
        for (const fs::directory_entry& entry : fs::directory_iterator(argument))
            if (entry.is_regular_file())
                inFolder.push_back(entry.path());
        std::sort(inFolder.begin(), inFolder.end());
        files.insert(files.end(), inFolder.begin(), inFolder.end());
    }
    return files;
}

std::vector<std::uint8_t> ReadBytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + file.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::cerr << "usage: " << argv[0] << " <input file or folder>...\n";
        return 2;
    }
    const std::vector<fs::path> files = InputFiles(argc, argv);
    // A misnamed or empty corpus folder must not pass for a corpus that holds.
    if (files.empty()) {
        std::cerr << "no input files\n";
        return 1;
    }
    for (const fs::path& file : files) {
        const std::vector<std::uint8_t> bytes = ReadBytes(file);
        std::cout << file.filename().string() << " (" << bytes.size() << " bytes)" << std::endl;
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    }
    std::cout << files.size() << " inputs hold every property\n";
    return 0;
}
