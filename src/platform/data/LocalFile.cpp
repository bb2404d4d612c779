/*
 * Reads one local file into memory through POSIX calls and applies the size cap of its Kind twice:
 * to the size fstat reports, and again to the bytes that arrive. read() opens the path, turns away
 * folders and oversized files, then appends chunks until the end of the file. Failures go back as
 * a ReadResult built by fail(); nothing is logged here.
 */
#include "platform/data/LocalFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace wf::files {
namespace {

// Picks the largest unit that divides the size evenly, so the text is exact: 4194304 gives "4 MB",
// 1536 gives "1536 bytes".
std::string sizeText(size_t bytes) {
    if (bytes >= (size_t{1} << 20) && bytes % (size_t{1} << 20) == 0)
        return std::to_string(bytes >> 20) + " MB";
    if (bytes >= 1024 && bytes % 1024 == 0) return std::to_string(bytes >> 10) + " KB";
    return std::to_string(bytes) + " bytes";
}

ReadResult fail(ReadResult::Status status, std::string error) {
    ReadResult r;
    r.status = status;
    r.error = std::move(error);
    return r;
}

ReadResult tooLarge(const std::string& path, const Kind& kind) {
    return fail(ReadResult::Status::TooLarge, path + " is larger than " + sizeText(kind.maxBytes) +
                                                  ", the most a " + kind.name +
                                                  " may hold; it is not read");
}

// Closes the descriptor on every return path of read(). Copying is off, since two owners would
// close it twice.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

ReadResult read(const std::string& path, const Kind& kind) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        // Saved at once, because building the message may run calls that change errno.
        int err = errno;
        return fail(err == ENOENT ? ReadResult::Status::Missing : ReadResult::Status::Failed,
                    path + " cannot be read: " + std::strerror(err));
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        return fail(ReadResult::Status::Failed,
                    path + " cannot be read: " + std::string(std::strerror(errno)));
    if (S_ISDIR(st.st_mode))
        return fail(ReadResult::Status::NotAFile, path + " is a folder, not a " + kind.name);
    // A regular file says its size up front; devices and pipes are read up to the cap.
    if (S_ISREG(st.st_mode) && static_cast<unsigned long long>(st.st_size) > kind.maxBytes)
        return tooLarge(path, kind);

    ReadResult r;
    if (S_ISREG(st.st_mode)) r.bytes.reserve(static_cast<size_t>(st.st_size));
    char buf[64 * 1024];
    for (;;) {
        // The bytes held here are at most maxBytes, so at least one more is asked for and a return
        // of 0 means the end. The one byte past the cap tells a file that just fits from one that
        // is too long.
        size_t want = std::min(sizeof buf, kind.maxBytes + 1 - r.bytes.size());
        ssize_t n = ::read(fd.get(), buf, want);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(ReadResult::Status::Failed,
                        path + " cannot be read: " + std::string(std::strerror(errno)));
        }
        if (n == 0) break;
        r.bytes.append(buf, static_cast<size_t>(n));
        if (r.bytes.size() > kind.maxBytes) return tooLarge(path, kind);
    }
    r.status = ReadResult::Status::Ok;
    return r;
}

}  // namespace wf::files
