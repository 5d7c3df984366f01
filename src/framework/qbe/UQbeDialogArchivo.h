#pragma once

#include "framework/qbe/IQbeCriteria.h"

#include <QList>
#include <QString>
#include <QStringList>

// The saved queries of the criteria dialog: one small INI file "<name>.qqb" per query in a folder
// of the user's own per form class, section "SQL" with one key per criteria column ("CAMPO" =
// expression) and section "ORDER" with the order list under its positions ("0", "1", …).

// The folder that holds the folders of every form (the user's data folder unless set; tests set
// their own). An empty text puts back the default.
QString QbeCarpetaConsultas();
void SetQbeCarpetaConsultas(const QString& folder);

class TQbeConsultasGuardadas {
public:
    // `formulario`: the class name of the form that owns the query-by-example button.
    explicit TQbeConsultasGuardadas(const QString& formulario);

    // The form's folder (it may not exist yet).
    const QString& Carpeta() const { return FCarpeta; }
    QString Archivo(const QString& nombre) const;

    // The names of the saved queries (file names without ".qqb"), in name order; none when the
    // folder does not exist.
    QStringList Lista() const;
    // The first name "SQL" + three figures, from `desde` on, that no saved query uses.
    QString NombreNuevo(int desde) const;

    // Writes the query afresh: the criteria with an expression (blanks around and line breaks
    // taken out) and the order list. Creates the folder when needed; raises EInOutError.
    void Guardar(const QString& nombre, const QList<TArCampos>& campos, const QStringList& orden) const;
    // The criteria and the order list of a saved query: each column's expression (empty without a
    // key) and the entries of the order list. A date column holding the mask of another date
    // format gets `formatoFecha` instead, in the file as well.
    void Cargar(const QString& nombre, QList<TArCampos>& campos, QStringList& orden,
                const QString& formatoFecha) const;
    // True when the file was deleted.
    bool Borrar(const QString& nombre) const;
    // Renames a saved query. Raises EInOutError when the new name is not a plain file name (no
    // folders, at most 64 characters), is taken by another query, or the rename fails.
    void Renombrar(const QString& anterior, const QString& nuevo) const;

    // A name that can be a saved query's file name in the form's folder.
    static bool NombreValido(const QString& nombre);

private:
    QString FCarpeta;
};
