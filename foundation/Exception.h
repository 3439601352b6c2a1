#pragma once
// The exception family of the system: every error carries a text and an
// integer code. Throwers compose the text in a MessageStream.

#include <exception>
#include <memory>
#include <sstream>
#include <string>

// Codes in use across the system.
enum ErrorCode {
    kErrorGeneral = 101,         // general failure
    kErrorProtocol = 102,        // protocol or internal-logic failure
    kErrorInvalidArgument = 105, // bad argument, unknown parameter, unsupported algorithm
    kErrorUndeclaredSetting = 106,
    kErrorServiceUnreachable = 400,
    kErrorNotImplemented = 1200,
};

class Exception : public std::exception {
public:
    Exception(std::string message, int code);
    Exception(const Exception&) = default;
    Exception& operator=(const Exception&) = default;
    ~Exception() override;

    const char* what() const noexcept override;
    int GetCode() const { return code_; }

private:
    std::string message_;
    int code_;
};

class InvalidArgumentException : public Exception {
public:
    explicit InvalidArgumentException(std::string message);
    ~InvalidArgumentException() override;
};

// A text under composition, shared between copies, with the code that
// ThrowWithCode raises.
class MessageStream {
public:
    static MessageStream Create();
    explicit MessageStream(int code);

    template <typename T>
    MessageStream& operator<<(const T& value) {
        *stream_ << value;
        return *this;
    }
    // Manipulators such as std::hex.
    MessageStream& operator<<(std::ios_base& (*manip)(std::ios_base&)) {
        *stream_ << manip;
        return *this;
    }

    std::string GetText() const { return stream_->str(); }
    int GetCode() const { return code_; }

private:
    MessageStream();
    std::shared_ptr<std::ostringstream> stream_;
    int code_;
};

// Throws Exception (text, 101).
[[noreturn]] void ThrowException(MessageStream stream);
// Throws InvalidArgumentException (text), code 105.
[[noreturn]] void ThrowInvalidArgument(MessageStream stream);
// Throws Exception (text, the stream's code).
[[noreturn]] void ThrowWithCode(const MessageStream& stream);
