/*
 * Keeps a registry-like tree of keys and values in one JSON file. Below each root name the keys
 * lie in a flat object indexed by their full lower-case path, so a key's children are found by
 * path prefix and not by nesting. A TRegistry holds just its root, the open key's path and two
 * flags; reads load the file anew, and changes go through Update, which locks, reloads, edits and
 * saves. Key names pass through Resolve, so the key that OpenKey leaves open decides where later
 * calls act.
 */
#include "platform/core/Registry.h"

#include "platform/core/Exceptions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QSaveFile>
#include <QStandardPaths>

// The store file:
//   { "HKEY_CURRENT_USER": { "<key path in lower case>": { "path": "Software\\X",
//       "values": { "<name in lower case>": { "name": "Name", "type": "string", "data": "..." } } } } }

namespace {

// Gives the form used as the index of keys and values in the store. Every lookup and insert must
// go through it, or names differing in case would become separate entries.
QString Normal(const QString& path) {
    return path.toLower();
}

// Backslashes and slashes both separate; blanks around parts and empty parts are dropped.
QString CleanPath(const QString& path) {
    // "/Software// X \" becomes "Software\X"; a path of separators and blanks alone becomes "",
    // which means the root.
    QStringList parts;
    for (const QString& p :
         QString(path).replace(QLatin1Char('/'), QLatin1Char('\\')).split(QLatin1Char('\\')))
        if (!p.trimmed().isEmpty())
            parts.append(p.trimmed());
    return parts.join(QLatin1Char('\\'));
}

// These words are written to the store file and read back by TypeOf, so the two functions must
// change together and existing words must stay readable.
QString TypeText(TRegDataType t) {
    switch (t) {
    case TRegDataType::rdString:
        return QStringLiteral("string");
    case TRegDataType::rdExpandString:
        return QStringLiteral("expandstring");
    case TRegDataType::rdInteger:
        return QStringLiteral("integer");
    case TRegDataType::rdBinary:
        return QStringLiteral("binary");
    default:
        return QStringLiteral("unknown");
    }
}

TRegDataType TypeOf(const QString& t) {
    if (t == QLatin1String("string"))
        return TRegDataType::rdString;
    if (t == QLatin1String("expandstring"))
        return TRegDataType::rdExpandString;
    if (t == QLatin1String("integer"))
        return TRegDataType::rdInteger;
    if (t == QLatin1String("binary"))
        return TRegDataType::rdBinary;
    // An unrecognised type word reads like an absent value: GetDataType answers rdUnknown for
    // both, and ValueExists is then false.
    return TRegDataType::rdUnknown;
}

// Takes no lock. SaveStore replaces the file in one step, so a reader gets the whole old content
// or the whole new one. A missing file reads as an empty store, which is how the first write
// starts.
QJsonObject LoadStore() {
    QFile file(TRegistry::StoreFileName());
    if (!file.open(QIODevice::ReadOnly))
        return QJsonObject();
    return QJsonDocument::fromJson(file.readAll()).object();
}

bool SaveStore(const QJsonObject& store) {
    QSaveFile file(TRegistry::StoreFileName());
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QJsonDocument(store).toJson(QJsonDocument::Indented));
    // QSaveFile writes to a temporary file and renames it here; commit also fails when an earlier
    // write failed, so the result of write needs no check of its own.
    return file.commit();
}

// Read-modify-write of the store under a lock file, so two programs writing at once both keep
// their values. The change returns false to leave the file untouched.
template <typename F> bool Update(F change) {
    const QString fileName = TRegistry::StoreFileName();
    // The lock file lies beside the store, so the folder must exist before the lock can be taken.
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    QLockFile lock(fileName + QStringLiteral(".lock"));
    // A lock file older than 10 seconds counts as left behind and may be taken over, while a
    // caller waits at most 5 seconds for one in use. A change must be quick and must not call
    // Update itself, since it would wait for the lock held here.
    lock.setStaleLockTime(10000);
    if (!lock.tryLock(5000))
        return false;
    // Loaded after the lock is held: a copy read earlier could lack what another program has just
    // saved, and saving it would undo that.
    QJsonObject store = LoadStore();
    // An untouched store still counts as success, so callers that must know whether something was
    // found keep a flag of their own.
    if (!change(store))
        return true;
    return SaveStore(store);
}

