#pragma once

#include <sched.h>
#include <sys/mount.h>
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

// Mounts a tmpfs of the given size on folder (an empty folder of the test's own) in a mount
// namespace of the test process's own, so that no other process sees it and it goes with the
// process, however that ends; then fills it, so that the next block written fails with ENOSPC.
// Needs the right to mount (root, outside a container that withholds it). Returns nullopt when
// the folder is a full file system, otherwise why the test cannot have one.
inline std::optional<std::string> mountOwnFullFileSystem(const std::string& folder,
                                                         std::size_t bytes = 64 * 1024) {
    if (::unshare(CLONE_NEWNS) != 0)
        return "no mount namespace of the test's own: " + std::string(std::strerror(errno));
    // Mounts made from here on stay in this namespace.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return "the mounts cannot be made private: " + std::string(std::strerror(errno));
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
    if (::mount("quorvex-test", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC,
                options.c_str()) != 0)
        return "no small file system of the test's own: " + std::string(std::strerror(errno));
    const std::string filler = folder + "/filler";
    const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return "the small file system cannot be filled: " + std::string(std::strerror(errno));
    char block[4096] = {};
    while (::write(fd, block, sizeof block) > 0) {
    }
    const bool full = errno == ENOSPC;
    while (::write(fd, block, 1) > 0) { // the last part of a block
    }
    ::close(fd);
    if (!full)
        return "the small file system did not fill up: " + std::string(std::strerror(errno));
    return std::nullopt;
}

} // namespace platform::test_support
