// The instance socket's listener and a later start's hand-over.
#include "mainframe/instance_socket.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <utility>

namespace miravel {

using Clock = std::chrono::steady_clock;

struct HandOverListener::Ticket {
    enum class State { Waiting, Taken, GivenUp };
    std::mutex mutex;
    State state = State::Waiting;
};

namespace {

// The later start's patience: it tries for about two seconds while
// nobody listens (an instance that is starting holds the lock a moment
// before it listens), twice when connected but unanswered, and waits for
// an answer longer than the listener may take to give one (its record and
// answer times together), so that it never gives up on a record the
// window takes after all.
constexpr int kAttempts = 10;
constexpr int kAttemptsWithoutAnswer = 2;
constexpr std::chrono::milliseconds kPause{200};
constexpr std::chrono::milliseconds kAnswerWait{5000};

std::optional<sockaddr_un> SocketAddress(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path) return std::nullopt;
    std::memcpy(address.sun_path, path.data(), path.size());
    return address;
}

int MillisecondsUntil(Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 60'000));
}

// One accepted connection: reading its frame until `deadline`, then (with
// a ticket) waiting for the window until the next deadline.
struct Connection {
    files::UniqueFd fd;
    Clock::time_point deadline;
    HandOverFrameReader reader;
    std::shared_ptr<HandOverListener::Ticket> ticket;
};

}  // namespace

std::optional<uid_t> PeerUidOfSocket(int fd) {
    struct ucred cred {};
    socklen_t size = sizeof cred;
    if (fd < 0 || getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0 || size != sizeof cred)
        return std::nullopt;
    return cred.uid;
}

std::string InstanceSocketPath(const std::string& folder) { return folder + "/ZelvanEditor"; }

