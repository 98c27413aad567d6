#pragma once

#include <cstddef>
#include <filesystem>
#include <span>

// Replaces target with data through a temporary file in the same folder and a rename, so that
// a failed or short write leaves the previous file whole. Returns false when the file was not
// replaced; the temporary file is removed then.
bool WriteFileAtomically(const std::filesystem::path& target, std::span<const std::byte> data);

// The temporary file WriteFileAtomically uses for target.
std::filesystem::path TemporaryPathFor(const std::filesystem::path& target);
