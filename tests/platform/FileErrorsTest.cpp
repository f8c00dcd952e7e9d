/*
 * Checks that vcl::RaiseInOutError turns an errno value into an EInOutError that carries both the
 * number and a message. Many numbers share one message, and some come out as "I/O error" with the
 * number itself. Each table row is one test.
 */
#include "FileErrors.h"

#include <vcl/SysUtils.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace {

struct ErrorMessage {
    // Also makes the name of the test, so each number may stand in the table only once: gtest
    // needs unique names.
    int Code;
    const char* Message;
};

class FileErrorsTest : public testing::TestWithParam<ErrorMessage> {};

TEST_P(FileErrorsTest, EachErrorNumberRaisesTheMessageOfItsKind) {
    try {
        vcl::RaiseInOutError(GetParam().Code);
    } catch (const vcl::EInOutError& E) {
        // The number must survive even where the message is shared: ENOENT and ENOTDIR both say
        // "File not found" and differ only here.
        EXPECT_EQ(E.ErrorCode(), GetParam().Code);
        EXPECT_EQ(E.Message(), GetParam().Message);
        // Leaves before the FAIL below, which is reached only if nothing was thrown. An exception
        // of another type is not caught here, and gtest reports it as a failure.
        return;
    }
    FAIL() << "nothing raised";
}

// Every errno that open, openat, write, pwrite, ftruncate, renameat, unlinkat, fchmod, the
// extended-attribute calls and close can give for a regular file, and a few that cannot.
INSTANTIATE_TEST_SUITE_P(
    OpenWriteAndRename, FileErrorsTest,
    testing::Values(
        ErrorMessage{ENOENT, "File not found"}, ErrorMessage{ENOTDIR, "File not found"},
        ErrorMessage{ESTALE, "File not found"}, ErrorMessage{ENAMETOOLONG, "Invalid filename"},
        ErrorMessage{EINVAL, "Invalid filename"}, ErrorMessage{EILSEQ, "Invalid filename"},
        ErrorMessage{EMFILE, "Too many open files"}, ErrorMessage{ENFILE, "Too many open files"},
        ErrorMessage{EACCES, "File access denied"}, ErrorMessage{EPERM, "File access denied"},
        ErrorMessage{EROFS, "File access denied"}, ErrorMessage{EISDIR, "File access denied"},
        ErrorMessage{ETXTBSY, "File access denied"}, ErrorMessage{ELOOP, "File access denied"},
        ErrorMessage{EEXIST, "File access denied"}, ErrorMessage{EBUSY, "File access denied"},
        ErrorMessage{ENOTEMPTY, "File access denied"}, ErrorMessage{EMLINK, "File access denied"},
        ErrorMessage{EWOULDBLOCK, "File access denied"},
        ErrorMessage{EOVERFLOW, "File access denied"},
        ErrorMessage{EOPNOTSUPP, "File access denied"}, ErrorMessage{ENXIO, "Invalid drive"},
        ErrorMessage{ENODEV, "Invalid drive"}, ErrorMessage{EXDEV, "Invalid drive"},
        ErrorMessage{ENOSPC, "Disk full"}, ErrorMessage{EDQUOT, "Disk full"},
        ErrorMessage{EFBIG, "Disk full"}, ErrorMessage{EIO, "I/O error 5"},
        ErrorMessage{ENOMEM, "I/O error 12"}, ErrorMessage{103, "I/O error 103"}),
    [](const auto& Info) { return "Errno" + std::to_string(Info.param.Code); });

} // namespace
