/*
 * Builds the exception family. Each MessageStream copy shares one ostringstream, so a stream
 * passed by value to the Throw functions still holds the text its caller wrote.
 */
#include "foundation/Exception.h"

#include <locale>

Exception::Exception(std::string message, int code) : message_(std::move(message)), code_(code) {}

Exception::~Exception() = default;

const char* Exception::what() const noexcept { return message_.c_str(); }

InvalidArgumentException::InvalidArgumentException(std::string message)
    : Exception(std::move(message), kErrorInvalidArgument) {}

InvalidArgumentException::~InvalidArgumentException() = default;

// Code 101 unless MessageStream(int) replaces it; only ThrowWithCode reads it.
MessageStream::MessageStream() : stream_(std::make_shared<std::ostringstream>()), code_(kErrorGeneral) {
    // Numbers in messages never follow the user's locale.
    stream_->imbue(std::locale::classic());
}

MessageStream::MessageStream(int code) : MessageStream() { code_ = code; }

MessageStream MessageStream::Create() { return MessageStream(); }

// Ignores the stream's code and always throws 101.
void ThrowException(MessageStream stream) { throw Exception(stream.GetText(), kErrorGeneral); }

void ThrowInvalidArgument(MessageStream stream) { throw InvalidArgumentException(stream.GetText()); }

void ThrowWithCode(const MessageStream& stream) { throw Exception(stream.GetText(), stream.GetCode()); }
