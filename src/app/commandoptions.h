#pragma once

#include <cstdio>
#include <optional>

namespace commandoptions {

// `--help` and `--version` as the only argument print one line to `out` and end the program
// before any window or display is needed: returns the exit code then, nothing for any other
// command line (a document name, or none).
std::optional<int> answerInformationOption(int argc, const char *const *argv, std::FILE *out);

} // namespace commandoptions
