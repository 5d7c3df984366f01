/*
 * Covers the services that touch the machine: the registry store, shared library loading, host
 * names and the clock. The registry tests run against a JSON file in a temporary directory, chosen
 * through an environment variable, and use several TRegistry objects to show that values outlive
 * the one that wrote them. The library test needs Linux, since it finds a real library through
 * /proc and loads it under another name. Changes to the environment and the clock are undone so
 * that later tests are not affected.
 */
#include "platform/core/System.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Library.h"
#include "platform/core/Registry.h"

#include <QFile>
#include <QTemporaryDir>

#include "Print.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Points the store at a fresh file for the test and restores the environment after.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Saved before the override so that TearDown can put it back.
        previous = qgetenv("ZEL_REGISTRY_FILE");
        qputenv("ZEL_REGISTRY_FILE", dir.filePath("registry.json").toUtf8());
    }
    void TearDown() override {
        // qgetenv returns an empty array for an unset variable, so an empty value means removing
        // the variable again.
        if (previous.isEmpty())
            qunsetenv("ZEL_REGISTRY_FILE");
        else
            qputenv("ZEL_REGISTRY_FILE", previous);
    }
    QTemporaryDir dir;
    QByteArray previous;
};

TEST_F(RegistryTest, ValuesPersistAcrossObjects) {
    {
        TRegistry reg;
        // The second argument says whether to create the key. The store is new, so opening without
        // creating fails.
        EXPECT_FALSE(reg.OpenKey("Software\\Zel\\Prueba", false));
        ASSERT_TRUE(reg.OpenKey("Software\\Zel\\Prueba", true));
        reg.WriteString("Servidor", "host:211");
        // An empty name addresses the default value of the key.
        reg.WriteString("", "valor por defecto");
        reg.WriteInteger("Puerto", 211);
        reg.WriteBool("Activo", true);
        ASSERT_TRUE(reg.OpenKey("Sub", true)); // relative to the open key
        EXPECT_EQ(reg.CurrentPath(), "Software\\Zel\\Prueba\\Sub");
    }
    EXPECT_TRUE(QFile::exists(TRegistry::StoreFileName()));

    TRegistry reg;
    EXPECT_TRUE(reg.KeyExists("SOFTWARE\\zel\\prueba\\sub"));
    // A leading backslash is accepted, and key and value names are matched ignoring case.
    ASSERT_TRUE(reg.OpenKey("\\software\\ZEL\\Prueba", false));
    EXPECT_EQ(reg.ReadString("servidor"), "host:211");
    EXPECT_EQ(reg.ReadString(""), "valor por defecto");
    EXPECT_EQ(reg.ReadInteger("PUERTO"), 211);
    EXPECT_TRUE(reg.ReadBool("Activo"));
    EXPECT_EQ(reg.ReadString("Puerto"), "211");
    EXPECT_EQ(reg.ReadString("Nada"), "");
    // A number can be read as text, but text that is no number raises. A missing value reads as ""
    // for text and raises for an integer.
    EXPECT_THROW(reg.ReadInteger("Servidor"), ERegistryException);
    EXPECT_THROW(reg.ReadInteger("Nada"), ERegistryException);
    EXPECT_EQ(reg.GetKeyNames(), QStringList({"Sub"}));
    EXPECT_TRUE(reg.DeleteValue("Servidor"));
    EXPECT_FALSE(reg.DeleteValue("Servidor"));

    // Another object sees the deletion while reg is still alive, so it doesn't wait for reg to be
    // destroyed.
    TRegistry check;
    ASSERT_TRUE(check.OpenKey("Software\\Zel\\Prueba", false));
    EXPECT_FALSE(check.ValueExists("Servidor"));
    EXPECT_TRUE(check.ValueExists("puerto"));
    // With no key open, the paths below count from the root.
    check.CloseKey();
    // Deletes the whole subtree, Sub included, but leaves the parent key Software.
    EXPECT_TRUE(check.DeleteKey("Software\\Zel"));
    EXPECT_FALSE(check.KeyExists("Software\\Zel\\Prueba\\Sub"));
    EXPECT_TRUE(check.KeyExists("Software"));

    TRegistry readOnly;
    ASSERT_TRUE(readOnly.OpenKeyReadOnly("Software"));
    EXPECT_THROW(readOnly.WriteString("x", "y"), ERegistryException);
}

