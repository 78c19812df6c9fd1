// The instance socket: the running instance's listener, and a later
// start's side of one hand-over.  A unix stream socket in the user's
// private folder (instance_dir.h) carries one framed record per connection
// (instance_record.h) and one byte back.  No wx here: the listener reaches
// the window only through a UiMailbox.
//
// The listener runs on a worker thread (std::jthread; its stop token and
// an eventfd wake its poll) and never lets a peer hold it up or fill its
// memory:
//   - a peer whose user id (SO_PEERCRED, read by an injectable reader, so
//     a test can play another user) is not this process's is closed before
//     a byte of it is read;
//   - each connection is read without blocking, never past its frame, and
//     holds at most kMaxRecordBytes; a frame that breaks (a wrong tag, a
//     length above the cap), an early end, or a record not whole within
//     HandOverTimes::record of the connection drops the connection;
//   - connections are served side by side in the one poll, each against
//     its own deadline, so a stalled one delays no other; at most
//     kMaxHandOverConnections at once, later ones wait in the backlog.
// A whole, well-formed record goes to the user-interface thread through
// the mailbox, where the taker takes it; only then does the listener
// answer kHandOverTaken.  A record the window has not taken within
// HandOverTimes::answer is given up: the connection closes without an
// answer, and the task, should it run later, does nothing, so a start that
// got no answer may open the file itself without its opening twice.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "files/unique_fd.h"
#include "mainframe/instance_record.h"
#include "resources/result.h"
#include "resources/ui_mailbox.h"

namespace miravel {

class UserInterface;

// The user id of the process at the other end of the unix socket `fd`;
// nothing when the system does not say.
using PeerUidReader = std::function<std::optional<uid_t>(int fd)>;
std::optional<uid_t> PeerUidOfSocket(int fd);

struct HandOverTimes {
    // From accepting a connection to having its whole record.
    std::chrono::milliseconds record{1000};
    // From the whole record to the window's taking it.
    std::chrono::milliseconds answer{3000};
};

inline constexpr size_t kMaxHandOverConnections = 64;

class HandOverListener {
public:
    // Runs on the user-interface thread for each well-formed record of a
    // peer of this user; the answer follows its return.
    using Taker = std::function<void(const HandOverRequest& request)>;

    // Listens on a new socket at `socketPath` (a socket left there by an
    // instance that is gone is replaced; anything else there is not) and
    // starts the worker.  Tasks go through a mailbox on `ui`.
    static Result<std::unique_ptr<HandOverListener>> Start(const std::string& socketPath, UserInterface& ui,
                                                           Taker take, PeerUidReader peerUid = PeerUidOfSocket,
                                                           HandOverTimes times = {});

    // Stops and joins the worker, closes every connection unanswered,
    // closes the mailbox and removes the socket.
    ~HandOverListener();
    HandOverListener(const HandOverListener&) = delete;
    HandOverListener& operator=(const HandOverListener&) = delete;

    // Peers refused for their user id; connections dropped for a broken,
    // oversized, malformed or late record, or given up unanswered.
    int RefusedCount() const { return refused_; }
    int DroppedCount() const { return dropped_; }

    struct Ticket;  // one record on its way to the window

private:
    HandOverListener(files::UniqueFd listening, files::UniqueFd wake, std::string socketPath, UserInterface& ui,
                     Taker take, PeerUidReader peerUid, HandOverTimes times);
    void Run(std::stop_token stop);
    void Wake() const;
    void Deliver(std::shared_ptr<Ticket> ticket, HandOverRequest request);

    files::UniqueFd listening_;
    files::UniqueFd wake_;  // an eventfd: a stop or a taken record
    std::string socketPath_;
    dev_t socketDevice_ = 0;
    ino_t socketInode_ = 0;
    Taker take_;
    PeerUidReader peerUid_;
    HandOverTimes times_;
    std::atomic<int> refused_{0};
    std::atomic<int> dropped_{0};
    UiMailbox mailbox_;
    std::jthread worker_;  // last: stops and joins before the rest goes
};

// What became of one hand-over.
enum class HandOverOutcome {
    Taken,       // the running instance answered that it took the record
    NoInstance,  // nobody listens on the socket
    NoAnswer,    // connected, but no answer came within the wait
};

// Hands `record` to the instance listening at `socketPath` on one
// connection and waits at most `wait` for its answer.
HandOverOutcome SendHandOver(const std::string& socketPath, std::string_view record,
                             std::chrono::milliseconds wait);

// What a later start's files came to.
struct HandOverResult {
    bool reached = false;            // the running instance answered at all
    std::vector<std::string> left;  // the paths it did not take, in order
};

// Hands each of `paths` (absolute paths; none: only bring the running
// window to the front) to the instance listening in `folder`, one
// connection each, in order.  A hand-over that fails is tried again a few
// times within a few seconds; once one has failed for good, the rest are
// not tried and are left too.  A path no record can carry is left without
// being sent.
HandOverResult HandOverToRunningInstance(const std::string& folder, const std::vector<std::string>& paths);

// The socket's path in `folder`.
std::string InstanceSocketPath(const std::string& folder);

}  // namespace miravel
