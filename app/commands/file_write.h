// Writing a whole file so that a failure never leaves it half written.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace zpos::cmd {

// The operating system's description of an error number, "{} (os error {})".
std::string os_error_text(int err);

// Replaces the file at `path` with `bytes`: a temporary file beside the real
// target (symbolic links followed) is written, flushed to disk, given the
// target's permissions (a new file: read and write for everyone, narrowed by
// the file-creation mask) and renamed over it, so the old content stays
// whole until the new one is. An existing target that this process may not
// write is refused with the OS error, as writing it in place would be; one
// that is a named pipe, a socket or a device is refused as "not a regular
// file" before it is opened, and a folder with the OS error. The target is
// only ever opened without waiting, so a pipe put in its place meanwhile
// cannot hold up the caller.
std::expected<void, std::string> write_file_replacing(std::string_view path, std::string_view bytes);

}  // namespace zpos::cmd
