/*
 * Runs the service as a child process and talks to it through files in one folder. The constructor
 * forks, learns the port from the child's output and throws if none arrives. After that, tests
 * write the catalogue and packages and read back the request log.
 */
#pragma once

// The local extension service (service.py) for a test: started on a free port in a folder
// of its own, stopped by its process id when the fixture goes.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace localservice {

namespace fs = std::filesystem;

class LocalService {
public:
    // Whatever the folder held is deleted first, so no two live services may share one.
    explicit LocalService(fs::path folder) : dir(std::move(folder)) {
        std::error_code ec;
        fs::remove_all(dir, ec);
        fs::create_directories(dir / "packages");
        int out[2];
        if (pipe(out) != 0) throw std::runtime_error("no pipe for the service");
        const std::string script = std::string(Q2_ROOT_DIR) + "/tests/extensions/service.py";
        const std::string folderArg = dir.string();
        pid = fork();
        if (pid == 0) {
            dup2(out[1], 1);
            close(out[0]);
            close(out[1]);
            execlp("python3", "python3", script.c_str(), "--dir", folderArg.c_str(), nullptr);
            // Reached only if exec fails; _exit keeps the child from running the test program's
            // exit handlers.
            _exit(127);
        }
        // With the parent's write end closed, a child that dies gives end of file at once instead
        // of a full timeout.
        close(out[1]);
        port = readPort(out[0]);
        close(out[0]);
        if (port <= 0) {
            // The destructor does not run when a constructor throws, so the child is ended here.
            stop();
            throw std::runtime_error("the local service did not start");
        }
    }
    ~LocalService() { stop(); }
    LocalService(const LocalService&) = delete;
    LocalService& operator=(const LocalService&) = delete;

    void stop() {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
        // Makes a second call, such as the destructor's, do nothing.
        pid = -1;
    }

    std::string address(const std::string& path = "") const {
        return "https://localhost:" + std::to_string(port) + "/" + path;
    }
    std::string caFile() const { return (dir / "certs" / "ca.pem").string(); }

    void catalogue(const nlohmann::json& c) const { std::ofstream(dir / "catalogue.json") << c.dump(); }
    void package(const std::string& name, const std::string& bytes) const {
        std::ofstream(dir / "packages" / name, std::ios::binary) << bytes;
    }
    // Every request so far: method, page, path, fields, cookie.
    std::vector<nlohmann::json> requests() const {
        std::vector<nlohmann::json> out;
        // A log that does not exist yet gives an empty list.
        std::ifstream in(dir / "requests.log");
        for (std::string line; std::getline(in, line);)
            if (!line.empty()) out.push_back(nlohmann::json::parse(line));
        return out;
    }
    std::vector<std::string> pages() const {
        std::vector<std::string> out;
        for (const auto& r : requests()) out.push_back(r["page"].get<std::string>());
        return out;
    }

    fs::path dir;
    pid_t pid = -1;
    int port = 0;

private:
    // The first line, "port N", within twenty seconds (making the certificates takes a moment).
    static int readPort(int fd) {
        std::string line;
        char c = 0;
        while (line.find('\n') == std::string::npos) {
            pollfd p{fd, POLLIN, 0};
            // Timeout, error and end of file all give 0, which the constructor treats as failure.
            if (::poll(&p, 1, 20000) <= 0 || read(fd, &c, 1) != 1) return 0;
            line += c;
        }
        int port = 0;
        return std::sscanf(line.c_str(), "port %d", &port) == 1 ? port : 0;
    }
};

} // namespace localservice