// Gives an empty object when the root or the key is absent, so readers can go on to look up
// "values" and find nothing, without separate checks.
QJsonObject KeyEntry(const QJsonObject& store, TRootKey root, const QString& path) {
    return store.value(TRegistry::RootKeyName(root)).toObject().value(Normal(path)).toObject();
}

bool HasKey(const QJsonObject& store, TRootKey root, const QString& path) {
    // The root has no entry of its own until a value is written there, yet it exists in any case.
    if (path.isEmpty())
        return true;
    return store.value(TRegistry::RootKeyName(root)).toObject().contains(Normal(path));
}

// Creates the key and every missing parent.
void AddKey(QJsonObject& store, TRootKey root, const QString& path) {
    QJsonObject keys = store.value(TRegistry::RootKeyName(root)).toObject();
    const QStringList parts = path.split(QLatin1Char('\\'));
    QString current;
    for (const QString& part : parts) {
        // For "Software\X\Y" this tries "Software", then "Software\X", then "Software\X\Y".
        // Entries already present are left alone, with their spelling and values, so adding an
        // existing key changes nothing.
        current = current.isEmpty() ? part : current + QLatin1Char('\\') + part;
        if (!keys.contains(Normal(current))) {
            QJsonObject entry;
            entry.insert(QStringLiteral("path"), current);
            entry.insert(QStringLiteral("values"), QJsonObject());
            keys.insert(Normal(current), entry);
        }
    }
    // QJsonObject hands out copies, so the edited object must be put back into the store; the same
    // holds for each nested level edited in this file.
    store.insert(TRegistry::RootKeyName(root), keys);
}

} // namespace

TRegistry::TRegistry() = default;

TRegistry::TRegistry(TRootKey root) : FRoot(root) {}

TRegistry::~TRegistry() = default;

QString TRegistry::StoreFileName() {
    // Read on each call, so a change of the variable takes effect with the next access to the
    // store.
    const QString env = qEnvironmentVariable("ZEL_REGISTRY_FILE");
    if (!env.isEmpty())
        return env;
    // One store for every program of the suite, whatever each one's application name.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/zel/registry.json");
}

// The name is also the top-level member of the store file that holds the root's keys.
QString TRegistry::RootKeyName(TRootKey root) {
    switch (root) {
    case TRootKey::HKEY_CURRENT_USER:
        return QStringLiteral("HKEY_CURRENT_USER");
    case TRootKey::HKEY_LOCAL_MACHINE:
        return QStringLiteral("HKEY_LOCAL_MACHINE");
    case TRootKey::HKEY_CLASSES_ROOT:
        return QStringLiteral("HKEY_CLASSES_ROOT");
    case TRootKey::HKEY_USERS:
        return QStringLiteral("HKEY_USERS");
    }
    return QString();
}

void TRegistry::SetRootKey(TRootKey root) {
    // The open path belongs to the old root and must not be applied to the new one.
    CloseKey();
    FRoot = root;
}

// With "Software\X" open, "Y/Z" gives "Software\X\Y\Z" and "\Y" gives "Y"; an empty name gives the
// open key itself. With no key open, names count from the root.
QString TRegistry::Resolve(const QString& key) const {
    if (key.startsWith(QLatin1Char('\\')) || key.startsWith(QLatin1Char('/')) || FCurrent.isEmpty())
        return CleanPath(key);
    return CleanPath(FCurrent + QLatin1Char('\\') + key);
}

