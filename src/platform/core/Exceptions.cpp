/*
 * Stores each message as both QString and UTF-8, so what() converts nothing.
 */
#include "platform/core/Exceptions.h"

// Relies on FMessage being declared before FUtf8.
Exception::Exception(QString message) : FMessage(std::move(message)), FUtf8(FMessage.toUtf8()) {}

Exception::~Exception() = default;

void Exception::SetMessage(const QString& message) {
    FMessage = message;
    FUtf8 = message.toUtf8();
}

const char* Exception::what() const noexcept {
    // The pointer holds only until SetMessage or destruction.
    return FUtf8.constData();
}

void Abort() {
    throw EAbort(QStringLiteral("Operation aborted"));
}
