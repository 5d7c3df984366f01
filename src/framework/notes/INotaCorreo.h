#pragma once

#include <QString>

#include <functional>
#include <memory>

class TFrmNotas;

// Sends the current note of a notes form by e-mail. The notes form calls it after each post of a
// note whose mail flag is "S", before the note is applied to the server. Errors that must stop the
// post (missing mail settings) are raised; any other failure is reported to the user and swallowed.
class INotaCorreo {
public:
    virtual ~INotaCorreo() = default;
    virtual void EnviarNota(TFrmNotas& form) = 0;
};

// The mail sender the notes forms use. Until one is installed the forms tell the user that mail
// is not configured and go on with the post.
using TNotaCorreoFactory = std::function<std::unique_ptr<INotaCorreo>()>;
TNotaCorreoFactory& NotaCorreoFactory();

// The message shown when no mail sender is installed.
QString NotaCorreoNoConfigurado();
