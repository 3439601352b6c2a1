#pragma once
// The system's temporary folder: TMP, TEMP, TMPDIR (the first one set and not
// empty), else "/tmp"; the text ends with "/".

#include <string>

// The temporary folder. When the folder named by the environment does not
// exist (or the variable lists several folders separated by ";"), the text
// before the first ";" is used as it is. When that leaves nothing, a warning
// is logged and the empty text returned. Never throws.
std::string ResolveTempPath();

// EnsureDirectory(ResolveTempPath(), true): the folder, created with its
// missing parents when it does not exist. A folder that cannot be created
// raises std::filesystem::filesystem_error.
std::string GetTempDirectory();