Result<std::unique_ptr<HandOverListener>> HandOverListener::Start(const std::string& socketPath, UserInterface& ui,
                                                                  Taker take, PeerUidReader peerUid,
                                                                  HandOverTimes times) {
    const std::optional<sockaddr_un> address = SocketAddress(socketPath);
    if (!address) return Fail(FailureKind::BadInput, "the socket's path is too long");
    files::UniqueFd listening(socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!listening) return SystemFailure(errno);
    // A socket left by an instance that ended without removing it; the
    // caller holds the instance lock, so no live instance listens there.
    struct stat st {};
    if (lstat(socketPath.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) unlink(socketPath.c_str());
    if (bind(listening.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0)
        return SystemFailure(errno);
    // The user's alone, like the folder it is in, whatever the umask.
    if (chmod(socketPath.c_str(), 0600) != 0 || listen(listening.get(), SOMAXCONN) != 0) {
        const int err = errno;
        unlink(socketPath.c_str());
        return SystemFailure(err);
    }
    files::UniqueFd wake(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
    if (!wake) {
        const int err = errno;
        unlink(socketPath.c_str());
        return SystemFailure(err);
    }
    std::unique_ptr<HandOverListener> listener(new HandOverListener(std::move(listening), std::move(wake), socketPath,
                                                                    ui, std::move(take), std::move(peerUid), times));
    return Result<std::unique_ptr<HandOverListener>>(std::move(listener));
}

HandOverListener::HandOverListener(files::UniqueFd listening, files::UniqueFd wake, std::string socketPath,
                                   UserInterface& ui, Taker take, PeerUidReader peerUid, HandOverTimes times)
    : listening_(std::move(listening)),
      wake_(std::move(wake)),
      socketPath_(std::move(socketPath)),
      take_(std::move(take)),
      peerUid_(std::move(peerUid)),
      times_(times),
      mailbox_(ui) {
    struct stat st {};
    if (lstat(socketPath_.c_str(), &st) == 0) {
        socketDevice_ = st.st_dev;
        socketInode_ = st.st_ino;
    }
    worker_ = std::jthread([this](std::stop_token stop) { Run(stop); });
}

HandOverListener::~HandOverListener() {
    worker_.request_stop();
    if (worker_.joinable()) worker_.join();
    mailbox_.Close();
    // Only the socket this listener made: a later instance may have put
    // its own in its place.
    struct stat st {};
    if (lstat(socketPath_.c_str(), &st) == 0 && st.st_dev == socketDevice_ && st.st_ino == socketInode_)
        unlink(socketPath_.c_str());
}

void HandOverListener::Wake() const {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(wake_.get(), &one, sizeof one);
}

void HandOverListener::Deliver(std::shared_ptr<Ticket> ticket, HandOverRequest request) {
    // The mailbox closes before this object goes, so the task may use it.
    mailbox_.Post([this, ticket = std::move(ticket), request = std::move(request)] {
        const std::lock_guard<std::mutex> hold(ticket->mutex);
        if (ticket->state != Ticket::State::Waiting) return;  // given up: its start opens it
        if (take_) take_(request);
        ticket->state = Ticket::State::Taken;
        Wake();
    });
}

void HandOverListener::Run(std::stop_token stop) {
    const std::stop_callback wakeOnStop(stop, [this] { Wake(); });
    std::vector<Connection> connections;
    std::vector<pollfd> polled;
    const uid_t me = geteuid();
    while (!stop.stop_requested()) {
        // The wake-up, the listening socket while there is room, and every
        // connection: readable while reading, hang-ups alone while waiting.
        polled.clear();
        polled.push_back({wake_.get(), POLLIN, 0});
        const bool room = connections.size() < kMaxHandOverConnections;
        polled.push_back({room ? listening_.get() : -1, POLLIN, 0});
        Clock::time_point next = Clock::time_point::max();
        for (const Connection& c : connections) {
            polled.push_back({c.fd.get(), static_cast<short>(c.ticket ? 0 : POLLIN), 0});
            next = std::min(next, c.deadline);
        }
        const int timeout = next == Clock::time_point::max() ? -1 : MillisecondsUntil(next);
        if (poll(polled.data(), polled.size(), timeout) < 0 && errno != EINTR) break;
        if (polled[0].revents & POLLIN) {
            uint64_t count = 0;
            [[maybe_unused]] const ssize_t got = read(wake_.get(), &count, sizeof count);
        }
        if (stop.stop_requested()) break;

        const Clock::time_point now = Clock::now();
        std::vector<Connection> kept;
        kept.reserve(connections.size() + 1);
        for (size_t i = 0; i < connections.size(); ++i) {
            Connection& c = connections[i];
            const short events = polled[i + 2].revents;
            if (c.ticket) {
                // Waiting for the window: answer once it took the record;
                // give up at the deadline (a task that runs after that
                // finds the ticket given up and takes nothing).
                std::unique_lock<std::mutex> hold(c.ticket->mutex);
                if (c.ticket->state == Ticket::State::Taken) {
                    hold.unlock();
                    [[maybe_unused]] const ssize_t sent =
                        send(c.fd.get(), &kHandOverTaken, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
                    continue;  // closed as it goes
                }
                if (now >= c.deadline || (events & (POLLHUP | POLLERR))) {
                    c.ticket->state = Ticket::State::GivenUp;
                    ++dropped_;
                    continue;
                }
                hold.unlock();
                kept.push_back(std::move(c));
                continue;
            }
            bool drop = false;
            if (events & (POLLIN | POLLHUP | POLLERR)) {
                char buffer[4096];
                const size_t wanted = std::min(sizeof buffer, c.reader.Wanted());
                const ssize_t got = recv(c.fd.get(), buffer, wanted, MSG_DONTWAIT);
                if (got > 0)
                    c.reader.Take(std::string_view(buffer, static_cast<size_t>(got)));
                else if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
                    drop = true;  // ended, or failed, before the frame did
            }
            if (c.reader.GetState() == HandOverFrameReader::State::Complete) {
                std::optional<HandOverRequest> request = ParseHandOverRecord(c.reader.Record());
                if (!request) {
                    ++dropped_;
                    continue;
                }
                c.ticket = std::make_shared<Ticket>();
                c.deadline = now + times_.answer;
                Deliver(c.ticket, std::move(*request));
                kept.push_back(std::move(c));
                continue;
            }
            if (drop || c.reader.GetState() == HandOverFrameReader::State::Broken || now >= c.deadline) {
                ++dropped_;
                continue;
            }
            kept.push_back(std::move(c));
        }
        connections.swap(kept);

        // New connections: the peer's user id before anything is read.
        while (room && (polled[1].revents & POLLIN) && connections.size() < kMaxHandOverConnections) {
            files::UniqueFd fd(accept4(listening_.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
            if (!fd) break;
            const std::optional<uid_t> peer = peerUid_ ? peerUid_(fd.get()) : std::nullopt;
            if (!peer || *peer != me) {
                ++refused_;
                continue;
            }
            connections.push_back(Connection{std::move(fd), Clock::now() + times_.record, {}, nullptr});
        }
    }
    // Stopping: whatever is still on its way is given up, unanswered.
    for (Connection& c : connections) {
        if (!c.ticket) continue;
        const std::lock_guard<std::mutex> hold(c.ticket->mutex);
        if (c.ticket->state == Ticket::State::Waiting) c.ticket->state = Ticket::State::GivenUp;
    }
}

HandOverOutcome SendHandOver(const std::string& socketPath, std::string_view record, std::chrono::milliseconds wait) {
    const std::optional<sockaddr_un> address = SocketAddress(socketPath);
    if (!address) return HandOverOutcome::NoInstance;
    files::UniqueFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd) return HandOverOutcome::NoInstance;
    // Connecting to a full backlog and sending wait no longer than `wait`.
    const auto waitUs = std::chrono::duration_cast<std::chrono::microseconds>(wait).count();
    const timeval limit{static_cast<time_t>(waitUs / 1'000'000), static_cast<suseconds_t>(waitUs % 1'000'000)};
    setsockopt(fd.get(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    const Clock::time_point deadline = Clock::now() + wait;
    if (connect(fd.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0)
        return errno == ENOENT || errno == ECONNREFUSED || errno == ENOTDIR ? HandOverOutcome::NoInstance
                                                                             : HandOverOutcome::NoAnswer;
    const std::string frame = FrameHandOver(record);
    for (size_t sent = 0; sent < frame.size();) {
        const ssize_t n = send(fd.get(), frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return HandOverOutcome::NoAnswer;
        sent += static_cast<size_t>(n);
    }
    while (true) {
        pollfd p{fd.get(), POLLIN, 0};
        const int ready = poll(&p, 1, MillisecondsUntil(deadline));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return HandOverOutcome::NoAnswer;
        char answer = 0;
        const ssize_t n = recv(fd.get(), &answer, 1, 0);
        if (n < 0 && errno == EINTR) continue;
        return n == 1 && answer == kHandOverTaken ? HandOverOutcome::Taken : HandOverOutcome::NoAnswer;
    }
}

namespace {

// One record, tried again for a moment while nobody listens yet or an attempt
// goes unanswered.
HandOverOutcome HandOverWithRetries(const std::string& socketPath, const std::string& record) {
    HandOverOutcome outcome = HandOverOutcome::NoInstance;
    int unanswered = 0;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(kPause);
        outcome = SendHandOver(socketPath, record, kAnswerWait);
        if (outcome == HandOverOutcome::Taken) break;
        if (outcome == HandOverOutcome::NoAnswer && ++unanswered >= kAttemptsWithoutAnswer) break;
    }
    return outcome;
}

}  // namespace

HandOverResult HandOverToRunningInstance(const std::string& folder, const std::vector<std::string>& paths) {
    const std::string socketPath = InstanceSocketPath(folder);
    HandOverResult result;
    if (paths.empty()) {
        result.reached = HandOverWithRetries(socketPath, std::string()) == HandOverOutcome::Taken;
        return result;
    }
    bool failed = false;
    for (const std::string& path : paths) {
        const std::string record = MakeOpenRecord(path);
        if (failed || ParseOpenRecord(record) != path) {
            result.left.push_back(path);
            continue;
        }
        if (HandOverWithRetries(socketPath, record) == HandOverOutcome::Taken) {
            result.reached = true;
        } else {
            failed = true;
            result.left.push_back(path);
        }
    }
    return result;
}

}  // namespace miravel
