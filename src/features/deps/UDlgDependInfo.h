#pragma once

#include "platform/ui/Form.h"

#include <QStringList>

class TClientDataSet;
class TDataSource;
class TDBGrid;

// What a library file tells of itself. ELF files carry no version resource: the version comes
// from the real file name behind the library's link name ("libQt6Core.so.6.4.2" gives 6.4.2).
struct TEXEVersionData {
    QString CompanyName, FileDescription, FileVersion, InternalName, LegalCopyright, LegalTrademarks,
        OriginalFileName, ProductName, ProductVersion, Comments, PrivateBuild, SpecialBuild, DateModified;
};

struct TDependInfo {
    QString FileName, Ruta, Version, Fecha;
};

// "Librerías Vinculadas": the run-time libraries the module works with, each with its folder,
// version and file date, for support staff.
class TDlgDependInfo : public TForm {
    Q_OBJECT
public:
    explicit TDlgDependInfo(QWidget* parent = nullptr);
    ~TDlgDependInfo() override;

    // The listed library names (a setting; by default the Qt libraries and the C++ runtime).
    static QStringList& Librerias();

    // Empties the list and adds a row per listed library found, in list order (done on showing).
    void MostrarInfoDependencias();
    // A library already loaded into the process, found by its file name; empty texts when it is
    // not loaded. Libraries are never loaded only to be looked at.
    static TDependInfo getLibraryInfo(const QString& fileName);
    // The version data of a file; the date is read even when the name carries no version.
    static TEXEVersionData LeerVersion(const QString& path);

    TClientDataSet* cdsMain = nullptr;
    TDataSource* dsMain = nullptr;
    TDBGrid* dbgMain = nullptr;
};
