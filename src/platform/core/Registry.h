#pragma once

#include <QString>
#include <QStringList>

// A per-user store shaped like the Windows registry: keys written "Software\X\Y" (names compare
// without regard to case), each holding named string and integer values; the empty name is the
// key's default value. Everything lives in one file of the user's configuration folder
// ($ZEL_REGISTRY_FILE when set), shared by every program of the suite, so a value written by one
// is read by the next. Each write reaches the file at once, atomically and under a lock.
enum class TRootKey { HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_CLASSES_ROOT, HKEY_USERS };

enum class TRegDataType { rdUnknown, rdString, rdExpandString, rdInteger, rdBinary };

class TRegistry {
public:
    TRegistry();
    explicit TRegistry(TRootKey root);
    ~TRegistry();
    TRegistry(const TRegistry&) = delete;
    TRegistry& operator=(const TRegistry&) = delete;

    TRootKey RootKey() const { return FRoot; }
    void SetRootKey(TRootKey root);
    static QString RootKeyName(TRootKey root); // "HKEY_CURRENT_USER", ...

    // A key starting with '\' is taken from the root, otherwise from the open key. False when the
    // key does not exist and canCreate is false, or when it cannot be created.
    bool OpenKey(const QString& key, bool canCreate);
    bool OpenKeyReadOnly(const QString& key);
    void CloseKey();
    // The open key's path without the root ("Software\X"); "" at the root.
    QString CurrentPath() const { return FCurrent; }
    bool HasCurrentKey() const { return FOpen; }

    bool KeyExists(const QString& key) const;
    bool CreateKey(const QString& key);
    bool DeleteKey(const QString& key); // with every key below it
    QStringList GetKeyNames() const;    // the keys right below the open key
    QStringList GetValueNames() const;
    bool HasSubKeys() const;

    bool ValueExists(const QString& name) const;
    TRegDataType GetDataType(const QString& name) const;
    bool DeleteValue(const QString& name);

    // "" when the value is absent; an integer value reads as its text.
    QString ReadString(const QString& name) const;
    // ERegistryException "Invalid data type for 'name'" when absent or not an integer.
    int ReadInteger(const QString& name) const;
    bool ReadBool(const QString& name) const;

    // ERegistryException "Failed to set data for 'name'" when the key is read-only or the store
    // cannot be written.
    void WriteString(const QString& name, const QString& value);
    void WriteExpandString(const QString& name, const QString& value);
    void WriteInteger(const QString& name, int value);
    void WriteBool(const QString& name, bool value);

    // Where the store lives.
    static QString StoreFileName();

private:
    QString Resolve(const QString& key) const;
    void WriteValue(const QString& name, TRegDataType type, const QString& data);

    TRootKey FRoot = TRootKey::HKEY_CURRENT_USER;
    QString FCurrent;
    bool FOpen = false;
    bool FReadOnly = false;
};
