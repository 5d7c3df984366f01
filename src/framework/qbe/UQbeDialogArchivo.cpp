/*
 * Keeps each saved query as one INI file in a folder that belongs to its form. The constructor
 * fixes that folder, and reading, writing, listing and deleting all reach a query through the path
 * that Archivo builds from its trimmed name. Nothing is cached between calls: the files are the
 * only record, so a listing shows what is on disk at that moment. Guardar and Cargar must agree on
 * trimmed column names as keys, since that is how a stored expression finds its column again.
 */
#include "framework/qbe/UQbeDialogArchivo.h"

#include "framework/qbe/UQbeDialogSql.h"
#include "platform/core/Exceptions.h"
#include "platform/core/IniFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {

const QString kSql = QStringLiteral("SQL");
const QString kOrder = QStringLiteral("ORDER");
const QString kExtension = QStringLiteral(".qqb");

// The override lives in a function-local static handed out by reference, so the getter and the
// setter below share one string, built on first use.
QString& FolderOverride() {
    static QString folder;
    return folder;
}

// Every run of line breaks becomes one blank: a value of the file is one line.
QString OneLine(const QString& text) {
    static const QRegularExpression kBreaks(QStringLiteral("[\\r\\n]+"));
    return QString(text).replace(kBreaks, QStringLiteral(" "));
}

} // namespace

QString QbeCarpetaConsultas() {
    if (!FolderOverride().isEmpty())
        return FolderOverride();
    // Per user: nobody else can leave queries in another user's history.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/zel/Consultas");
}

void SetQbeCarpetaConsultas(const QString& folder) {
    FolderOverride() = folder;
}

// The folder is worked out here once, so a later SetQbeCarpetaConsultas does not move an object
// that already exists. Each replaced character becomes one underscore ("ns::TForm" gives
// "ns__TForm"), so only an empty class name reaches the "General" fallback.
TQbeConsultasGuardadas::TQbeConsultasGuardadas(const QString& formulario) {
    QString form = formulario;
    // A class name; anything else in it would leave the folder of the histories.
    form.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_]")), QStringLiteral("_"));
    if (form.isEmpty())
        form = QStringLiteral("General");
    FCarpeta = QDir(QbeCarpetaConsultas()).filePath(form);
}

QString TQbeConsultasGuardadas::Archivo(const QString& nombre) const {
    return QDir(FCarpeta).filePath(nombre.trimmed() + kExtension);
}

QStringList TQbeConsultasGuardadas::Lista() const {
    QStringList out;
    const QDir dir(FCarpeta);
    if (!dir.exists())
        return out;
    // Only the final extension is cut off: "a.b.qqb" is listed as "a.b".
    for (const QFileInfo& f : dir.entryInfoList({QStringLiteral("*") + kExtension}, QDir::Files, QDir::Name))
        out << f.fileName().left(f.fileName().size() - kExtension.size());
    return out;
}

// A start below 1 counts as 1. Three figures are a minimum width: 7 gives "SQL007", 1000 gives
// "SQL1000". The name is not reserved; it stays free until a file is written under it.
QString TQbeConsultasGuardadas::NombreNuevo(int desde) const {
    for (int n = std::max(1, desde);; ++n) {
        const QString name = QStringLiteral("SQL%1").arg(n, 3, 10, QLatin1Char('0'));
        if (!QFileInfo::exists(Archivo(name)))
            return name;
    }
}

bool TQbeConsultasGuardadas::NombreValido(const QString& nombre) {
    static const QRegularExpression kName(QStringLiteral("^[^/\\\\:*?\"<>|\\x00-\\x1f]{1,64}$"));
    const QString n = nombre.trimmed();
    // A file starting with a dot is hidden on Unix, and Lista, which does not ask for hidden
    // files, would not show it.
    return kName.match(n).hasMatch() && !n.startsWith(QLatin1Char('.'));
}

