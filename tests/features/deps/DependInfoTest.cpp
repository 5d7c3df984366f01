/*
 * Checks the dialog that lists the suite's linked libraries, with the folder, version and date of
 * each one loaded in this process. The list of names is a shared static that the first test swaps
 * for its own and puts back; the second reads a file that has no version.
 */
#include "features/deps/UDlgDependInfo.h"

#include "../FeaturesTestSupport.h"

#include "platform/data/ClientDataSet.h"
#include "platform/data/Fields.h"

#include <QFileInfo>
#include <QLibraryInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(DependInfoTest, ListsLoadedLibrariesOnceWithFolderVersionAndDate) {
    const QStringList keep = TDlgDependInfo::Librerias();
    // The name in the middle is not loaded and must be skipped, so two rows are expected, in the
    // order of this list.
    TDlgDependInfo::Librerias() = {QStringLiteral("libQt6Core.so"), QStringLiteral("libNoCargada.so"),
                                   QStringLiteral("libQt6Widgets.so")};
    TDlgDependInfo dlg;
    EXPECT_EQ(dlg.Caption(), QStringLiteral("Librerías Vinculadas"));
    dlg.show();
    // show() has already filled the dataset, so this second filling would double the rows if it
    // did not clear them first.
    dlg.MostrarInfoDependencias(); // shown twice: each library still once
    TClientDataSet& ds = *dlg.cdsMain;
    ASSERT_EQ(ds.RecordCount(), 2);
    EXPECT_EQ(ds.Fields()[0]->DisplayLabel(), QStringLiteral("Nombre"));
    EXPECT_EQ(ds.Fields()[2]->DisplayLabel(), QStringLiteral("Versión"));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("LIB_NOMB"))->AsString(), QStringLiteral("libQt6Core.so"));
    const QString folder = ds.FieldByName(QStringLiteral("LIB_FILE"))->AsString();
    EXPECT_TRUE(folder.endsWith(QLatin1Char('/')));
    // The list holds the name without its number, while the loaded file ends in ".6"; the folder
    // must be that of the real file.
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("libQt6Core.so.6"))) << folder.toStdString();
    EXPECT_EQ(ds.FieldByName(QStringLiteral("LIB_VERS"))->AsString(), QLibraryInfo::version().toString());
    EXPECT_FALSE(ds.FieldByName(QStringLiteral("LIB_FECH"))->AsString().isEmpty());
    ds.Next();
    EXPECT_EQ(ds.FieldByName(QStringLiteral("LIB_NOMB"))->AsString(), QStringLiteral("libQt6Widgets.so"));
    EXPECT_TRUE(TDlgDependInfo::getLibraryInfo(QStringLiteral("libNoCargada.so")).Ruta.isEmpty());
    TDlgDependInfo::Librerias() = keep;
}

TEST(DependInfoTest, FileWithoutVersionKeepsItsDate) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("libsinversion.so"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    // Closed first, so that the byte is on disk when the file is examined.
    f.close();
    // One byte holds no version information: the version stays empty, but date and name come from
    // the file itself.
    const TEXEVersionData v = TDlgDependInfo::LeerVersion(path);
    EXPECT_TRUE(v.FileVersion.isEmpty());
    EXPECT_FALSE(v.DateModified.isEmpty());
    EXPECT_EQ(v.OriginalFileName, QStringLiteral("libsinversion.so"));
}