// On failure the key opened before stays open, since the members change only after the lookup or
// creation has succeeded.
bool TRegistry::OpenKey(const QString& key, bool canCreate) {
    const QString path = Resolve(key);
    if (path.isEmpty()) {
        FCurrent.clear();
        FOpen = true;
        FReadOnly = false;
        return true;
    }
    if (!HasKey(LoadStore(), FRoot, path)) {
        if (!canCreate)
            return false;
        // Another program may create the key between the test above and this lock; AddKey then
        // finds it and keeps what it holds.
        if (!Update([&](QJsonObject& store) {
                AddKey(store, FRoot, path);
                return true;
            }))
            return false;
    }
    // Keep the spelling the key was created with.
    const QString stored = KeyEntry(LoadStore(), FRoot, path).value(QStringLiteral("path")).toString();
    FCurrent = stored.isEmpty() ? path : stored;
    FOpen = true;
    // A key opened earlier for reading only must not leave its restriction on this one.
    FReadOnly = false;
    return true;
}

bool TRegistry::OpenKeyReadOnly(const QString& key) {
    if (!OpenKey(key, false))
        return false;
    // Set after OpenKey, which clears the flag on success. WriteValue and DeleteValue test it.
    FReadOnly = true;
    return true;
}

// An empty FCurrent also stands for the root, so value calls made after this act on the root's
// entry. FOpen is what HasCurrentKey uses to tell the two states apart.
void TRegistry::CloseKey() {
    FCurrent.clear();
    FOpen = false;
    FReadOnly = false;
}

bool TRegistry::KeyExists(const QString& key) const {
    return HasKey(LoadStore(), FRoot, Resolve(key));
}

bool TRegistry::CreateKey(const QString& key) {
    const QString path = Resolve(key);
    if (path.isEmpty())
        return false;
    return Update([&](QJsonObject& store) {
        AddKey(store, FRoot, path);
        return true;
    });
}

// Refuses the root. The answer is true only when a key was found and the store was saved.
bool TRegistry::DeleteKey(const QString& key) {
    const QString path = Normal(Resolve(key));
    if (path.isEmpty())
        return false;
    bool found = false;
    const bool ok = Update([&](QJsonObject& store) {
        QJsonObject keys = store.value(RootKeyName(FRoot)).toObject();
        // keys() returns a separate list, so entries can be removed from the object during the
        // loop.
        for (const QString& k : keys.keys()) {
            // The added backslash keeps siblings apart: deleting "software\x" also removes
            // "software\x\y" but leaves "software\xy".
            if (k == path || k.startsWith(path + QLatin1Char('\\'))) {
                keys.remove(k);
                found = true;
            }
        }
        if (!found)
            return false;
        store.insert(RootKeyName(FRoot), keys);
        return true;
    });
    // The open key may be the deleted one or lie below it; its path would then name nothing.
    if (found && (Normal(FCurrent) == path || Normal(FCurrent).startsWith(path + QLatin1Char('\\'))))
        CloseKey();
    return ok && found;
}

QStringList TRegistry::GetKeyNames() const {
    QStringList names;
    const QJsonObject keys = LoadStore().value(RootKeyName(FRoot)).toObject();
    const QString prefix = FCurrent.isEmpty() ? QString() : Normal(FCurrent) + QLatin1Char('\\');
    for (auto it = keys.begin(); it != keys.end(); ++it) {
        if (!it.key().startsWith(prefix))
            continue;
        // With "Software" open the prefix is "software\": the key "software\x" leaves "x" and is
        // listed, while "software\x\y" leaves "x\y" and is skipped as a deeper level. An empty
        // rest is the entry that holds the root's own values.
        const QString rest = it.key().mid(prefix.size());
        if (rest.isEmpty() || rest.contains(QLatin1Char('\\')))
            continue;
        // The index is lower case, so the name is taken from the last part of the stored path, in
        // the spelling used at creation.
        names.append(
            it.value().toObject().value(QStringLiteral("path")).toString().section(QLatin1Char('\\'), -1));
    }
    return names;
}

bool TRegistry::HasSubKeys() const {
    return !GetKeyNames().isEmpty();
}

QStringList TRegistry::GetValueNames() const {
    QStringList names;
    const QJsonObject values =
        KeyEntry(LoadStore(), FRoot, FCurrent).value(QStringLiteral("values")).toObject();
    for (auto it = values.begin(); it != values.end(); ++it)
        names.append(it.value().toObject().value(QStringLiteral("name")).toString());
    return names;
}

