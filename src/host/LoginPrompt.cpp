/*
 * Runs a modal dialog for the user code and password, and copies the fields into the caller's
 * variables once it is accepted. Cancelling leaves both variables as they were.
 */
#include "host/LoginPrompt.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

bool AskCredentials(QWidget* parent, QString& user, QString& password) {
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("FrmIngreso"));
    dialog.setWindowTitle(QStringLiteral("Zel: ingreso"));
    auto* layout = new QFormLayout(&dialog);
    auto* edtUsuario = new QLineEdit(user, &dialog);
    edtUsuario->setObjectName(QStringLiteral("edtUsuario"));
    // A user code passed in is locked, and the focus then starts on the password.
    edtUsuario->setReadOnly(!user.isEmpty());
    auto* edtClave = new QLineEdit(&dialog);
    edtClave->setObjectName(QStringLiteral("edtClave"));
    edtClave->setEchoMode(QLineEdit::Password);
    layout->addRow(QStringLiteral("Usuario:"), edtUsuario);
    layout->addRow(QStringLiteral("Contraseña:"), edtClave);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Aceptar"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancelar"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addRow(buttons);
    (user.isEmpty() ? edtUsuario : edtClave)->setFocus();
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Spaces around the user code are dropped, but the password is taken exactly as typed.
    user = edtUsuario->text().trimmed();
    password = edtClave->text();
    edtClave->clear();
    // Accepting with a blank user code counts as giving up; an empty password is let through.
    return !user.isEmpty();
}
