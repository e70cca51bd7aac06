/*
 * Carries out the store's file steps with POSIX calls and turns their errors into Status or Result
 * texts. Descriptors are held in an Fd, so an early return still closes them. The steps take paths
 * and share no state, which leaves the order to the caller: write, sync, rename, then syncDir, so
 * that a name is moved onto data already synced.
 */
#include "platform/store/StoreFiles.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rt {

namespace {

Status failure(const std::string& what, const std::string& path, int err) {
    return Status::failure(what + " " + path + ": " + std::strerror(err));
}

// Closes on every path out; a failed close after writing is a failed write.
struct Fd {
    // Negative when there is nothing to close: the open failed, or release() gave the descriptor
    // away.
    int fd;
    explicit Fd(int f) : fd(f) {}
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
    int release() {
        const int f = fd;
        fd = -1;
        return f;
    }
};

} // namespace

// The answer for a layer without links; LocalStore::keepBackup then copies the file instead.
Status StoreFiles::link(const std::string& from, const std::string& to) {
    return Status::failure("cannot link " + from + " to " + to + ": not supported here");
}

bool PosixStoreFiles::exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

Result<Bytes> PosixStoreFiles::read(const std::string& path, std::size_t maxBytes) {
    Fd f(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (f.fd < 0) return Result<Bytes>::failure(failure("cannot open", path, errno).error);
    struct stat st;
    // Asked of the open descriptor rather than the path, so the kind and size belong to the very
    // file read below, even if the name is moved meanwhile.
    if (::fstat(f.fd, &st) != 0) return Result<Bytes>::failure(failure("cannot stat", path, errno).error);
    if (!S_ISREG(st.st_mode)) return Result<Bytes>::failure("not a regular file: " + path);
    if (std::uint64_t(st.st_size) > maxBytes) return Result<Bytes>::failure("file too large: " + path);
    Bytes out(std::size_t(st.st_size));
    std::size_t got = 0;
    while (got < out.size()) {
        // A read may bring less than asked: 10 bytes arriving as 6 and then 4 take two rounds, the
        // second starting at offset 6.
        const ssize_t n = ::read(f.fd, out.data() + got, out.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return Result<Bytes>::failure(failure("cannot read", path, errno).error);
        if (n == 0) break; // shrank under us; what we have is judged by the caller
        got += std::size_t(n);
    }
    // Without this a file that shrank would come back padded with zeros to its old size.
    out.resize(got);
    return Result<Bytes>::success(std::move(out));
}

Status PosixStoreFiles::write(const std::string& path, std::span<const std::uint8_t> bytes) {
    // Truncation empties an existing file at once, which is why callers write to a temp name and
    // rename it.
    Fd f(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (f.fd < 0) return failure("cannot create", path, errno);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(f.fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return failure("cannot write", path, errno);
        done += std::size_t(n);
    }
    // Released first, so the destructor does not close the same number again.
    if (::close(f.release()) != 0) return failure("cannot close", path, errno);
    return Status::success();
}

Status PosixStoreFiles::sync(const std::string& path) {
    // fsync works on the file, not on one descriptor, so it covers what write() put there before
    // closing its own.
    Fd f(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (f.fd < 0) return failure("cannot open", path, errno);
    if (::fsync(f.fd) != 0) return failure("cannot sync", path, errno);
    return Status::success();
}

Status PosixStoreFiles::rename(const std::string& from, const std::string& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) return failure("cannot rename " + from + " to", to, errno);
    return Status::success();
}

Status PosixStoreFiles::link(const std::string& from, const std::string& to) {
    if (::link(from.c_str(), to.c_str()) != 0) return failure("cannot link " + from + " to", to, errno);
    return Status::success();
}

Status PosixStoreFiles::syncDir(const std::string& dir) {
    Fd f(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (f.fd < 0) return failure("cannot open folder", dir, errno);
    // Some file systems cannot sync a folder at all (EINVAL); there is nothing more to make durable there.
    if (::fsync(f.fd) != 0 && errno != EINVAL) return failure("cannot sync folder", dir, errno);
    return Status::success();
}

Status PosixStoreFiles::remove(const std::string& path) {
    // Since absence counts as success, callers can clean up a temp file without knowing whether it
    // was ever created.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return failure("cannot remove", path, errno);
    return Status::success();
}

Status PosixStoreFiles::makeDirs(const std::string& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    // Only the error code tells of failure; create_directories also returns false when the folder
    // is already there.
    if (ec) return Status::failure("cannot create folder " + dir + ": " + ec.message());
    return Status::success();
}

} // namespace rt
