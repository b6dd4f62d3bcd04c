// Another program at the single instance's names, for the tests: a server that
// takes the lock and listens at the socket (optionally as another user, having
// bound the socket first), or a client that sends one line. It says on stdout
// what happened: "ready", "received <line>", "connected", "hung up".
//
//   hand_over_peer listen SOCKET [--lock LOCK] [--drop-to UID:GID]
//   hand_over_peer send SOCKET LINE

#include <QCoreApplication>
#include <QLockFile>

#include <grp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

namespace {

void say(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

std::optional<sockaddr_un> addressOf(const char* path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (std::strlen(path) >= sizeof address.sun_path)
        return std::nullopt;
    std::strcpy(address.sun_path, path);
    return address;
}

// Reads up to a line end, the far end's hang-up or two seconds of silence.
std::string readLine(int fd)
{
    std::string line;
    char c = 0;
    pollfd poll{fd, POLLIN, 0};
    while (::poll(&poll, 1, 2000) > 0 && ::read(fd, &c, 1) == 1 && c != '\n')
        line.push_back(c);
    return line;
}

int listenAt(const char* path, const char* lockPath, const char* dropTo)
{
    std::optional<QLockFile> lock;
    if (lockPath != nullptr) {
        lock.emplace(QString::fromLocal8Bit(lockPath));
        lock->setStaleLockTime(0);
        if (!lock->tryLock(0))
            return 3;
    }
    const std::optional<sockaddr_un> address = addressOf(path);
    const int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ::unlink(path);
    if (!address || ::bind(server, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0)
        return 4;
    if (dropTo != nullptr) {
        // The kernel records who listens, not who bound.
        unsigned uid = 0, gid = 0;
        if (std::sscanf(dropTo, "%u:%u", &uid, &gid) != 2 || ::setgroups(0, nullptr) != 0
            || ::setresgid(gid, gid, gid) != 0 || ::setresuid(uid, uid, uid) != 0)
            return 5;
    }
    if (::listen(server, 8) != 0)
        return 6;
    say("ready");
    for (;;) {
        const int client = ::accept(server, nullptr, nullptr);
        if (client < 0)
            continue;
        say("received " + readLine(client));
        ::close(client);
    }
}

int sendTo(const char* path, const std::string& line)
{
    const std::optional<sockaddr_un> address = addressOf(path);
    const int client = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (!address || ::connect(client, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0) {
        say(std::string("cannot connect: ") + std::strerror(errno));
        return 1;
    }
    say("connected");
    const std::string bytes = line + '\n';
    // The far end may hang up before it reads a byte: a refusal, not a failure here.
    [[maybe_unused]] const ssize_t sent = ::send(client, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    // Waits for the far end to hang up; ten seconds at most.
    char c = 0;
    pollfd poll{client, POLLIN, 0};
    while (::poll(&poll, 1, 10000) > 0 && ::read(client, &c, 1) == 1) {
    }
    say("hung up");
    return 0;
}

}   // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);   // QLockFile names this program in the lock
    const std::string mode = argc > 2 ? argv[1] : "";
    if (mode == "send" && argc == 4)
        return sendTo(argv[2], argv[3]);
    if (mode == "listen") {
        const char* lock = nullptr;
        const char* dropTo = nullptr;
        for (int i = 3; i + 1 < argc; i += 2) {
            if (std::strcmp(argv[i], "--lock") == 0)
                lock = argv[i + 1];
            else if (std::strcmp(argv[i], "--drop-to") == 0)
                dropTo = argv[i + 1];
        }
        return listenAt(argv[2], lock, dropTo);
    }
    std::fprintf(stderr, "usage: hand_over_peer listen SOCKET [--lock LOCK] [--drop-to UID:GID] | send SOCKET LINE\n");
    return 2;
}
