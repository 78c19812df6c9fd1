// One running instance per user, and the hand-over of a file from a later
// start to it, on wx's IPC classes over a unix socket in the user's private
// folder (instance_dir.h): the service is the socket "ZelvanEditor" there,
// the topic "ZelvanTopic".  A later start writes the hand-over record
// (instance_record.h) into the settings store both share (section "DDE",
// value "command"), connects and sends an Execute; the running instance
// then reads the record, clears it, and opens the file it names.  Several
// files go one after the other, each awaited with a Request.  A start
// without a file sends the Execute alone, which only brings the running
// window to the front.
//
// The receiver takes the hand-over only from a peer of its own user id
// (SO_PEERCRED); the reader of the peer's id is a parameter, so a test can
// play a peer of another user.
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <wx/ipc.h>
#include <wx/snglinst.h>

namespace miravel {

class SettingsStore;

inline constexpr const char* kInstanceService = "ZelvanEditor";
inline constexpr const char* kInstanceTopic = "ZelvanTopic";
inline constexpr const char* kInstanceLockName = "ZelvanEditor.lock";

// The user id of the process at the other end of the unix socket `fd`;
// nothing when the system does not say.
using PeerUidReader = std::function<std::optional<uid_t>(int fd)>;
std::optional<uid_t> PeerUidOfSocket(int fd);

class InstanceServer : public wxServer {
public:
    using FileOpener = std::function<void(const wxString& path)>;
    using WindowRaiser = std::function<void()>;

    InstanceServer(SettingsStore& settings, FileOpener open, WindowRaiser raise,
                   PeerUidReader peerUid = PeerUidOfSocket);

    // Listens on the service's socket in `folder`; false when it cannot.
    bool Listen(const std::string& folder);

    wxConnectionBase* OnAcceptConnection(const wxString& topic) override;

    // One hand-over from the peer at `fd`: refused (false) when the peer is
    // not of this user; else the record is read and cleared, and the file
    // it names, if it is well formed, opened.
    bool Receive(int fd);

    int RefusedCount() const { return refused_; }

private:
    SettingsStore& settings_;
    FileOpener open_;
    WindowRaiser raise_;
    PeerUidReader peerUid_;
    int refused_ = 0;
};

// Hands `paths` (absolute paths; none: only bring its window to the front)
// to the instance listening in `folder`, one record at a time, each taken
// before the next is written; false when it could not be reached.
bool HandOverToRunningInstance(const std::string& folder, SettingsStore& settings,
                               const std::vector<std::string>& paths);

}  // namespace miravel
