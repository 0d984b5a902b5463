#pragma once
// What a look at the disk found. A look has three answers: the thing it
// found, nothing there, or no answer, and the last is never either of the
// others: a folder that could not be listed is not empty, a file that could
// not be read is not missing, a folder whose identity could not be read is
// not another folder. The type keeps them apart, so that a caller acts on
// what was found or on "not there", and says the cause of a look that could
// not tell. No answer is either a failure (the system's error, whatever it
// was) or the door's refusal of what stands at the name (not the program's
// own): the two are told apart by the type, never by an errno, as a system
// can give any errno.
#include <QString>
#include <optional>
#include <utility>

namespace platform {

// Why a call on the file system failed, as a person reads it (writing: the
// call was to write, which a refusal then names).
QString errnoWords(int error, bool writing = false);

// A look that could not tell, as every notice says it: what was looked at
// ("[ path ]", "フォルダ [ path ]"), then why.
QString cannotTellLine(const QString& lookedAt, const QString& cause);

// Whether what stands at a name is the program's own: a regular file of
// one name, named in text. Anything else another's, whatever its name says:
// a link reaches where it leads, a second name reaches a file others name
// too, and a name that is no text is no name the program gives. The one
// rule every reader, writer, backup and notice asks (ownershipOf).
enum class Ownership {
    Own,
    Missing,
    Link,        // a symbolic link, whatever it leads to
    SecondName,  // a regular file that has another name (a hard link)
    NotAFile,    // a folder, a pipe, a device, a socket
    NameNotText, // a name whose bytes are no valid text
    Unreadable,  // what stands there cannot be told
};

template <typename T> class Found {
public:
    static Found of(T value) {
        Found f;
        f.value_ = std::move(value);
        return f;
    }
    static Found notThere() {
        Found f;
        f.absent_ = true;
        return f;
    }
    // Could not tell: the errno of the call that failed, or a cause in
    // words where no call failed (a link at the name, a file too large).
    static Found failure(int error, QString cause = QString()) {
        Found f;
        f.error_ = error;
        f.cause_ = std::move(cause);
        return f;
    }
    // The door's refusal of what stands at the name: what it is (a link,
    // a second name, no file), and in words. Its error() is 0: no call
    // failed.
    static Found refusal(Ownership what, QString cause) {
        Found f;
        f.refused_ = what;
        f.cause_ = std::move(cause);
        return f;
    }
    // The same no answer, of another type: a refusal stays a refusal.
    template <typename U> static Found failureOf(const Found<U>& other) {
        if (other.refused()) return refusal(other.refusedAs(), other.cause());
        return failure(other.error(), other.cause());
    }

    bool found() const { return value_.has_value(); }
    bool absent() const { return !found() && absent_; }
    // No answer: the look failed or the door refused what stands there.
    bool failed() const { return !found() && !absent_; }
    // The door refused it: something not the program's own stands there.
    bool refused() const { return failed() && refused_ != Ownership::Own; }
    // What stands there when refused (Own otherwise).
    Ownership refusedAs() const { return refused() ? refused_ : Ownership::Own; }

    // Only of a look that found (std::bad_optional_access otherwise). Of
    // a look's answer that is itself a temporary, the value is moved out,
    // so that a loop over it outlives the answer.
    const T& value() const& { return value_.value(); }
    T& value() & { return value_.value(); }
    T value() && { return std::move(value_.value()); }

    // The value, else fallback, whether nothing was there or the look
    // failed: only for a reader of the program's own files that takes its
    // defaults either way, where the door keeps a file whose read failed
    // from being written over (readFailedAt) and a failure needs no word.
    T valueOrDefaults(T fallback) const { return found() ? *value_ : std::move(fallback); }

    int error() const { return error_; }
    // Why the look could not tell, or what the door refused, in words; ""
    // when it could.
    QString cause() const {
        if (!failed()) return QString();
        return cause_.isEmpty() ? errnoWords(error_) : cause_;
    }

private:
    std::optional<T> value_;
    bool absent_ = false;
    Ownership refused_ = Ownership::Own;
    int error_ = 0;
    QString cause_;
};

// Two paths reach one folder, two folders, or no answer with its cause.
struct Sameness {
    enum class Answer { Same, Different, Unknown };
    Answer answer = Answer::Unknown;
    QString cause; // Unknown: which path could not be looked at, and why
    bool same() const { return answer == Answer::Same; }
    bool different() const { return answer == Answer::Different; }
    bool unknown() const { return answer == Answer::Unknown; }
};

} // namespace platform
