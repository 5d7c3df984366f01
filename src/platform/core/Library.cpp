/*
 * Offers the Windows calls for dynamic libraries on top of QLibrary. LoadLibrary turns a
 * Windows-style name into a shared object name, looks for it in a fixed order of folders and
 * returns a handle, which GetProcAddress uses and FreeLibrary destroys. Failures to load or to
 * find a function return null and leave a message for LibraryErrorText.
 */
#include "platform/core/Library.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#include <dlfcn.h>

// Created by LoadLibrary and owned by its caller until FreeLibrary deletes it.
struct TLibraryHandle {
    QLibrary library;
};

namespace {

// One message per thread, so a failure in one thread does not overwrite another's text.
thread_local QString gLastError;

QString ExecutableFolder() {
    // Qt knows the folder only once an application object exists; before that, the link in /proc
    // is read.
    const QString app = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
    if (!app.isEmpty())
        return app;
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
}

// The folder of the shared object that holds this function: the module's library when this
// code is linked into it, the program otherwise.
QString OwnFolder() {
    Dl_info info{};
    // An empty result makes LibrarySearchFolders leave this candidate out.
    if (dladdr(reinterpret_cast<void*>(&OwnFolder), &info) == 0 || !info.dli_fname)
        return QString();
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
}

} // namespace

// "ZelError.dll" becomes "libZelError.so" and "bin\Foo.dll" becomes "bin/libFoo.so". A name that
// already contains ".so", such as "libx.so.2", keeps its file part.
QString PlatformLibraryName(const QString& name) {
    const QString clean = QString(name).replace(QLatin1Char('\\'), QLatin1Char('/')).trimmed();
    const QFileInfo info(clean);
    QString base = info.fileName();
    if (base.endsWith(QLatin1String(".dll"), Qt::CaseInsensitive))
        base.chop(4);
    if (!base.contains(QLatin1String(".so"))) {
        if (!base.startsWith(QLatin1String("lib")))
            base.prepend(QLatin1String("lib"));
        base.append(QLatin1String(".so"));
    }
    if (clean.contains(QLatin1Char('/')))
        return info.path() + QLatin1Char('/') + base;
    return base;
}

// The order is the priority: ZEL_LIB_DIR, the folder of this code, "../lib" beside the program,
// then the program's folder.
QStringList LibrarySearchFolders() {
    QStringList candidates;
    const QString env = qEnvironmentVariable("ZEL_LIB_DIR");
    if (!env.isEmpty())
        candidates.append(env);
    const QString own = OwnFolder();
    if (!own.isEmpty())
        candidates.append(own);
    const QString exe = ExecutableFolder();
    if (!exe.isEmpty()) {
        candidates.append(QDir(exe).absoluteFilePath(QStringLiteral("../lib")));
        candidates.append(exe);
    }
    QStringList folders;
    for (const QString& c : candidates) {
        // Cleaning turns "/opt/app/bin/../lib" into "/opt/app/lib", so the same folder reached in
        // two ways is listed once, at its first position.
        const QString path = QDir::cleanPath(QDir(c).absolutePath());
        if (QFileInfo(path).isDir() && !folders.contains(path))
            folders.append(path);
    }
    return folders;
}

QString FindLibraryFile(const QString& name) {
    const QString file = PlatformLibraryName(name);
    // A name with a folder is checked only there; a relative one starts from the current
    // directory.
    if (file.contains(QLatin1Char('/'))) {
        const QFileInfo info(file);
        return info.isFile() ? info.absoluteFilePath() : QString();
    }
    // Folder order outranks spelling: a match differing in case in an earlier folder wins over an
    // exact one in a later folder.
    for (const QString& folder : LibrarySearchFolders()) {
        const QDir dir(folder);
        if (QFileInfo(dir.filePath(file)).isFile())
            return dir.filePath(file);
        // Windows names are not case-sensitive: "ZelError.dll" finds "libzelerror.so" too.
        for (const QString& entry : dir.entryList(QDir::Files))
            if (entry.compare(file, Qt::CaseInsensitive) == 0)
                return dir.filePath(entry);
    }
    return QString();
}

HMODULE LoadLibrary(const QString& name) {
    gLastError.clear();
    const QString path = FindLibraryFile(name);
    if (path.isEmpty()) {
        gLastError =
            QStringLiteral("Cannot load library %1: %2 not found in %3")
                .arg(name, PlatformLibraryName(name), LibrarySearchFolders().join(QLatin1String(", ")));
        return nullptr;
    }
    auto* handle = new TLibraryHandle;
    handle->library.setFileName(path);
    if (!handle->library.load()) {
        // The reason is read before the delete, because it comes from the handle.
        gLastError = QStringLiteral("Cannot load library %1: %2").arg(name, handle->library.errorString());
        delete handle;
        return nullptr;
    }
    return handle;
}

void* GetProcAddress(HMODULE module, const char* procName) {
    gLastError.clear();
    if (!module || !procName) {
        gLastError =
            QStringLiteral("No library to look up %1 in").arg(QString::fromLatin1(procName ? procName : ""));
        return nullptr;
    }
    auto fn = module->library.resolve(procName);
    if (!fn) {
        gLastError =
            QStringLiteral("The library %1 has no function %2")
                .arg(QFileInfo(module->library.fileName()).fileName(), QString::fromLatin1(procName));
        return nullptr;
    }
    // The address is valid only while the library stays loaded, so it must not be used after the
    // last FreeLibrary.
    return reinterpret_cast<void*>(fn);
}

bool FreeLibrary(HMODULE module) {
    if (!module)
        return false;
    // Qt keeps the file mapped while another handle still uses it.
    module->library.unload();
    // Deleting alone would not unload, since QLibrary's destructor leaves the library loaded. The
    // handle is invalid from here on.
    delete module;
    return true;
}

QString GetModuleFileName(HMODULE module) {
    return module ? module->library.fileName() : QString();
}

// Read it on the thread that failed, before its next LoadLibrary or GetProcAddress, since both
// clear it on entry.
QString LibraryErrorText() {
    return gLastError;
}
