// A file read whole into memory, for the texts the program is handed by name (a stock list,
// say). The file is read to its end rather than sized first, so that a pipe, a terminal or
// /dev/stdin can be named as well as a plain file.
#pragma once

#include <cstddef>
#include <string>

namespace attenuator::platform {

// A whole file's text, read to its end (so a pipe or /dev/stdin works as well as a file).
struct FileText {
    bool ok = false;
    std::string text;   // with ok
    std::string error;  // without ok: why, as strerror words it ("No such file or directory"), or
                        // "larger than N bytes" where it is longer than max_bytes
};

// The bytes of the file at path, as they are (no conversion of line ends or encodings). At
// most one byte more than max_bytes is read from it, so that a huge file or an endless
// stream is refused without being taken into memory.
FileText read_file_text(const std::string& path, std::size_t max_bytes);

}  // namespace attenuator::platform
