// The running instance's server: hand-overs taken into the queue of files
// to open.
#include "mainframe/instance_link.h"

#include <utility>

namespace miravel {

InstanceServer::InstanceServer(FileOpener open, WindowRaiser raise, PeerUidReader peerUid, HandOverTimes times)
    : open_(std::move(open)), raise_(std::move(raise)), peerUid_(std::move(peerUid)), times_(times), mailbox_(ui_) {}

InstanceServer::~InstanceServer() {
    listener_.reset();
    mailbox_.Close();
}

bool InstanceServer::Listen(const std::string& folder) {
    Result<std::unique_ptr<HandOverListener>> listener = HandOverListener::Start(
        InstanceSocketPath(folder), ui_, [this](const HandOverRequest& request) { Take(request); }, peerUid_,
        times_);
    if (!listener) return false;
    listener_ = std::move(*listener);
    return true;
}

void InstanceServer::Take(const HandOverRequest& request) {
    if (raise_) raise_();
    if (!request.path) return;
    waiting_.push_back(wxString::FromUTF8(*request.path));
    if (opening_) return;
    opening_ = true;
    mailbox_.Post([this] { OpenNext(); });
}

void InstanceServer::OpenNext() {
    if (waiting_.empty()) {
        opening_ = false;
        return;
    }
    const wxString path = std::move(waiting_.front());
    waiting_.pop_front();
    // The open may run the event loop (its progress, a message box), where
    // more hand-overs join the queue; the next open waits for this one.
    if (open_) open_(path);
    if (waiting_.empty())
        opening_ = false;
    else
        mailbox_.Post([this] { OpenNext(); });
}

}  // namespace miravel
