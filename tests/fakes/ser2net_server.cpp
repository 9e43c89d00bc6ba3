/*
 * Runs ser2net as a child process on loopback ports and manages its lifetime. The constructor
 * makes a temporary directory and calls Launch up to three times; each try writes a new config
 * with newly picked ports, forks, and polls the kernel's TCP table until every port listens. FPid
 * is positive only while there is a child left to reap, and Stop relies on that. The config, pid
 * file and log share the directory, which goes away with the object.
 */
#include "fakes/ser2net_server.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <sstream>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr char Program[] = "/usr/sbin/ser2net";
constexpr int Attempts = 3;

// Polls with WNOHANG because waitpid has no timeout of its own; ECHILD also counts as success,
// since no such child is left to wait for.
bool Reap(pid_t pid, std::chrono::milliseconds limit)
{
    auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        pid_t done = waitpid(pid, nullptr, WNOHANG);
        if (done == pid || (done < 0 && errno == ECHILD))
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

} // namespace

bool LoopbackListening(uint16_t port)
{
    std::ifstream table("/proc/net/tcp");
    std::string line;
    char wanted[32];
    std::snprintf(wanted, sizeof wanted, "0100007F:%04X", port);
    // Skips the table's heading line.
    std::getline(table, line);
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        fields >> slot >> local >> remote >> state;
        // State 0A is TCP_LISTEN; a connected socket on the same local port has another state and
        // does not count.
        if (local == wanted && state == "0A")
            return true;
    }
    return false;
}

// Binding to port 0 lets the kernel choose, and getsockname reads the choice back. The socket is
// closed before returning, so the port is not reserved.
uint16_t FreeLoopbackPort()
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        throw std::runtime_error("no free loopback port");
    close(fd);
    return ntohs(address.sin_port);
}

bool TSer2netServer::Installed()
{
    return access(Program, X_OK) == 0;
}

TSer2netServer::TSer2netServer(const std::vector<TSer2netPort>& ports, size_t bufferSize)
{
    char dir[] = "/tmp/vandrel-ser2net-XXXXXX";
    if (!mkdtemp(dir))
        throw std::runtime_error("mkdtemp failed");
    FDir = dir;
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        if (Launch(ports, bufferSize))
            return;
    }
    // Read before the directory is removed, as the log lies inside it. The destructor does not run
    // for a constructor that throws, so the cleanup has to happen here.
    const std::string log = Log();
    std::filesystem::remove_all(FDir);
    throw std::runtime_error("ser2net did not start listening:\n" + log);
}

TSer2netServer::~TSer2netServer()
{
    Stop(SIGTERM);
    std::error_code ignored;
    std::filesystem::remove_all(FDir, ignored);
}

// One try with fresh ports: false when ser2net ended or did not listen (a port taken meanwhile).
bool TSer2netServer::Launch(const std::vector<TSer2netPort>& ports, size_t bufferSize)
{
    WriteConfig(ports, bufferSize);
    // Built before the fork because allocating strings in the child would not be
    // async-signal-safe.
    const std::string config = FDir + "/ser2net.yaml", pidFile = FDir + "/ser2net.pid",
                      log = FDir + "/ser2net.log";
    const pid_t parent = getpid();
    FPid = fork();
    if (FPid < 0)
        throw std::runtime_error("fork failed");
    if (FPid == 0) {
        // Only async-signal-safe calls between fork and exec.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The death signal covers only a parent that dies after prctl; a changed parent id shows
        // that it died earlier.
        if (getppid() != parent)
            _exit(127);
        // O_TRUNC leaves only the latest try's output in the log. The copies made by dup2 lack the
        // close-on-exec flag, so they survive execl.
        int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (out >= 0) {
            dup2(out, STDOUT_FILENO);
            dup2(out, STDERR_FILENO);
        }
        execl(Program, "ser2net", "-n", "-u", "-c", config.c_str(), "-P", pidFile.c_str(),
            static_cast<char*>(nullptr));
        _exit(127);
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        if (AllListening())
            return true;
        if (waitpid(FPid, nullptr, WNOHANG) == FPid) {
            // The child is already reaped here, so its id may be reused and Stop must not signal
            // it.
            FPid = -1;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    Stop(SIGKILL);
    return false;
}

void TSer2netServer::WriteConfig(const std::vector<TSer2netPort>& ports, size_t bufferSize)
{
    // Cleared because every try picks its ports anew; index i here matches ports[i].
    FPorts.clear();
    FRfc2217.clear();
    std::ofstream config(FDir + "/ser2net.yaml");
    config << "%YAML 1.1\n---\n";
    for (size_t i = 0; i < ports.size(); ++i) {
        const uint16_t port = FreeLoopbackPort();
        FPorts.push_back(port);
        FRfc2217.push_back(ports[i].Rfc2217);
        config << "connection: &port" << i << "\n"
               << "  accepter: " << (ports[i].Rfc2217 ? "telnet(rfc2217),tcp" : "tcp")
               << ",127.0.0.1," << port << "\n"
               << "  connector: serialdev," << ports[i].Device << ",9600n81,local\n"
               << "  options:\n"
               << "    kickolduser: true\n";
        if (bufferSize > 0)
            config << "    dev-to-net-bufsize: " << bufferSize << "\n"
                   << "    net-to-dev-bufsize: " << bufferSize << "\n";
    }
}

bool TSer2netServer::AllListening() const
{
    for (uint16_t port : FPorts) {
        if (!LoopbackListening(port))
            return false;
    }
    return true;
}

std::string TSer2netServer::Name(size_t index) const
{
    return std::string(FRfc2217.at(index) ? "rfc2217" : "tcp")
        + "://127.0.0.1:" + std::to_string(Port(index));
}

void TSer2netServer::Kill()
{
    // The directory stays until destruction, so Log still works after this.
    Stop(SIGKILL);
}

void TSer2netServer::Stop(int signal)
{
    // Also guards kill itself, for which an id of -1 means every process the caller may signal.
    if (FPid <= 0)
        return;
    kill(FPid, signal);
    // After 5 s without an exit, SIGKILL follows, which the child cannot catch or ignore.
    if (!Reap(FPid, std::chrono::seconds(5))) {
        kill(FPid, SIGKILL);
        Reap(FPid, std::chrono::seconds(5));
    }
    FPid = -1;
}

std::string TSer2netServer::Log() const
{
    std::ifstream log(FDir + "/ser2net.log");
    std::ostringstream text;
    text << log.rdbuf();
    return text.str();
}
