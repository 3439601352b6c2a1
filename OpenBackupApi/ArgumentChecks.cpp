/*
 * Both checks hand back their value unchanged when it passes, so a caller can wrap an argument
 * inline; otherwise ThrowInvalidArgument raises with the operation and argument named in the text.
 */
#include "OpenBackupApi/ArgumentChecks.h"

#include "foundation/Exception.h"

namespace BackupApi {

const char* RequireText(const char* value, const char* operation, const char* argument) {
    if (value == nullptr) {
        ThrowInvalidArgument(MessageStream::Create()
                             << operation << ": argument '" << argument << "' must not be null.");
    }
    return value;
}

int RequireValidEnum(bool valid, int value, const char* operation, const char* argument) {
    if (!valid) {
        // The rejected number is printed as given, e.g. 9 ends the text with "has no valid value
        // 9.".
        ThrowInvalidArgument(MessageStream::Create() << operation << ": argument '" << argument
                                                     << "' has no valid value " << value << ".");
    }
    return value;
}

}  // namespace BackupApi
