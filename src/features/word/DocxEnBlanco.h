#pragma once

#include <QString>

// Writes an empty word-processing document (.docx): the package's content types and
// relationships and a document of one empty paragraph on a Letter page (12240 x 15840 twips,
// one-inch margins). The file appears only when complete. Raises EInOutError on failure.
void EscribirDocxEnBlanco(const QString& archivo);
