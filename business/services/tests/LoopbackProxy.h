/*
 * Serves one client at a time on a background thread: serve accepts, hands the socket to http or
 * socks by kind_ and closes it afterwards. A handler reads the request, notes what it saw,
 * connects to the target and leaves the copying to relay. The notes in seen_ are written on the
 * proxy's thread and read on the test's, so m_ guards them. The port is ready when the constructor
 * returns, and the destructor waits for the thread.
 */
#pragma once
// The tests' own proxies on 127.0.0.1: an HTTP proxy (absolute-URI GET, optional basic
// authentication) and a SOCKS proxy (version 4, or 5 with or without user and password).
// Each accepts connections on its own thread and relays them to the target.
#include <QByteArray>
#include <QString>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class LoopbackProxy {
public:
    enum Kind { Http, Socks };

    // An empty user means that no authentication is asked for, whatever the password.
    LoopbackProxy(Kind kind, std::string user = {}, std::string password = {})
        : kind_(kind), user_(std::move(user)), password_(std::move(password))
    {
        listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
        port_ = bindLoopback(listen_);
        ::listen(listen_, 8);
        // Started last, when the socket listens and the members are constructed: serve uses m_ and
        // seen_, which are declared after thread_.
        thread_ = std::thread([this] { serve(); });
    }
    ~LoopbackProxy()
    {
        // Set before the shutdown, which wakes a blocked accept; serve then returns and join can
        // finish. A relay still running ends first.
        stop_ = true;
        ::shutdown(listen_, SHUT_RDWR);
        ::close(listen_);
        thread_.join();
    }

    int port() const { return port_; }
    // What the proxy saw: "socks5 method=0", "socks5 user=u", "socks4 user=u",
    // "http auth=Basic ...", "refused", "connect 127.0.0.1:80" ...
    std::vector<std::string> seen()
    {
        std::lock_guard<std::mutex> l(m_);
        return seen_;
    }

    // A port on 127.0.0.1 on which nothing listens.
    static int refusedPort()
    {
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        const int port = bindLoopback(s);
        ::close(s);
        return port;
    }

