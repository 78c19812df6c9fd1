// How an operation of the core failed, handed back to its caller by value.
//
// Every fallible operation of the core returns a Result<T> (a value or a
// Failure) or a Status (nothing or a Failure).  The callee never shows a
// message: the caller alone decides what the user sees, with TellUser
// (the message the failure names, through the UserInterface) or in its own
// words (the command-line tool prints `reason`).  A Failure is what one
// line of an error needs:
//
//   - kind: what went wrong, for callers that act on it (an out-of-memory
//     load offers fewer frames, a changed source asks for a rescan);
//   - reason: why, in words, for the user ("No such file or directory",
//     "line 3: FILE expected"); may be empty;
//   - error: the errno value where the system said no, 0 elsewhere;
//   - message and argument: the user's message box for it (a string id,
//     its "%1" the argument, usually a path), 0 where the caller words its
//     own.
//
// Out of memory is a Failure of kind OutOfMemory like any other: code that
// may run out catches std::bad_alloc where the operation begins and
// returns OutOfMemoryFailure; nothing deeper catches it.
#pragma once

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "resources/string_table.h"

namespace miravel {

enum class FailureKind {
    BadInput,     // the input is not what the operation reads (a format, a value, a name)
    NotFound,     // a file or another thing named is not there
    Io,           // the system refused a read or a write (error says why)
    OutOfMemory,  // memory ran out; nothing changed
    Changed,      // a source file changed since it was read
    Refused,      // the operation does not apply here; nothing changed
    Device,       // the sound system failed
    Cancelled,    // the user or a stop request ended it
    Deleted,      // the document's own file was deleted or moved away while it was open
};

struct Failure {
    FailureKind kind = FailureKind::BadInput;
    std::string reason;       // why, in words; may be empty
    int error = 0;            // errno, where the system said no
    StringId message = {};    // the user's message; 0: the caller words its own
    std::string argument;     // the message's "%1", usually a path

    // The same failure shown with `id` and its "%1" (a caller that knows
    // the file a lower layer's failure was about).
    Failure Told(StringId id, std::string arg) && {
        message = id;
        argument = std::move(arg);
        return std::move(*this);
    }
};

// A failure of the system: `err` is errno, the reason its text.
inline Failure SystemFailure(int err, FailureKind kind = FailureKind::Io) {
    return Failure{kind, std::strerror(err), err, {}, {}};
}

// A failure with a reason in words.
inline Failure Fail(FailureKind kind, std::string reason) {
    return Failure{kind, std::move(reason), 0, {}, {}};
}

// Out of memory, the one way: the reason is the system's text for ENOMEM.
inline Failure OutOfMemoryFailure() { return SystemFailure(ENOMEM, FailureKind::OutOfMemory); }

// A value of T, or the Failure that kept it from being made.
template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Result(Failure failure) : state_(std::in_place_index<1>, std::move(failure)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { return std::get<0>(state_); }
    const T& value() const& { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    const Failure& failure() const& { return std::get<1>(state_); }
    Failure&& failure() && { return std::get<1>(std::move(state_)); }

private:
    std::variant<T, Failure> state_;
};

// Success, or the Failure.
class [[nodiscard]] Status {
public:
    Status() = default;
    Status(Failure failure) : failure_(std::move(failure)) {}

    bool ok() const { return !failure_.has_value(); }
    explicit operator bool() const { return ok(); }

    const Failure& failure() const& { return *failure_; }
    Failure&& failure() && { return std::move(*failure_); }

private:
    std::optional<Failure> failure_;
};

}  // namespace miravel
