/*
 * Builds the "not available yet" notice for a command's caption and shows it through the dialog
 * service, at once or from a click handler that holds its own copy of the caption.
 */
#include "platform/ui/NotAvailable.h"

#include "platform/ui/DialogService.h"

QString NotAvailableText(const QString& command) {
    QString name = command;
    name.remove(QLatin1Char('&'));
    return QStringLiteral("La opción \"%1\" aún no está disponible.").arg(name.trimmed());
}

void ShowNotAvailable(const QString& command) {
    Dialogs().MessageBox(NotAvailableText(command), Application().Title(), MB_OK | MB_ICONINFORMATION);
}

TNotifyEvent NotAvailableHandler(const QString& command) {
    return [command](QObject*) { ShowNotAvailable(command); };
}
