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

bool HandOverToRunningInstance(const std::string& folder, SettingsStore& settings, const std::string& path) {
    if (!path.empty() && !settings.WriteProfileString(kDdeSection, kDdeCommandValue, MakeOpenRecord(path)))
        return false;
    wxClient client;
    std::unique_ptr<wxConnectionBase> connection(client.MakeConnection("localhost", ServiceIn(folder), kInstanceTopic));
    if (!connection) return false;
    // The record travels through the store; the Execute says it is there.
    const bool sent = connection->Execute(wxString(kDdeCommandValue.data(), kDdeCommandValue.size()));
    connection->Disconnect();
    return sent;
}

}  // namespace miravel
