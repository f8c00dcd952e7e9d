#pragma once

#include <vcl/Export.h>

#include <cstdint>
#include <string_view>

namespace vcl {

// Write all of Data to File, at its offset or, for WriteAllAt, from the byte At on; each returns
// 0 or the errno value of the failure. A write that makes no progress means the device takes no
// more (ENOSPC); one past the file-size limit fails with EFBIG and leaves no signal behind.
TEXTCONSOLEKIT_EXPORT int WriteAll(int File, std::string_view Data);
TEXTCONSOLEKIT_EXPORT int WriteAllAt(int File, std::string_view Data, std::uint64_t At);

} // namespace vcl
