#pragma once

#include "platform/ui/Application.h"

#include <QString>

// Commands whose feature is not built yet tell the user so, instead of doing nothing. Each
// command is wired to the handler of its feature once it lands; until then its OnClick is
// NotAvailableHandler(caption).

// The text shown for `command` (its caption without the "&" hot-key marks).
QString NotAvailableText(const QString& command);
// Shows the text (information box, the application's title) through the dialog service.
void ShowNotAvailable(const QString& command);
// An OnClick that shows the text for `command`.
TNotifyEvent NotAvailableHandler(const QString& command);
