// The running instance's server and a later start's hand-over.
#include "mainframe/instance_link.h"

#include <sys/socket.h>
#include <unistd.h>

#include <memory>

#include <wx/socket.h>

#include "mainframe/instance_record.h"
#include "settings/settings_store.h"

namespace miravel {
namespace {

wxString ServiceIn(const std::string& folder) { return wxString::FromUTF8(folder + "/" + kInstanceService); }

// One accepted conversation; its Execute is a hand-over.
class InstanceConnection : public wxConnection {
public:
    explicit InstanceConnection(InstanceServer& server) : server_(server) {}
    bool OnExecute(const wxString&, const void*, size_t, wxIPCFormat) override {
        return server_.Receive(m_sock ? static_cast<int>(m_sock->GetSocket()) : -1);
    }
    // Answered in order, so after the Execute before it has run: a later
    // start asks this to know that its record was taken before it writes
    // the next one.
    const void* OnRequest(const wxString&, const wxString&, size_t* size, wxIPCFormat) override {
        static const char kTaken[] = "taken";
        *size = sizeof kTaken;
        return kTaken;
    }

private:
    InstanceServer& server_;
};

}  // namespace

std::optional<uid_t> PeerUidOfSocket(int fd) {
    struct ucred cred {};
    socklen_t size = sizeof cred;
    if (fd < 0 || getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0 || size != sizeof cred)
        return std::nullopt;
    return cred.uid;
}

InstanceServer::InstanceServer(SettingsStore& settings, FileOpener open, WindowRaiser raise, PeerUidReader peerUid)
    : settings_(settings), open_(std::move(open)), raise_(std::move(raise)), peerUid_(std::move(peerUid)) {}

bool InstanceServer::Listen(const std::string& folder) { return Create(ServiceIn(folder)); }

wxConnectionBase* InstanceServer::OnAcceptConnection(const wxString& topic) {
    if (topic != kInstanceTopic) return nullptr;
    return new InstanceConnection(*this);
}

bool InstanceServer::Receive(int fd) {
    const std::optional<uid_t> peer = peerUid_(fd);
    if (!peer || *peer != geteuid()) {
        ++refused_;
        return false;
    }
    const std::string record = settings_.GetProfileString(kDdeSection, kDdeCommandValue, "");
    if (!record.empty()) settings_.WriteProfileString(kDdeSection, kDdeCommandValue, "");
    if (raise_) raise_();
    const std::optional<std::string> path = ParseOpenRecord(record);
    if (!path) return record.empty();
    if (open_) open_(wxString::FromUTF8(*path));
    return true;
}

bool HandOverToRunningInstance(const std::string& folder, SettingsStore& settings,
                               const std::vector<std::string>& paths) {
    wxClient client;
    std::unique_ptr<wxConnectionBase> connection(client.MakeConnection("localhost", ServiceIn(folder), kInstanceTopic));
    if (!connection) return false;
    const wxString command(kDdeCommandValue.data(), kDdeCommandValue.size());
    // The record travels through the store; the Execute says it is there.
    // Without a file, the Execute alone brings the window to the front.
    bool sent = paths.empty() ? connection->Execute(command) : true;
    for (const std::string& path : paths) {
        sent = settings.WriteProfileString(kDdeSection, kDdeCommandValue, MakeOpenRecord(path)) &&
               connection->Execute(command) && connection->Request(command) != nullptr;
        if (!sent) break;
    }
    connection->Disconnect();
    return sent;
}

}  // namespace miravel
