// A child process for the process-start tests. It writes what it was started with to the file
// named by QUILLORA_ARGV_ECHO_OUT, each item ended by a NUL byte: its working folder, the value
// of QUILLORA_ARGV_ECHO_TAG, then argv[0], argv[1], ... The file appears whole (written beside
// and renamed), so the test can wait for it.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

int main(int argc, char **argv)
{
    const char *out = std::getenv("QUILLORA_ARGV_ECHO_OUT");
    if (!out)
        return 2;
    std::string data;
    char cwd[4096];
    data += getcwd(cwd, sizeof cwd) ? cwd : "";
    data += '\0';
    const char *tag = std::getenv("QUILLORA_ARGV_ECHO_TAG");
    data += tag ? tag : "";
    data += '\0';
    for (int i = 0; i < argc; ++i) {
        data += argv[i];
        data += '\0';
    }
    const std::string temp = std::string(out) + ".part";
    std::FILE *f = std::fopen(temp.c_str(), "wb");
    if (!f)
        return 3;
    const bool written = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    if (std::fclose(f) != 0 || !written)
        return 4;
    return std::rename(temp.c_str(), out) == 0 ? 0 : 5;
}
