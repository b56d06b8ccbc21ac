#pragma once

#include <QString>

class QSettings;

// The program's four settings in one INI file:
//   DataSourceName, DatabaseUser, DatabasePassword, UnlockPassword.
// UnlockPassword holds an Argon2id hash (libsodium's crypto_pwhash_str), never
// the password. DatabasePassword must reach the driver in the clear, so the
// file is kept private (mode 0600) and a file others can read is refused for it.
// The file is read again on every call, so a change by torvenna-admin shows at
// the next connect.
class Settings
{
public:
    // The file in the user's configuration folder: <config>/Torvenna/laws.ini.
    Settings();
    explicit Settings(QString filePath);

    static QString defaultFilePath();
    const QString &filePath() const { return m_filePath; }

    // Throws DataError when the file exists but cannot be read, or cannot be
    // read as settings (the file is then left as it is); a missing file is fine.
    void checkFile() const;

    // A missing key reads as an empty text. Each throws as checkFile() does.
    QString dataSourceName() const;
    QString databaseUser() const;
    // Throws DataError (Messages::passwordFileReadable) when the key is set and
    // the file can be read by group or others.
    QString databasePassword() const;
    // Whether a non-empty database password is stored; never throws (a file
    // that cannot be read holds none).
    bool hasDatabasePassword() const;
    // Whether group or others can read the file (it then keeps no secret).
    bool readableByOthers() const;

    // True when the key holds a password hash. A missing key, or one holding
    // anything else, means that edit mode cannot be unlocked.
    bool hasUnlockPassword() const;
    // True when the key holds something that is not a whole password hash
    // (cut or edited by hand): edit mode then cannot be unlocked either.
    bool unlockPasswordDamaged() const;
    // Exact comparison of the bytes against the stored hash; false when unset.
    bool checkUnlockPassword(const QString &candidate) const;

    // Each setter writes the file at once and keeps it at mode 0600; it throws
    // DataError when the folder or the file cannot be written, and as
    // checkFile() does, before it changes anything.
    void setDataSourceName(const QString &value);
    void setDatabaseUser(const QString &value);
    void setDatabasePassword(const QString &value);
    void setUnlockPassword(const QString &password); // stores the hash
    void clearUnlockPassword();

private:
    QString value(const QString &key) const;
    QString valueIfReadable(const QString &key) const;
    void setValue(const QString &key, const QString &value);
    void remove(const QString &key);
    // Creates the folder (0700) and an empty file (0600) before QSettings writes.
    void preparePrivateFile() const;
    // Flushes settings and puts the file back to 0600.
    void finishWrite(QSettings &settings) const;

    QString m_filePath;
};
