#pragma once
// Whole-file reading and writing. A write goes to a temporary file in the
// target's folder, is flushed to the disk and then renamed over the target,
// so a failure at any point leaves the previous file whole.
#include <string>

namespace morv {

// The whole file. Throws MorvError: FileNotFound (53) when it does not
// exist, PathFileAccess (75) when it cannot be read.
std::string ReadWholeFile(const std::string& path);

// Creates every missing folder of the path, level by level. Throws MorvError
// (PathNotFound, 76, when a level cannot be made).
void CreateFolders(const std::string& folder);

// Replaces the file at path by the bytes, creating missing folders first.
// Throws MorvError: PathNotFound (76) when the folder cannot be reached or
// made, DiskFull (61), or PathFileAccess (75) for any other failure. The
// previous file stays untouched on failure and no temporary file is left.
void WriteFileReplacing(const std::string& path, const std::string& bytes);

}  // namespace morv
