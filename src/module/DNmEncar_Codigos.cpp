/*
 * Keeps the fixed code lists of the assignment record, pairing each stored code with its Spanish
 * name, and the list of its yes/no fields. Each list is a local static, built on the first call
 * and then returned by const reference, so callers share one copy that must not be changed. Nombre
 * and Codigos take a list as an argument and search or copy it in the order written here.
 */
#include "module/DNmEncar_Codigos.h"

namespace CodigosNmEncar {

namespace {

// The literals are read as UTF-8 because names such as "Comisión" carry accents that a Latin-1
// reading would garble.
QList<TCodigoNombre> Tabla(std::initializer_list<std::pair<const char*, const char*>> items) {
    QList<TCodigoNombre> out;
    for (const auto& [codigo, nombre] : items)
        out.append({QString::fromUtf8(codigo), QString::fromUtf8(nombre)});
    return out;
}

} // namespace

const QList<TCodigoNombre>& TipEnca() {
    // "L" is in the list whatever VAL_TIEM says; that condition is not applied here.
    static const QList<TCodigoNombre> t = Tabla({{"D", "Diferencias de Cargos"},
                                                 {"F", "Funciones/Comisión"},
                                                 {"T", "Total"},
                                                 {"C", "Comisión Cambio Sueldo"},
                                                 {"P", "Porcentaje Cargo"},
                                                 {"O", "Otros"},
                                                 {"S", "Sin Separación de Funciones"},
                                                 {"A", "Asignación de Funciones"},
                                                 {"L", "Control de Tiempos"}});
    return t;
}

const QList<TCodigoNombre>& TipActu() {
    static const QList<TCodigoNombre> t = Tabla({{"C", "Contratos"}, {"N", "Novedades"}});
    return t;
}

const QList<TCodigoNombre>& IndEsta() {
    static const QList<TCodigoNombre> t = Tabla({{"A", "Activo"}, {"I", "Inactivo"}, {"R", "Revocado"}});
    return t;
}

const QList<TCodigoNombre>& EstApro() {
    static const QList<TCodigoNombre> t =
        Tabla({{"PE", "Pendiente"}, {"AP", "Aprobado"}, {"RE", "Rechazado"}});
    return t;
}

const QList<TCodigoNombre>& SiNo() {
    static const QList<TCodigoNombre> t = Tabla({{"S", "Sí"}, {"N", "No"}});
    return t;
}

const QList<TCodigoNombre>& GasPers() {
    static const QList<TCodigoNombre> t = Tabla({{"P", "Público"}, {"T", "Oficial"}});
    return t;
}

const QList<TCodigoNombre>& ActEsta() {
    static const QList<TCodigoNombre> t = Tabla({{"A", "Inserción"}, {"M", "Modificación"}});
    return t;
}

const QStringList& CamposSiNo() {
    static const QStringList c{
        QStringLiteral("IND_PLAN"), QStringLiteral("IND_INIC"), QStringLiteral("IND_FINA"),
        QStringLiteral("ENC_ATRA"), QStringLiteral("ENC_UNIC"), QStringLiteral("OCU_PADO"),
        QStringLiteral("TOM_UBER"), QStringLiteral("NOV_EMRE"), QStringLiteral("POR_DIEN")};
    return c;
}

QString Nombre(const QList<TCodigoNombre>& tabla, const QString& codigo) {
    // Only the argument is trimmed, and case matters: in SiNo, "S " finds "Sí" but "s" finds
    // nothing.
    const QString c = codigo.trimmed();
    for (const TCodigoNombre& item : tabla)
        if (item.codigo == c)
            return item.nombre;
    return {};
}

QStringList Codigos(const QList<TCodigoNombre>& tabla) {
    // The result is a new list, so a caller may drop codes from it without touching the shared
    // table.
    QStringList out;
    for (const TCodigoNombre& item : tabla)
        out.append(item.codigo);
    return out;
}

} // namespace CodigosNmEncar
