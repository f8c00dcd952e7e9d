#pragma once

#include <vcl/Export.h>

#include <stdexcept>
#include <string>

namespace vcl {

// The base of every error the layer raises; its message is shown to the user as it stands.
class TEXTCONSOLEKIT_EXPORT Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& Message)
        : std::runtime_error(Message) {}
    std::string Message() const { return what(); }
};

// A failed file operation. ErrorCode is the errno value that caused it.
class TEXTCONSOLEKIT_EXPORT EInOutError : public Exception {
public:
    EInOutError(int ErrorCode, const std::string& Message)
        : Exception(Message)
        , FErrorCode(ErrorCode) {}
    int ErrorCode() const { return FErrorCode; }

private:
    int FErrorCode;
};

} // namespace vcl