TEST(Library, MissingLibraryAndSymbol) {
    // The .dll ending is replaced in any case, and the rest of the name keeps its case. A name
    // already in the platform's form is left alone.
    EXPECT_EQ(PlatformLibraryName("ZelError.dll"), "libZelError.so");
    EXPECT_EQ(PlatformLibraryName("zodavidivo.DLL"), "libzodavidivo.so");
    EXPECT_EQ(PlatformLibraryName("libX.so"), "libX.so");

    EXPECT_EQ(LoadLibrary("NoExisteNunca.dll"), nullptr);
    EXPECT_TRUE(LibraryErrorText().contains("libNoExisteNunca.so")) << LibraryErrorText().toStdString();
    EXPECT_EQ(GetProcAddress(nullptr, "x"), nullptr);
    EXPECT_FALSE(FreeLibrary(nullptr));

    // A library found by its Windows name, in any case, in $ZEL_LIB_DIR: the math library under
    // another name stands in for one of the suite's.
    QFile maps("/proc/self/maps");
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    QString libm;
    // A line of the maps file ends with the path of the mapped file, so the text from the first
    // '/' on is that path. The two patterns cover libm.so.N and libm-N.so names.
    for (const QByteArray& line : maps.readAll().split('\n'))
        if (line.contains("/libm.so") || line.contains("/libm-"))
            libm = QString::fromLocal8Bit(line.mid(line.indexOf('/')));
    if (libm.isEmpty())
        GTEST_SKIP() << "libm is not mapped";
    QTemporaryDir dir;
    // The link is all lower case while ZelPrueba.dll translates to libZelPrueba.so, so only a
    // search that ignores case can find it.
    ASSERT_TRUE(QFile::link(libm, dir.filePath("libzelprueba.so")));
    const QByteArray previous = qgetenv("ZEL_LIB_DIR");
    qputenv("ZEL_LIB_DIR", dir.path().toUtf8());
    HMODULE h = LoadLibrary("ZelPrueba.dll");
    // Restored before the assertion below, because a failed ASSERT leaves the test at once and
    // would keep the changed variable.
    if (previous.isEmpty())
        qunsetenv("ZEL_LIB_DIR");
    else
        qputenv("ZEL_LIB_DIR", previous);
    ASSERT_NE(h, nullptr) << LibraryErrorText().toStdString();
    // The template argument gives the symbol its function type; it has to match the real signature
    // of cos.
    auto cosine = GetProcAddress<double (*)(double)>(h, "cos");
    ASSERT_NE(cosine, nullptr);
    EXPECT_EQ(cosine(0.0), 1.0);
    EXPECT_EQ(GetProcAddress(h, "NoHayTalFuncion"), nullptr);
    EXPECT_TRUE(LibraryErrorText().contains("NoHayTalFuncion"));
    EXPECT_TRUE(FreeLibrary(h));
}

TEST(System, NamesAndClock) {
    EXPECT_FALSE(ComputerName().isEmpty());
    EXPECT_FALSE(ComputerName().contains('.'));
    EXPECT_FALSE(UserName().isEmpty());
    EXPECT_FALSE(LocalIPv4Address().isEmpty());
    // Only the first figure is compared because the whole 127 block is loopback. The .invalid
    // domain below is reserved and never resolves.
    EXPECT_EQ(ResolveIPv4("localhost").section('.', 0, 0), "127");
    EXPECT_EQ(ResolveIPv4("no-such-host.invalid"), "");
    const quint64 a = GetTickCount64();
    // Two calls can fall in the same tick, so equal values are fine.
    EXPECT_GE(GetTickCount64(), a);

    const QDateTime fixed(QDate(2030, 1, 2), QTime(3, 4, 5));
    {
        // The fixed time holds only while this object lives; the check after the block shows that
        // the real clock is back.
        const TScopedClock clock(fixed);
        EXPECT_EQ(CurrentDateTime(), fixed);
    }
    EXPECT_NE(CurrentDateTime(), fixed);
}

} // namespace
