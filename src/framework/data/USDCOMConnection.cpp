/*
 * Connects to the application server and turns a failed connect or disconnect into one readable
 * message. Constructing a connection first puts two fixed class ids and their names into the class
 * table, once per process. SetConnected then wraps the base class call and sends a failure's text
 * through ConnectionFailureText.
 */
#include "framework/data/USDCOMConnection.h"

#include "remote/ComClasses.h"

#include <mutex>

SDCOMConnection::SDCOMConnection(QObject* owner, const QString& name) : TDCOMConnection(owner, name) {
    RegisterServerClasses();
}

void SDCOMConnection::RegisterServerClasses() {
    static std::once_flag once;
    std::call_once(once, [] {
        ComClasses::Register(QUuid::fromString(QStringLiteral("{45A118D2-AAB9-4867-B9E3-5F29926A8275}")),
                             QStringLiteral("QNmEncar.QNmEncarDmr"));
        ComClasses::Register(QUuid::fromString(QStringLiteral("{352BF8CF-5981-4E2C-9BAD-4CCAC93E56E8}")),
                             QStringLiteral("QNmEncarBD.QNmEncar"));
    });
}

void SDCOMConnection::SetConnected(bool value) {
    try {
        TDCOMConnection::SetConnected(value);
    } catch (const EAbort&) {
        // This handler stands before the general one so that the silent abort keeps its type and
        // does not become a visible message.
        throw;
    } catch (const Exception& e) {
        throw Exception(ConnectionFailureText(e.Message()));
    }
}

QString SDCOMConnection::ConnectionFailureText(const QString& errorMessage) const {
    const QChar cr(u'\r');
    QString text = QStringLiteral("SDCOM ") + objectName() +
                   QStringLiteral(". Non successful connection Server!") + cr + cr;
    if (!ComputerName().trimmed().isEmpty())
        text += QStringLiteral("ComputerName: ") + ComputerName();
    else
        text += QStringLiteral("ComputerName: LocalMachine");
    text += cr + QStringLiteral("Server Name: ") + ServerName();
    text += cr + QString(cr) + QStringLiteral("Error message:") + cr + errorMessage;
    return text;
}
