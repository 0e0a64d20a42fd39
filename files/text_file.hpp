// Reading a text file into a buffer and writing a buffer to a file, with
// every failure raised as an error of the project's family.
#pragma once

#include <optional>
#include <string>

#include "modal/buffer/text_buffer.hpp"

namespace modal {

/// The file's bytes as one piece of one storage, read once, breaks computed
/// (the empty file gives the buffer fromString("") gives). A file whose size
/// is not known up front (a pipe) or that grows while it is read is read to
/// its end. A regular file of 16 MiB or more is read in parts at their
/// offsets on up to eight threads; one that shrinks meanwhile gives the
/// bytes up to the first part cut short. Raises IoError `Io: input "<path>" failed with SysErr: ...
/// [name]` when it cannot be opened or read (a folder: [isdir]), SizeError
/// above 2147483647 bytes.
TextBuffer loadFile(const std::string& path);

/// loadFile, or nothing when no file of that name exists (ENOENT); other
/// failures raise as loadFile does.
std::optional<TextBuffer> loadFileIfExists(const std::string& path);

/// Writes the text to a new file in the same folder, flushes it to disk and
/// renames it over `path`, keeping the old file's permission bits (new
/// files get 0666 minus the umask); then flushes the folder. A `path` that
/// is a symbolic link has the file it names replaced, the link kept; the
/// link is followed only where the kernel would follow it for an open()
/// (which refuses, where it protects them, links that another user put in a
/// shared sticky folder: [acces]), and a link to no file fails ([noent]). On any
/// failure before the rename the temporary file is removed, the old file
/// stays exactly as it was, and IoError `Io: output "<path>" failed with
/// SysErr: ... [name]` is raised (a folder at `path`: [isdir]; an old file
/// the caller may not write, whatever its folder allows: [acces]). The old
/// file's owner and group are kept where the caller may set them (as root;
/// the group when the caller is in it), else they are the caller's. Other
/// names of a hard-linked file keep the old text.
void saveFile(const TextBuffer& buffer, const std::string& path);

}  // namespace modal
