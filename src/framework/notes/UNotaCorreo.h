#pragma once

#include "framework/notes/INotaCorreo.h"

#include <QString>
#include <QStringList>

// The notes form's mail sender: the current note goes from the user's own mailbox (GN_USUAR) to
// the alternate user's, through the SMTP server of the default company (GN_EMPRE), over
// STARTTLS with the server's certificate verified and TLS 1.2 at least; subject, body with the
// alert data, the note's lines and text, and the note's files attached.
class TNotaCorreoSmtp : public INotaCorreo {
public:
    void EnviarNota(TFrmNotas& form) override;

    // The body's lines for a note (the first line is empty; an empty line ends the note's part,
    // and two stand before the files' part).
    struct TArchivo {
        QString ruta, descripcion;
    };
    static QStringList LineasCuerpo(const QString& fechaAlerta, const QString& prioridad,
                                    const QStringList& notas, const QString& texto, bool hayTexto,
                                    const std::vector<TArchivo>& archivos);
};
