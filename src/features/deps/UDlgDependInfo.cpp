/*
 * Fills a read-only grid with those libraries of a configurable list that are loaded into the
 * running process. Showing the form runs MostrarInfoDependencias, which calls getLibraryInfo for
 * every name in Librerias. That asks the dynamic linker for the loaded path and passes it to
 * LeerVersion, which takes version and date from the real file on disk. An empty Ruta means "not
 * loaded" and keeps the name out of the grid.
 */
#include "features/deps/UDlgDependInfo.h"

#include "platform/core/SysUtils.h"
#include "platform/core/TDateTime.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Fields.h"
#include "platform/ui/DBGrid.h"

#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <link.h>

namespace {

// The full path of a loaded object whose file name is `name` or begins with `name` + ".".
QString LoadedPath(const QString& name) {
    struct TSearch {
        QByteArray name;
        QString found;
    } s{name.toUtf8(), {}};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) -> int {
            auto* s = static_cast<TSearch*>(data);
            if (!info->dlpi_name || !*info->dlpi_name)
                return 0;
            const QByteArray path(info->dlpi_name);
            const QByteArray base = path.mid(path.lastIndexOf('/') + 1);
            // The added dot keeps longer names apart: "libQt6Core.so" matches "libQt6Core.so.6"
            // but not "libQt6Core.sox".
            if (base == s->name || base.startsWith(s->name + '.')) {
                s->found = QString::fromLocal8Bit(path);
                // A non-zero result ends the walk, so the first matching object wins.
                return 1;
            }
            return 0;
        },
        &s);
    return s.found;
}

} // namespace

QStringList& TDlgDependInfo::Librerias() {
    // Handed out by reference, so a change made by a caller lasts for the process and shows at the
    // next refresh.
    static QStringList names{QStringLiteral("libQt6Core.so"),
                             QStringLiteral("libQt6Gui.so"),
                             QStringLiteral("libQt6Widgets.so"),
                             QStringLiteral("libQt6Network.so"),
                             QStringLiteral("libQt6PrintSupport.so"),
                             QStringLiteral("libstdc++.so"),
                             QStringLiteral("libc.so")};
    return names;
}

TDlgDependInfo::TDlgDependInfo(QWidget* parent) : TForm(parent, QStringLiteral("DlgDependInfo")) {
    SetCaption(QStringLiteral("Librerías Vinculadas"));
    cdsMain = new TClientDataSet(this);
    cdsMain->setObjectName(QStringLiteral("cdsMain"));
    struct TCol {
        const char* name;
        int size;
        const char* title;
    };
    // The order matters: the widths below and the numeric field indexes in MostrarInfoDependencias
    // follow it.
    for (const TCol& c : {TCol{"LIB_NOMB", 255, "Nombre"}, TCol{"LIB_FILE", 1024, "Ruta"},
                          TCol{"LIB_VERS", 80, "Versión"}, TCol{"LIB_FECH", 80, "Fecha"}})
        cdsMain->CreateField(QLatin1String(c.name), TFieldType::ftString, c.size)
            ->SetDisplayLabel(QString::fromUtf8(c.title));
    cdsMain->CreateDataSet();
    dsMain = new TDataSource(this);
    dsMain->SetDataSet(cdsMain);
    dbgMain = new TDBGrid(this, QStringLiteral("dbgMain"));
    dbgMain->SetDataSource(dsMain);
    dbgMain->SetReadOnly(true);
    const int widths[] = {140, 205, 78, 147};
    for (int i = 0; i < 4; ++i)
        dbgMain->setColumnWidth(i, widths[i]);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(dbgMain);
    resize(620, 260);
    OnShow = [this](QObject*) { MostrarInfoDependencias(); };
}

TDlgDependInfo::~TDlgDependInfo() = default;

TEXEVersionData TDlgDependInfo::LeerVersion(const QString& path) {
    TEXEVersionData v;
    const QFileInfo link(path);
    // Follows symbolic links to the real file, whose name carries the full version. It is empty
    // when the path does not exist, and then no date is read.
    const QFileInfo real(link.canonicalFilePath());
    v.InternalName = link.fileName();
    v.OriginalFileName = real.fileName();
    // Takes the digits and dots after ".so." up to the end of the name: "libstdc++.so.6.0.30"
    // gives "6.0.30", while a name ending in plain ".so" leaves both versions empty.
    static const QRegularExpression version(QStringLiteral("\\.so\\.(\\d+(?:\\.\\d+)*)$"));
    const QRegularExpressionMatch m = version.match(v.OriginalFileName);
    if (m.hasMatch())
        v.FileVersion = v.ProductVersion = m.captured(1);
    if (real.exists()) {
        const TDateTime d = TDateTime::FromQDateTime(real.lastModified());
        v.DateModified = FormatDateTime(
            FormatSettings().ShortDateFormat + QLatin1Char(' ') + FormatSettings().LongTimeFormat, d);
    }
    return v;
}

TDependInfo TDlgDependInfo::getLibraryInfo(const QString& fileName) {
    TDependInfo info;
    const QString path = LoadedPath(fileName);
    if (path.isEmpty())
        return info;
    // Keeps the name as listed, not the versioned name of the loaded file; Version shows that
    // part.
    info.FileName = fileName;
    info.Ruta = QFileInfo(path).absolutePath() + QDir::separator();
    const TEXEVersionData v = LeerVersion(path);
    info.Version = v.FileVersion;
    info.Fecha = v.DateModified;
    return info;
}

void TDlgDependInfo::MostrarInfoDependencias() {
    cdsMain->EmptyDataSet();
    for (const QString& name : Librerias()) {
        const TDependInfo info = getLibraryInfo(name);
        if (info.Ruta.trimmed().isEmpty())
            continue;
        // Drops a row still being edited or inserted, so that Append starts from a browsing
        // dataset.
        if (cdsMain->State() == dsEdit || cdsMain->State() == dsInsert)
            cdsMain->Cancel();
        cdsMain->Append();
        cdsMain->Fields()[0]->SetAsString(info.FileName);
        cdsMain->Fields()[1]->SetAsString(info.Ruta);
        cdsMain->Fields()[2]->SetAsString(info.Version);
        cdsMain->Fields()[3]->SetAsString(info.Fecha);
        cdsMain->Post();
    }
    // Appending leaves the cursor on the last row; this puts the grid back at the top.
    cdsMain->First();
}
