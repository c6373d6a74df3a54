#pragma once

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <string>
#include <unistd.h>

namespace platform::test_support {

// Makes, at path inside a test's own folder, a character device that behaves as /dev/full (every
// write fails with ENOSPC), so that a test of output to a full device never names a system
// device: whatever a faulty rename does to the path, it replaces only this node. Needs the right
// to make device nodes (root, on a file system mounted without nodev). Returns nullopt when the
// device is there and full, otherwise why the test cannot have one.
inline std::optional<std::string> makeOwnFullDevice(const std::string& path) {
    if (::mknod(path.c_str(), S_IFCHR | 0600, ::makedev(1, 7)) != 0)
        return "no device node of the test's own: " + std::string(std::strerror(errno));
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        const std::string reason = std::strerror(errno);
        ::unlink(path.c_str());
        return "the test's own device node cannot be opened here: " + reason;
    }
    const bool full = ::write(fd, "x", 1) < 0 && errno == ENOSPC;
    ::close(fd);
    if (!full) {
        ::unlink(path.c_str());
        return "the test's own device node is not a full device";
    }
    return std::nullopt;
}

} // namespace platform::test_support
