// Replays a seed corpus (files, or folders of files) through LLVMFuzzerTestOneInput, plus a
// bounded number of deterministic mutations of each seed, so that the fuzz targets run in every
// ordinary test build without libFuzzer.
#include <QApplication>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

// Feeds stored inputs to the fuzz entry point declared here, which the linked target defines. main
// turns its arguments into files, replay reads one file and derives 200 variants from it, and
// runOne passes the bytes on. A single random generator runs through all files, so the variants of
// one file depend on those replayed before it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {
void runOne(const std::vector<uint8_t> &bytes)
{
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
}

void replay(const std::filesystem::path &file, std::mt19937 &rng)
{
    std::ifstream in(file, std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration. An empty file
    // gives an empty seed, which is run as well.
    std::vector<uint8_t> seed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    runOne(seed);
    for (int round = 0; round < 200; ++round) {
        std::vector<uint8_t> m = seed;
        const int edits = 1 + static_cast<int>(rng() % 8);
        for (int e = 0; e < edits; ++e) {
            switch (rng() % 4) {
            case 0:
                if (!m.empty())
                    m[rng() % m.size()] = static_cast<uint8_t>(rng());
                break;
            case 1:
                // The new size is below the old one, so this edit shortens the input, possibly to
                // nothing.
                if (!m.empty())
                    m.resize(rng() % m.size());
                break;
            case 2: m.insert(m.begin() + (m.empty() ? 0 : rng() % m.size()), static_cast<uint8_t>(rng())); break;
            default:
                if (m.size() > 2) {
                    // The length is cut at the end of the data: with 10 bytes and a = 7, at most 3
                    // are copied.
                    const size_t a = rng() % m.size(), len = std::min<size_t>(rng() % 64, m.size() - a);
                    // Copied out first, because a vector cannot insert a range of its own
                    // elements.
                    std::vector<uint8_t> chunk(m.begin() + a, m.begin() + a + len);
                    m.insert(m.begin() + rng() % m.size(), chunk.begin(), chunk.end());
                }
            }
        }
        runOne(m);
    }
}
} // namespace

int main(int argc, char **argv)
{
    // Set before QApplication is built, which is when Qt picks its platform; a value from the
    // environment wins.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv); // the layout target drives widgets
    std::mt19937 rng(12345);
    int files = 0;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path root(argv[i]);
        if (std::filesystem::is_directory(root)) {
            for (const auto &entry : std::filesystem::recursive_directory_iterator(root)) {
                if (entry.is_regular_file()) {
                    replay(entry.path(), rng);
                    ++files;
                }
            }
        } else if (std::filesystem::exists(root)) {
            replay(root, rng);
            ++files;
        }
    }
    std::printf("replayed %d seed files\n", files);
    // A run that found no files fails, so a wrong path does not pass as success.
    return files > 0 ? 0 : 1;
}
