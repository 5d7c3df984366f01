/*
 * Builds a minimal .docx by packing three constant XML parts into a zip archive with libzip. The
 * archive is written under a temporary name and takes the target's place only after it has been
 * closed without error. On each failure path the error text is copied first, then the libzip
 * objects are released, then the exception is thrown.
 */
#include "features/word/DocxEnBlanco.h"

#include "features/export/UExportComun.h"
#include "platform/core/Exceptions.h"

#include <QDir>
#include <QFile>

#include <cstring>

#include <zip.h>

namespace {

// The override's part name must agree with the zip entry "word/document.xml" and with the
// relationship's target; a word processor finds the main document through these three.
const char kTipos[] =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    "\n"
    R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
    R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
    R"(<Default Extension="xml" ContentType="application/xml"/>)"
    R"(<Override PartName="/word/document.xml" )"
    R"(ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>)"
    R"(</Types>)";

const char kRelaciones[] =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    "\n"
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" )"
    R"(Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" )"
    R"(Target="word/document.xml"/>)"
    R"(</Relationships>)";

// Measures are in twips, 1440 to the inch: 12240 / 1440 = 8.5 and 15840 / 1440 = 11 inches, with
// header and footer at 720, half an inch.
const char kDocumento[] =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    "\n"
    R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">)"
    R"(<w:body><w:p/><w:sectPr><w:pgSz w:w="12240" w:h="15840"/>)"
    R"(<w:pgMar w:top="1440" w:right="1440" w:bottom="1440" w:left="1440" w:header="720" w:footer="720" )"
    R"(w:gutter="0"/></w:sectPr></w:body></w:document>)";

} // namespace

void EscribirDocxEnBlanco(const QString& archivo) {
    TArchivoTemporal temporal(archivo);
    // Returns the exception instead of throwing it, so callers can clean up first. The message
    // names the requested path, not the temporary one.
    auto fallo = [&archivo](const QString& detalle) {
        return EInOutError(QStringLiteral("No fue posible crear la plantilla ") +
                           QDir::toNativeSeparators(archivo) + QStringLiteral(": ") + detalle);
    };
    int error = 0;
    // ZIP_TRUNCATE discards what a file of that name may already hold.
    zip_t* zip =
        zip_open(QFile::encodeName(temporal.Nombre()).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!zip) {
        // Without an archive handle there is nothing to ask for its error, so the text is made
        // from the code that zip_open stored.
        zip_error_t e;
        zip_error_init_with_code(&e, error);
        const QString detalle = QString::fromUtf8(zip_error_strerror(&e));
        zip_error_fini(&e);
        throw fallo(detalle);
    }
    const std::pair<const char*, const char*> partes[] = {
        {"[Content_Types].xml", kTipos}, {"_rels/.rels", kRelaciones}, {"word/document.xml", kDocumento}};
    for (const auto& [nombre, texto] : partes) {
        // The final 0 tells libzip not to free the text. It reads the buffer only when the archive
        // is closed, so the text must live until then, as these static constants do.
        zip_source_t* fuente = zip_source_buffer(zip, texto, std::strlen(texto), 0);
        if (!fuente || zip_file_add(zip, nombre, fuente, ZIP_FL_ENC_UTF_8) < 0) {
            // zip_file_add takes over the source only on success, so after a failure it must be
            // freed here. A null source means that its creation failed.
            if (fuente)
                zip_source_free(fuente);
            // The text returned by zip_strerror belongs to the archive and must be copied before
            // zip_discard.
            const QString detalle = QString::fromUtf8(zip_strerror(zip));
            zip_discard(zip);
            throw fallo(detalle);
        }
    }
    // The data is actually written here, so a full disk shows up at this point. A failed zip_close
    // leaves the archive open, and zip_discard releases it.
    if (zip_close(zip) != 0) {
        const QString detalle = QString::fromUtf8(zip_strerror(zip));
        zip_discard(zip);
        throw fallo(detalle);
    }
    temporal.Reemplazar();
}
