/*
 * Answers a lone help or version option by exact comparison, and hands back nullopt when the
 * program should start as usual.
 */
#include "app/commandoptions.h"

#include <cstring>

namespace commandoptions {

std::optional<int> answerInformationOption(int argc, const char *const *argv, std::FILE *out)
{
    // argv[0] is the program, so 2 means exactly one argument.
    if (argc != 2)
        return std::nullopt;
    const char *option = argv[1];
    if (std::strcmp(option, "--help") == 0 || std::strcmp(option, "-h") == 0) {
        std::fprintf(out, "使い方: quillora [文書ファイル]  (--help この説明, --version 版)\n");
        return 0;
    }
    if (std::strcmp(option, "--version") == 0) {
        std::fprintf(out, "ぱるもん Quillora %s\n", QUILLORA_VERSION);
        return 0;
    }
    return std::nullopt;
}

} // namespace commandoptions
