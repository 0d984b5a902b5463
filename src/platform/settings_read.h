#pragma once
// One read of a settings file ("[KEY]=value" lines), whole, for one use of
// it: a window from its open to its close, the start, the close, an action.
// Every key of that use comes from this one value, so no later read of the
// file, whatever it answers, can put a default in place of a value; and the
// value knows whether it was read, so that defaults standing in for a read
// that failed are never written over the file nor used unsaid.
#include "platform/text_file.h"

#include <QByteArray>
#include <QString>
#include <memory>

namespace platform {

class SettingsRead {
public:
    // Nothing read: every key missing, nothing standing in for a failure.
    SettingsRead() = default;
    // The file at path as readSettingsBytes finds it: read, not there, a
    // failure (a file larger than a settings file is one too), or refused
    // (not the program's own: its defaults, which a save may replace).
    static SettingsRead of(const QString& path);
    // Bytes already held of the file at path (a test's, or a caller's that
    // read the file itself).
    static SettingsRead fromBytes(const QString& path, QByteArray bytes);

    // The value of key as the settings files have always been read: the
    // first line holding the key gives up to 200 bytes (CP932) after it;
    // "" when the key or the file is missing or the read failed.
    QString value(const QString& key) const { return settingsValueIn(bytes_, key); }
    // The value, or fallback when it is empty or missing.
    QString valueOr(const QString& key, const QString& fallback) const;
    // The key's line is there (its value may be empty).
    bool has(const QString& key) const;

    const QString& path() const { return path_; }
    // What the read found; empty where it found nothing or failed.
    const QByteArray& bytes() const { return bytes_; }
    bool found() const { return found_; }
    bool absent() const { return absent_; }
    // The door refused what stands at the name; its defaults hold.
    bool refused() const { return refused_; }
    // What stands there when refused (Own otherwise).
    Ownership refusedAs() const { return refusedAs_; }
    // The read failed: what is held stands in for the file, which is
    // never written over from it.
    bool unread() const { return origin_.unread(); }
    const ReadOrigin& origin() const { return origin_; }
    // Why it was refused or failed, in words; "" otherwise.
    const QString& cause() const { return cause_; }

    // The one notice of a read that failed, naming the file and why, and
    // that the defaults stand in and the file is kept; "" when it did not.
    QString unreadNotice() const;
    // Shows unreadNotice once for this value (copies share the mark), where
    // the read failed; true when it did.
    bool tellUnread(const QString& caption = QStringLiteral("確認")) const;

private:
    QString path_;
    QByteArray bytes_;
    bool found_ = false;
    bool absent_ = false;
    bool refused_ = false;
    Ownership refusedAs_ = Ownership::Own;
    QString cause_;
    ReadOrigin origin_;
    // Shared by the copies of one read, so that it is told once.
    std::shared_ptr<bool> told_ = std::make_shared<bool>(false);
};

// Of a settings file whose read failed: "設定ファイル [ path ] を読み込めませんでした。"
// and why on a line of its own; "" when it did not fail. For the notices of
// an action the failure stopped.
QString unreadSettingsLine(const ReadOrigin& origin);
// The notice of a settings file whose read failed: the file, why, and that
// it is kept as it is while its defaults stand in.
QString unreadSettingsNotice(const ReadOrigin& origin);

} // namespace platform