bool TRegistry::ValueExists(const QString& name) const {
    return GetDataType(name) != TRegDataType::rdUnknown;
}

TRegDataType TRegistry::GetDataType(const QString& name) const {
    const QJsonObject values =
        KeyEntry(LoadStore(), FRoot, FCurrent).value(QStringLiteral("values")).toObject();
    if (!values.contains(Normal(name)))
        return TRegDataType::rdUnknown;
    return TypeOf(values.value(Normal(name)).toObject().value(QStringLiteral("type")).toString());
}

bool TRegistry::DeleteValue(const QString& name) {
    if (FReadOnly)
        return false;
    bool found = false;
    const bool ok = Update([&](QJsonObject& store) {
        QJsonObject keys = store.value(RootKeyName(FRoot)).toObject();
        QJsonObject entry = keys.value(Normal(FCurrent)).toObject();
        QJsonObject values = entry.value(QStringLiteral("values")).toObject();
        if (!values.contains(Normal(name)))
            return false;
        // Tells a real removal from an unchanged store, for which Update answers true as well.
        found = true;
        values.remove(Normal(name));
        entry.insert(QStringLiteral("values"), values);
        keys.insert(Normal(FCurrent), entry);
        store.insert(RootKeyName(FRoot), keys);
        return true;
    });
    return ok && found;
}

QString TRegistry::ReadString(const QString& name) const {
    const QJsonObject values =
        KeyEntry(LoadStore(), FRoot, FCurrent).value(QStringLiteral("values")).toObject();
    return values.value(Normal(name)).toObject().value(QStringLiteral("data")).toString();
}

// Values are kept as text in the store, so the recorded type, not the look of the text, decides: a
// string value "5" raises here. ReadBool goes through this and raises in the same way.
int TRegistry::ReadInteger(const QString& name) const {
    if (GetDataType(name) != TRegDataType::rdInteger)
        throw ERegistryException(QStringLiteral("Invalid data type for '%1'").arg(name));
    return ReadString(name).toInt();
}

bool TRegistry::ReadBool(const QString& name) const {
    return ReadInteger(name) != 0;
}

// Replaces the whole value, so writing "Size" over "size" also changes the stored spelling and
// type.
void TRegistry::WriteValue(const QString& name, TRegDataType type, const QString& data) {
    const bool ok = !FReadOnly && Update([&](QJsonObject& store) {
        // Another program may have deleted the key since it was opened; it is created again with
        // its parents. This must come before the keys are read below, because AddKey edits the
        // store itself.
        if (!FCurrent.isEmpty())
            AddKey(store, FRoot, FCurrent);
        QJsonObject keys = store.value(RootKeyName(FRoot)).toObject();
        QJsonObject entry = keys.value(Normal(FCurrent)).toObject();
        // Reached at the root, which AddKey was not asked to create: its entry gets an empty path.
        if (entry.isEmpty())
            entry.insert(QStringLiteral("path"), FCurrent);
        QJsonObject values = entry.value(QStringLiteral("values")).toObject();
        QJsonObject value;
        value.insert(QStringLiteral("name"), name);
        value.insert(QStringLiteral("type"), TypeText(type));
        value.insert(QStringLiteral("data"), data);
        values.insert(Normal(name), value);
        entry.insert(QStringLiteral("values"), values);
        keys.insert(Normal(FCurrent), entry);
        store.insert(RootKeyName(FRoot), keys);
        return true;
    });
    if (!ok)
        throw ERegistryException(QStringLiteral("Failed to set data for '%1'").arg(name));
}

void TRegistry::WriteString(const QString& name, const QString& value) {
    WriteValue(name, TRegDataType::rdString, value);
}

void TRegistry::WriteExpandString(const QString& name, const QString& value) {
    WriteValue(name, TRegDataType::rdExpandString, value);
}

void TRegistry::WriteInteger(const QString& name, int value) {
    WriteValue(name, TRegDataType::rdInteger, QString::number(value));
}

void TRegistry::WriteBool(const QString& name, bool value) {
    WriteInteger(name, value ? 1 : 0);
}
