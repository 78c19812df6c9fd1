// One running instance per user, and the window's side of the hand-over of
// a file from a later start.  wxSingleInstanceChecker's lock file
// "ZelvanEditor.lock" in the user's private folder (instance_dir.h) says
// whether an instance runs; the running one listens on the instance socket
// there (instance_socket.h), and a later start hands each of its files
// over on a connection of its own (HandOverToRunningInstance) and ends
// only once every file was taken.
//
// The server takes each hand-over on the user-interface thread: it brings
// the main window to the front and puts the file in its queue of files to
// open, and the listener answers the start right then.  The answer does
// not wait for the open itself: an open can take long (a long file) or
// stop at a message box until the user closes it, and the start waiting
// for its answer would give up meanwhile; once in the queue, the file is
// the running instance's to open or to say why it cannot.  The queue
// opens one file at a time, each in a task of its own, so hand-overs that
// come in meanwhile are answered between two opens.
//
// The receiver takes hand-overs only from peers of its own user id
// (SO_PEERCRED); the reader of the peer's id is a parameter, so a test can
// play a peer of another user.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>

#include <wx/string.h>

#include "mainframe/instance_socket.h"
#include "resources/ui_mailbox.h"
#include "view/wx_user_interface.h"

namespace miravel {

inline constexpr const char* kInstanceLockName = "ZelvanEditor.lock";

class InstanceServer {
public:
    using FileOpener = std::function<void(const wxString& path)>;
    using WindowRaiser = std::function<void()>;

    InstanceServer(FileOpener open, WindowRaiser raise, PeerUidReader peerUid = PeerUidOfSocket,
                   HandOverTimes times = {});
    ~InstanceServer();
    InstanceServer(const InstanceServer&) = delete;
    InstanceServer& operator=(const InstanceServer&) = delete;

    // Listens on the instance socket in `folder`; false when it cannot.
    bool Listen(const std::string& folder);

    // Peers refused for their user id; connections dropped unanswered.
    int RefusedCount() const { return listener_ ? listener_->RefusedCount() : 0; }
    int DroppedCount() const { return listener_ ? listener_->DroppedCount() : 0; }

private:
    void Take(const HandOverRequest& request);
    void OpenNext();

    FileOpener open_;
    WindowRaiser raise_;
    PeerUidReader peerUid_;
    HandOverTimes times_;
    WxUserInterface ui_;  // runs the listener's tasks and the opens in the event loop
    UiMailbox mailbox_;   // the opens this server queues for itself
    std::deque<wxString> waiting_;
    bool opening_ = false;
    std::unique_ptr<HandOverListener> listener_;  // last: stops first
};

}  // namespace miravel