void TQbeConsultasGuardadas::Guardar(const QString& nombre, const QList<TArCampos>& campos,
                                     const QStringList& orden) const {
    if (!NombreValido(nombre))
        throw EInOutError(
            QStringLiteral("El nombre \"%1\" no es válido para una consulta.").arg(nombre.trimmed()));
    if (!QDir().mkpath(FCarpeta))
        throw EInOutError(QStringLiteral("No se pudo crear la carpeta \"%1\".").arg(FCarpeta));
    // The old file is removed only after the name and folder checks, so a failure in those leaves
    // the earlier query intact.
    const QString file = Archivo(nombre);
    // A query is written whole: nothing of an older file of the same name may mix into it.
    if (QFileInfo::exists(file) && !QFile::remove(file))
        throw EInOutError(QStringLiteral("No se pudo reemplazar el archivo \"%1\".").arg(file));
    TIniFile ini(file);
    for (const TArCampos& c : campos) {
        const QString e = OneLine(c.lStValoCampo).trimmed();
        if (!e.isEmpty())
            ini.WriteString(kSql, c.lStNombCampo.trimmed(), e);
    }
    for (int i = 0; i < orden.size(); ++i)
        ini.WriteString(kOrder, QString::number(i), orden[i]);
    // Without a file, a query with no expressions and no order entries would be missing from
    // Lista, and NombreNuevo could hand out its name again.
    if (!QFileInfo::exists(file))
        ini.UpdateFile(); // an empty query is a query too
}

// The caller's field list decides which columns are read; its size and order stay, and only the
// expressions are replaced. Although const, this can rewrite the file.
void TQbeConsultasGuardadas::Cargar(const QString& nombre, QList<TArCampos>& campos, QStringList& orden,
                                    const QString& formatoFecha) const {
    TIniFile ini(Archivo(nombre));
    orden.clear();
    const QString format = formatoFecha.trimmed();
    for (TArCampos& c : campos) {
        const QString key = c.lStNombCampo.trimmed();
        if (c.lStTipoCampo == QLatin1String("D") && !format.isEmpty()) {
            const QString stored = ini.ReadString(kSql, key, QString());
            if (QbeMascaraPendiente(stored.toUpper()) && stored.trimmed() != format)
                ini.WriteString(kSql, key, format);
        }
        // Read again because the block above may just have replaced the stored mask.
        QString value = ini.ReadString(kSql, key, QString());
        const QString line = OneLine(value);
        if (line != value) {
            ini.WriteString(kSql, key, line);
            value = line;
        }
        c.lStValoCampo = value;
    }
    for (const QString& key : ini.ReadSection(kOrder))
        orden << ini.ReadString(kOrder, key, QString());
}

bool TQbeConsultasGuardadas::Borrar(const QString& nombre) const {
    return QFile::remove(Archivo(nombre));
}

void TQbeConsultasGuardadas::Renombrar(const QString& anterior, const QString& nuevo) const {
    const QString to = nuevo.trimmed();
    if (!NombreValido(to))
        throw EInOutError(QStringLiteral("El nombre \"%1\" no es válido para una consulta.").arg(to));
    if (to == anterior.trimmed())
        return;
    // The query's own name is left out of the clash check, so changing only its case, "sql001" to
    // "SQL001", is allowed.
    const QString target = Archivo(to);
    // Another query of that name (in any case, as the file systems of other users' machines see it).
    for (const QString& other : Lista())
        if (other.compare(to, Qt::CaseInsensitive) == 0 &&
            other.compare(anterior.trimmed(), Qt::CaseInsensitive) != 0)
            throw EInOutError(QStringLiteral("Ya existe una consulta con el nombre \"%1\".").arg(to));
    // QFile::rename does not overwrite an existing target; it returns false, which ends in the
    // exception.
    if (!QFile::rename(Archivo(anterior), target))
        throw EInOutError(QStringLiteral("No se pudo cambiar el nombre de la consulta \"%1\" a \"%2\".")
                              .arg(anterior.trimmed(), to));
}
