#pragma once

#include <QString>

class QWidget;

// Asks for the user code and the password. A user code already given is shown and kept; false
// when the user cancels.
bool AskCredentials(QWidget* parent, QString& user, QString& password);