private:
    // Binds the socket to a free port of 127.0.0.1 and gives the port.
    static int bindLoopback(int s)
    {
        int one = 1;
        ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        // The port stays 0, which asks the system for a free one; getsockname then tells which it
        // gave.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
        return ntohs(a.sin_port);
    }

    void note(const std::string& s)
    {
        std::lock_guard<std::mutex> l(m_);
        seen_.push_back(s);
    }
    // Reads exactly n bytes, as recv may give fewer at a time. False when the peer closes or fails
    // first; true at once for n of 0.
    static bool readN(int fd, unsigned char* buf, size_t n)
    {
        size_t got = 0;
        while (got < n) {
            const ssize_t r = ::recv(fd, buf + got, n - got, 0);
            if (r <= 0)
                return false;
            got += size_t(r);
        }
        return true;
    }
    // Goes on after a partial send and gives up silently on an error. MSG_NOSIGNAL keeps a closed
    // peer from ending the test process with SIGPIPE.
    static void sendAll(int fd, const void* data, size_t n)
    {
        const char* p = static_cast<const char*>(data);
        while (n > 0) {
            const ssize_t w = ::send(fd, p, n, MSG_NOSIGNAL);
            if (w <= 0)
                return;
            p += w;
            n -= size_t(w);
        }
    }
    // Takes the address in host byte order, as INADDR_LOOPBACK has it. Gives -1, with the socket
    // closed, when the connection fails; otherwise the caller closes it.
    static int connectTo(unsigned long ip, int port)
    {
        int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(ip);
        a.sin_port = htons(uint16_t(port));
        if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            ::close(s);
            return -1;
        }
        return s;
    }
    // Copies bytes both ways until one side closes or fails, or neither sends for 5 s. Both
    // sockets stay open for the callers to close.
    static void relay(int a, int b)
    {
        pollfd fds[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
        char buf[8192];
        while (::poll(fds, 2, 5000) > 0) {
            for (int i = 0; i < 2; ++i) {
                // A hang-up or error also goes on to recv, which then ends the relay; skipping it
                // would make poll return at once again and again.
                if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                const ssize_t r = ::recv(fds[i].fd, buf, sizeof buf, 0);
                if (r <= 0)
                    return;
                sendAll(fds[1 - i].fd, buf, size_t(r));
            }
        }
    }

    void serve()
    {
        while (!stop_) {
            const int c = ::accept(listen_, nullptr, nullptr);
            if (c < 0)
                return;
            if (kind_ == Http)
                http(c);
            else
                socks(c);
            ::close(c);
        }
    }

    void http(int c)
    {
        std::string req;
        char ch;
        // Reads single bytes so that nothing after the blank line is taken; a client that closes
        // early ends the loop too.
        while (req.find("\r\n\r\n") == std::string::npos && ::recv(c, &ch, 1, 0) == 1)
            req += ch;
        const auto authPos = req.find("Proxy-Authorization: ");
        // 21 is the length of "Proxy-Authorization: ", so what is left is the value up to the line
        // end, such as "Basic dTpw".
        const std::string auth = authPos == std::string::npos ? std::string()
                                                              : req.substr(authPos + 21, req.find("\r\n", authPos) - authPos - 21);
        note("http auth=" + auth);
        if (!user_.empty()) {
            // User u with password p is "u:p", in Base64 "dTpw".
            const std::string expected = "Basic " + QByteArray::fromStdString(user_ + ":" + password_).toBase64().toStdString();
            if (auth != expected) {
                const char* r = "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"t\"\r\n"
                                "Content-Length: 0\r\nConnection: close\r\n\r\n";
                note("refused");   // before the answer: the client may look at once
                sendAll(c, r, strlen(r));
                return;
            }
        }
        // "GET http://127.0.0.1:PORT/path HTTP/1.1"
        const auto sp1 = req.find(' ');
        const auto sp2 = req.find(' ', sp1 + 1);
        std::string url = req.substr(sp1 + 1, sp2 - sp1 - 1);
        const auto hostStart = url.find("//") + 2;
        const auto pathStart = url.find('/', hostStart);
        const std::string hostPort = url.substr(hostStart, pathStart - hostStart);
        const std::string path = pathStart == std::string::npos ? "/" : url.substr(pathStart);
        const int port = std::stoi(hostPort.substr(hostPort.find(':') + 1));
        note("connect " + hostPort);
        // The host goes into the note and the Host line, but the connection is made to the
        // loopback address whatever it says.
        const int t = connectTo(INADDR_LOOPBACK, port);
        if (t < 0)
            return;
        // Asks the target to close after its answer, which lets relay end without waiting for its
        // timeout. The client's other headers are not passed on.
        const std::string fwd = "GET " + path + " HTTP/1.0\r\nHost: " + hostPort + "\r\nConnection: close\r\n\r\n";
        sendAll(t, fwd.data(), fwd.size());
        relay(c, t);
        ::close(t);
    }

    void socks(int c)
    {
        // Only the version byte is read at first, because version 4 continues with the command and
        // version 5 with the number of methods.
        unsigned char h[2];
        if (!readN(c, h, 1))
            return;
        if (h[0] == 4)
            return socks4(c);
        if (h[0] != 5 || !readN(c, h + 1, 1))
            return;
        std::vector<unsigned char> methods(h[1]);
        if (!readN(c, methods.data(), methods.size()))
            return;
        const bool wantAuth = !user_.empty();
        // Method 2 is user and password, method 0 is no authentication.
        const unsigned char method = wantAuth ? 2 : 0;
        bool offered = false;
        for (unsigned char m : methods)
            offered |= m == method;
        // 0xFF tells the client that none of its methods is accepted.
        const unsigned char choice[2] = {5, offered ? method : (unsigned char)0xFF};
        note(offered ? "socks5 method=" + std::to_string(method) : std::string("refused"));
        sendAll(c, choice, 2);
        if (!offered)
            return;
        if (wantAuth) {
            // The client sends a version, then user and password, each after a byte with its
            // length: 1, 1, 'u', 1, 'p'.
            unsigned char ver, ulen, plen;
            if (!readN(c, &ver, 1) || !readN(c, &ulen, 1))
                return;
            std::string u(ulen, '\0');
            readN(c, reinterpret_cast<unsigned char*>(u.data()), ulen);
            readN(c, &plen, 1);
            std::string p(plen, '\0');
            readN(c, reinterpret_cast<unsigned char*>(p.data()), plen);
            const bool ok = u == user_ && p == password_;
            note("socks5 user=" + u);
            if (!ok)
                note("refused");
            // A status of 0 lets the client in, and another value refuses it.
            const unsigned char r[2] = {1, (unsigned char)(ok ? 0 : 1)};
            sendAll(c, r, 2);
            if (!ok)
                return;
        }
        // Version, command, a reserved byte and the address type; only command 1, connect, is
        // served.
        unsigned char req[4];
        if (!readN(c, req, 4) || req[1] != 1)
            return;
        // Kept when the client sends a host name (type 3): the name is read to get to the port but
        // not looked up.
        unsigned long ip = INADDR_LOOPBACK;
        if (req[3] == 1) {
            unsigned char a[4];
            readN(c, a, 4);
            ip = (unsigned long)a[0] << 24 | a[1] << 16 | a[2] << 8 | a[3];
        } else if (req[3] == 3) {
            unsigned char n;
            readN(c, &n, 1);
            std::string name(n, '\0');
            readN(c, reinterpret_cast<unsigned char*>(name.data()), n);
        } else {
            return;
        }
        unsigned char pb[2];
        readN(c, pb, 2);
        // The high byte comes first: 31 and 144 give 31 * 256 + 144 = 8080.
        const int port = pb[0] << 8 | pb[1];
        note("connect " + std::to_string(port));
        const int t = connectTo(ip, port);
        // Code 0 reports success; 5, connection refused, stands for every failed connect.
        const unsigned char rep[10] = {5, (unsigned char)(t < 0 ? 5 : 0), 0, 1, 127, 0, 0, 1, 0, 0};
        sendAll(c, rep, 10);
        if (t < 0)
            return;
        relay(c, t);
        ::close(t);
    }

    void socks4(int c)
    {
        // What follows the version byte: the command, two bytes of port and four of address.
        unsigned char rest[7];
        if (!readN(c, rest, 7) || rest[0] != 1)
            return;
        const int port = rest[1] << 8 | rest[2];
        const unsigned long ip = (unsigned long)rest[3] << 24 | rest[4] << 16 | rest[5] << 8 | rest[6];
        std::string user;
        unsigned char ch;
        // The user name has no length and ends at a zero byte. It is noted but not compared with
        // user_.
        while (readN(c, &ch, 1) && ch != 0)
            user += char(ch);
        note("socks4 user=" + user);
        const int t = connectTo(ip, port);
        // 90 grants the request and 91 rejects it.
        const unsigned char rep[8] = {0, (unsigned char)(t < 0 ? 91 : 90), 0, 0, 0, 0, 0, 0};
        sendAll(c, rep, 8);
        if (t < 0)
            return;
        relay(c, t);
        ::close(t);
    }

    Kind kind_;
    std::string user_, password_;
    int listen_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex m_;
    std::vector<std::string> seen_;
};
