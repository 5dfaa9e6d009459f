#pragma once

#include "Verbs.h"

#include <filesystem>
#include <string>

namespace kiv::cli {

// The folder of the running executable; empty when the system cannot tell.
std::filesystem::path ExecutableDir();

// The name of a program of ours as the system spells it ("kivviewer.exe" on Windows).
std::string ProgramFileName(const std::string& name);

// Runs the program `name` beside this executable with the verb and its arguments, in this
// program's place as far as its caller can tell: the same standard streams and its exit code.
int HandOverToSibling(const std::string& name, const std::string& verb, const Args& args);

} // namespace kiv::cli
